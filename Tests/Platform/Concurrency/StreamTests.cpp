#include "Platform/Concurrency/CancellationError.hpp"
#include "Platform/Concurrency/ManualExecutor.hpp"
#include "Platform/Concurrency/Stream.hpp"
#include "Platform/Concurrency/Task.hpp"
#include "Platform/Foundation/Error.hpp"

#include <asio/thread_pool.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace Platform {
namespace {

// What a consumer saw: the elements, then how the stream ended.
struct Seen {
    std::vector<int> elements;
    std::string end;  // "end", the error's text, or "cancelled"
};

Awaitable<void> consume(Stream<int> stream, Seen* seen) {
    try {
        for (;;) {
            std::optional<int> element = co_await stream.next();
            if (!element) break;
            seen->elements.push_back(*element);
        }
        seen->end = "end";
    } catch (const CancellationError&) {
        seen->end = "cancelled";
    } catch (const std::exception& error) {
        seen->end = error.what();
    }
}

TEST(StreamTests, KeepOldestRefusesWhenFullAndKeepsWhatItHas) {
    auto [stream, continuation] = makeStream<int>(StreamBuffering::keepingOldest(2));
    EXPECT_EQ(continuation.yield(1), YieldResult::enqueued);
    EXPECT_EQ(continuation.yield(2), YieldResult::enqueued);
    EXPECT_EQ(continuation.yield(3), YieldResult::dropped);
    continuation.finish();
    EXPECT_EQ(continuation.yield(4), YieldResult::terminated);

    ManualExecutor executor;
    Seen seen;
    spawn(executor.executor(), consume(stream, &seen));
    executor.drain();
    EXPECT_EQ(seen.elements, (std::vector<int>{1, 2}));
    EXPECT_EQ(seen.end, "end");
}

TEST(StreamTests, KeepNewestReplacesTheOldest) {
    auto [stream, continuation] = makeStream<int>(StreamBuffering::keepingNewest(1));
    EXPECT_EQ(continuation.yield(1), YieldResult::enqueued);
    EXPECT_EQ(continuation.yield(2), YieldResult::dropped);
    EXPECT_EQ(continuation.yield(3), YieldResult::dropped);
    continuation.finish();

    ManualExecutor executor;
    Seen seen;
    spawn(executor.executor(), consume(stream, &seen));
    executor.drain();
    EXPECT_EQ(seen.elements, (std::vector<int>{3}));
}

TEST(StreamTests, FinishedWithErrorYieldsBufferedElementsThenTheErrorOnce) {
    auto [stream, continuation] = makeStream<int>(StreamBuffering::keepingOldest(4));
    continuation.yield(7);
    continuation.yield(8);
    continuation.finish(std::make_exception_ptr(std::runtime_error("overflow")));

    ManualExecutor executor;
    Seen seen;
    spawn(executor.executor(), consume(stream, &seen));
    executor.drain();
    EXPECT_EQ(seen.elements, (std::vector<int>{7, 8}));
    EXPECT_EQ(seen.end, "overflow");

    Seen after;
    spawn(executor.executor(), consume(stream, &after));
    executor.drain();
    EXPECT_TRUE(after.elements.empty());
    EXPECT_EQ(after.end, "end");
}

TEST(StreamTests, WaitingConsumerIsResumedByYieldAndByFinish) {
    auto [stream, continuation] = makeStream<int>(StreamBuffering::keepingOldest(1));
    ManualExecutor executor;
    Seen seen;
    spawn(executor.executor(), consume(stream, &seen));
    executor.drain();
    EXPECT_TRUE(seen.elements.empty());

    EXPECT_EQ(continuation.yield(1), YieldResult::enqueued);  // handed over, not buffered
    EXPECT_EQ(continuation.yield(2), YieldResult::enqueued);
    executor.drain();
    EXPECT_EQ(seen.elements, (std::vector<int>{1, 2}));
    EXPECT_EQ(seen.end, "");

    continuation.finish(std::make_exception_ptr(std::runtime_error("gap")));
    executor.drain();
    EXPECT_EQ(seen.end, "gap");
}

TEST(StreamTests, CancellingTheConsumerTerminatesTheStream) {
    auto [stream, continuation] = makeStream<int>(StreamBuffering::keepingOldest(4));
    int terminations = 0;
    continuation.onTermination([&] { ++terminations; });

    ManualExecutor executor;
    Seen seen;
    auto task = spawn(executor.executor(), consume(stream, &seen));
    executor.drain();
    task.cancel();
    executor.drain();
    EXPECT_EQ(seen.end, "cancelled");
    EXPECT_EQ(terminations, 1);
    EXPECT_EQ(continuation.yield(1), YieldResult::terminated);
    continuation.finish();
    EXPECT_EQ(terminations, 1);
}

TEST(StreamTests, DroppingEveryConsumerHandleTerminates) {
    auto pair = makeStream<int>(StreamBuffering::keepingOldest(4));
    auto continuation = pair.continuation;
    bool terminated = false;
    continuation.onTermination([&] { terminated = true; });
    pair.stream = Stream<int>();
    EXPECT_TRUE(terminated);
    EXPECT_EQ(continuation.yield(1), YieldResult::terminated);
}

TEST(StreamTests, ProducersOnOtherThreadsReachTheConsumerInOrder) {
    auto [stream, continuation] = makeStream<int>(StreamBuffering::keepingOldest(1000));
    ManualExecutor executor;
    Seen seen;
    spawn(executor.executor(), consume(stream, &seen));
    executor.drain();

    std::thread producer([continuation = continuation] {
        for (int i = 0; i < 200; ++i) continuation.yield(i);
        continuation.finish();
    });
    while (seen.end.empty()) executor.runOne();
    producer.join();
    ASSERT_EQ(seen.elements.size(), 200u);
    for (int i = 0; i < 200; ++i) EXPECT_EQ(seen.elements[i], i);
    EXPECT_EQ(seen.end, "end");
}

// Takes elements until the end or until it has `most`, then drops the stream.
Awaitable<void> consumeAtMost(Stream<int> stream, std::size_t most, Seen* seen) {
    try {
        while (seen->elements.size() < most) {
            auto next = stream.next();
            std::optional<int> element = co_await std::move(next);
            if (!element) {
                seen->end = "end";
                co_return;
            }
            seen->elements.push_back(*element);
        }
    } catch (const std::exception& error) {
        seen->end = error.what();
    }
}

// An error whose text is not shared: it may be read on one thread and released on another.
struct Broken : std::exception {
    const char* what() const noexcept override { return "broken"; }
};

// Offers 0, 1, ... up to `count` or until the stream has gone, then ends it (with an error when
// `failing`).
Awaitable<void> produce(Continuation<int> continuation, int count, bool failing) {
    for (int i = 0; i < count; ++i) {
        if (continuation.yield(i) == YieldResult::terminated) co_return;
        std::this_thread::yield();
    }
    if (failing) {
        continuation.finish(std::make_exception_ptr(Broken()));
    } else {
        continuation.finish();
    }
}

// Streams made, used and dropped in quick succession, fed from a pool of threads and read on
// executors that go as soon as their reading is done; some readers leave early. (Run under the
// sanitizers to see that no thread reaches anything that has gone.)
TEST(StreamTests, StreamsAndTheirEndsComeAndGoSafely) {
    asio::thread_pool pool(4);
    for (int round = 0; round < 2000; ++round) {
        SCOPED_TRACE(round);
        auto buffering = round % 2 == 0 ? StreamBuffering::keepingOldest(2) : StreamBuffering::keepingNewest(2);
        const bool failing = round % 3 == 0;
        const bool leavesEarly = round % 4 == 0;
        auto [stream, continuation] = makeStream<int>(buffering);
        auto producer = spawn(pool.get_executor(), produce(continuation, 50, failing));
        Seen seen;
        {
            ManualExecutor consumer;
            auto reading = spawn(consumer.executor(), consumeAtMost(std::move(stream), leavesEarly ? 3 : 1000, &seen));
            while (!reading.isDone()) consumer.runOne();
        }
        while (!producer.isDone()) std::this_thread::yield();

        EXPECT_EQ(std::adjacent_find(seen.elements.begin(), seen.elements.end(), std::greater_equal<>()),
                  seen.elements.end());
        if (!leavesEarly) {
            EXPECT_EQ(seen.end, failing ? "broken" : "end");
        }
    }
    pool.join();
}

}  // namespace
}  // namespace Platform
