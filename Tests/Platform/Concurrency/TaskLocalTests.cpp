#include "Platform/Concurrency/Actor.hpp"
#include "Platform/Concurrency/CancellationError.hpp"
#include "Platform/Concurrency/Deadline.hpp"
#include "Platform/Concurrency/ManualExecutor.hpp"
#include "Platform/Concurrency/Stream.hpp"
#include "Platform/Concurrency/Task.hpp"
#include "Platform/Concurrency/TaskLocal.hpp"
#include "Platform/Concurrency/VirtualClock.hpp"

#include <asio/post.hpp>
#include <asio/this_coro.hpp>
#include <asio/thread_pool.hpp>
#include <asio/use_awaitable.hpp>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace Platform {
namespace {
namespace taskLocalTests {

TaskLocal<std::string> language{"en"};
TaskLocal<int> depth;

// Lets other work run, and the rest of the caller continue on whichever thread picks it up.
Awaitable<void> hop() {
    Executor executor = co_await asio::this_coro::executor;
    co_await asio::post(executor, asio::use_awaitable_t<Executor>());
}

// An actor that notes the language in force for the calls it runs.
class Listener : public Actor, public std::enable_shared_from_this<Listener> {
public:
    using Actor::Actor;
    Awaitable<std::string> hear() { return isolated(hearHere(shared_from_this())); }

private:
    static Awaitable<std::string> hearHere(std::shared_ptr<Listener>) {
        co_await hop();
        co_return language.get();
    }
};

// Checks, many times over and across hops between threads, that the language in force is
// `expected`, in the task itself and in the actor calls it makes. Counts every mismatch.
Awaitable<void> keepChecking(std::string expected, std::shared_ptr<Listener> listener, std::atomic<int>* mismatches) {
    for (int i = 0; i < 50; ++i) {
        if (language.get() != expected) ++*mismatches;
        co_await hop();
        std::string heard = co_await listener->hear();
        if (heard != expected) ++*mismatches;
    }
}

Awaitable<void> checkInScope(std::string value, std::shared_ptr<Listener> listener, std::atomic<int>* mismatches) {
    auto checking = keepChecking(value, listener, mismatches);
    auto scoped = language.withValue(value, std::move(checking));
    co_await std::move(scoped);
    if (language.get() != "en") ++*mismatches;  // the scope has ended
}

TEST(TaskLocalTests, ConcurrentTasksOnAPoolEachSeeTheirOwnValue) {
    asio::thread_pool pool(4);
    auto listener = std::make_shared<Listener>(pool.get_executor());
    std::atomic<int> mismatches{0};
    std::vector<Task<void>> tasks;
    for (int i = 0; i < 12; ++i) {
        const std::string value = "language " + std::to_string(i);
        tasks.push_back(spawn(pool.get_executor(), checkInScope(value, listener, &mismatches)));
    }
    // Unbound work, and a plain thread, see the default meanwhile.
    tasks.push_back(spawn(pool.get_executor(), keepChecking("en", listener, &mismatches)));
    std::thread plain([&] {
        for (int i = 0; i < 200; ++i) {
            if (language.get() != "en") ++mismatches;
            std::this_thread::yield();
        }
    });
    plain.join();
    for (auto& task : tasks) {
        while (!task.isDone()) std::this_thread::yield();
    }
    pool.join();
    EXPECT_EQ(mismatches, 0);
}

// Reads the language once `gate` opens, then also through a task of its own.
Awaitable<std::string> readLater(Stream<int> gate) {
    auto opening = gate.next();
    co_await std::move(opening);
    Executor executor = co_await asio::this_coro::executor;
    auto grandchild = spawn(executor, []() -> Awaitable<std::string> { co_return language.get(); }());
    std::string below = co_await grandchild.value();
    co_return language.get() + "/" + below;
}

Awaitable<void> spawnReader(Stream<int> gate, Task<std::string>* child) {
    Executor executor = co_await asio::this_coro::executor;
    *child = spawn(executor, readLater(gate));
}

Awaitable<std::string> openAndWait(Continuation<int> open, Task<std::string> child) {
    open.yield(1);
    co_return co_await child.value();
}

// Spawns a reader inside one scope, and lets it read only once that scope has ended and another
// one is in force.
Awaitable<std::string> parent() {
    auto [gate, open] = makeStream<int>(StreamBuffering::keepingOldest(1));
    Task<std::string> child;
    auto spawning = language.withValue("fr", spawnReader(gate, &child));
    co_await std::move(spawning);
    auto waiting = language.withValue("de", openAndWait(open, child));
    std::string read = co_await std::move(waiting);
    co_return read + " " + language.get();
}

TEST(TaskLocalTests, ChildTaskKeepsTheValueInForceWhereItWasSpawned) {
    asio::thread_pool pool(4);
    std::vector<Task<std::string>> parents;
    for (int i = 0; i < 20; ++i) parents.push_back(spawn(pool.get_executor(), parent()));
    std::vector<std::string> results;
    for (auto& task : parents) {
        auto collecting = [](Task<std::string> task, std::string* out) -> Awaitable<void> { *out = co_await task.value(); };
        results.emplace_back();
        auto collector = spawn(pool.get_executor(), collecting(task, &results.back()));
        while (!collector.isDone()) std::this_thread::yield();
    }
    pool.join();
    for (const auto& result : results) EXPECT_EQ(result, "fr/fr en");
}

struct Fixture {
    ManualExecutor executor;
    VirtualClock clock{{.executor = &executor}};
    std::vector<std::string> log;
};

// Notes the values in force.
Awaitable<void> note(std::vector<std::string>* log, std::string where) {
    log->push_back(where + ": " + language.get() + " " + std::to_string(depth.get()));
    co_return;
}

Awaitable<void> inner(std::vector<std::string>* log) {
    co_await note(log, "inner");
    throw std::runtime_error("inner failed");
}

Awaitable<void> outer(std::vector<std::string>* log) {
    co_await note(log, "outer");
    auto deeper = depth.withValue(2, inner(log));
    try {
        auto shadowed = language.withValue("sv", std::move(deeper));
        co_await std::move(shadowed);
    } catch (const std::exception& error) {
        log->push_back(error.what());
    }
    co_await note(log, "outer again");
}

TEST(TaskLocalTests, ScopesNestShadowAndEndEvenWhenTheOperationFails) {
    Fixture f;
    auto body = [](std::vector<std::string>* log) -> Awaitable<void> {
        auto bound = depth.withValue(1, outer(log));
        auto scoped = language.withValue("nl", std::move(bound));
        co_await std::move(scoped);
        co_await note(log, "after");
    };
    spawn(f.executor.executor(), body(&f.log));
    f.executor.drain();
    EXPECT_EQ(f.log, (std::vector<std::string>{"outer: nl 1", "inner: sv 2", "inner failed", "outer again: nl 1",
                                               "after: en 0"}));
}

Awaitable<int> answerAfter(Clock& clock, double seconds, std::vector<std::string>* log) {
    co_await note(log, "racer");
    auto sleeping = clock.sleep(seconds);
    co_await std::move(sleeping);
    co_await note(log, "racer woke");
    co_return 7;
}

TEST(TaskLocalTests, ADeadlineRaceRunsInTheCallersScopeAndTheCallersCancellationReachesIt) {
    Fixture f;
    auto body = [](Fixture& f, double seconds) -> Awaitable<void> {
        try {
            auto racing = withDeadline(f.clock, 5, answerAfter(f.clock, seconds, &f.log),
                                       [] { return std::make_exception_ptr(std::runtime_error("timed out")); });
            auto scoped = language.withValue("fi", std::move(racing));
            int value = co_await std::move(scoped);
            f.log.push_back("got " + std::to_string(value));
        } catch (const CancellationError&) {
            f.log.push_back("cancelled");
        }
    };
    spawn(f.executor.executor(), body(f, 1));
    f.executor.drain();
    f.clock.advance(1);
    EXPECT_EQ(f.log, (std::vector<std::string>{"racer: fi 0", "racer woke: fi 0", "got 7"}));

    f.log.clear();
    auto cancelled = spawn(f.executor.executor(), body(f, 3));
    f.executor.drain();
    cancelled.cancel();
    f.executor.drain();
    EXPECT_EQ(f.log, (std::vector<std::string>{"racer: fi 0", "cancelled"}));
    EXPECT_EQ(f.clock.pendingTimers(), 0u);
}

}  // namespace taskLocalTests
}  // namespace
}  // namespace Platform
