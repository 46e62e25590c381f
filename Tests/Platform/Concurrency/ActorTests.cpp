#include "Platform/Concurrency/Actor.hpp"
#include "Platform/Concurrency/CancellationError.hpp"
#include "Platform/Concurrency/ManualExecutor.hpp"
#include "Platform/Concurrency/VirtualClock.hpp"

#include <asio/thread_pool.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace Platform {
namespace {

// An actor that logs when its calls start and end and counts how many run at once.
class Journal : public Actor, public std::enable_shared_from_this<Journal> {
public:
    Journal(const Executor& executor, Clock& clock) : Actor(executor), clock_(clock) {}

    // Notes the start, waits `seconds`, notes the end.
    Awaitable<void> write(std::string name, double seconds) {
        return isolated(writeHere(shared_from_this(), std::move(name), seconds));
    }

    // Bumps a plain counter; the actor alone keeps that safe.
    Awaitable<int> bump() { return isolated(bumpHere(shared_from_this())); }

    std::vector<std::string> log;
    int counter = 0;
    std::atomic<int> inside{0};
    std::atomic<int> overlaps{0};

private:
    static Awaitable<void> writeHere(std::shared_ptr<Journal> self, std::string name, double seconds) {
        self->enter();
        self->log.push_back(name + " start");
        self->leave();
        auto waiting = self->clock_.sleep(seconds);
        co_await std::move(waiting);
        self->enter();
        self->log.push_back(name + " end");
        self->leave();
    }

    static Awaitable<int> bumpHere(std::shared_ptr<Journal> self) {
        self->enter();
        int value = ++self->counter;
        self->leave();
        co_return value;
    }

    void enter() {
        if (inside.fetch_add(1) != 0) ++overlaps;
    }
    void leave() { inside.fetch_sub(1); }

    Clock& clock_;
};

TEST(ActorTests, CallsInterleaveAtAwaitsButRunOneAtATime) {
    ManualExecutor executor;
    VirtualClock clock{{.executor = &executor}};
    auto journal = std::make_shared<Journal>(executor.executor(), clock);
    spawn(executor.executor(), journal->write("a", 2));
    spawn(executor.executor(), journal->write("b", 1));
    executor.drain();
    EXPECT_EQ(journal->log, (std::vector<std::string>{"a start", "b start"}));
    clock.advance(2);
    EXPECT_EQ(journal->log, (std::vector<std::string>{"a start", "b start", "b end", "a end"}));
    EXPECT_EQ(journal->overlaps, 0);
}

TEST(ActorTests, CancellingTheCallerReachesTheOperation) {
    ManualExecutor executor;
    VirtualClock clock{{.executor = &executor}};
    auto journal = std::make_shared<Journal>(executor.executor(), clock);
    std::string outcome;
    auto caller = [](std::shared_ptr<Journal> journal, std::string* outcome) -> Awaitable<void> {
        try {
            co_await journal->write("a", 5);
            *outcome = "finished";
        } catch (const CancellationError&) {
            *outcome = "cancelled";
        }
    };
    auto task = spawn(executor.executor(), caller(journal, &outcome));
    executor.drain();
    task.cancel();
    executor.drain();
    EXPECT_EQ(outcome, "cancelled");
    EXPECT_EQ(journal->log, (std::vector<std::string>{"a start"}));
    EXPECT_EQ(clock.pendingTimers(), 0u);

    // A caller cancelled before it makes the call: the operation starts cancelled.
    auto other = std::make_shared<Journal>(executor.executor(), clock);
    auto first = spawn(executor.executor(), other->write("first", 1));
    auto lateCaller = [](std::shared_ptr<Journal> journal, Task<void> first, std::string* outcome) -> Awaitable<void> {
        co_await first.value();  // does not heed the cancellation
        try {
            co_await journal->write("b", 5);
            *outcome = "finished";
        } catch (const CancellationError&) {
            *outcome = "cancelled";
        }
    };
    outcome.clear();
    auto late = spawn(executor.executor(), lateCaller(journal, first, &outcome));
    executor.drain();
    late.cancel();
    executor.drain();
    clock.advance(1);
    EXPECT_EQ(outcome, "cancelled");
    EXPECT_EQ(journal->log, (std::vector<std::string>{"a start", "b start"}));
    EXPECT_EQ(clock.pendingTimers(), 0u);
}

// Many callers on a pool of threads: the actor's own state needs no lock, and no two calls
// overlap. (Run under ThreadSanitizer to see the absence of races as well.)
TEST(ActorTests, CallsFromManyThreadsNeverOverlap) {
    asio::thread_pool pool(4);
    VirtualClock clock;
    auto journal = std::make_shared<Journal>(pool.get_executor(), clock);
    constexpr int callers = 8;
    constexpr int callsEach = 200;
    std::vector<std::promise<void>> done(callers);
    auto caller = [](std::shared_ptr<Journal> journal, std::promise<void>* done) -> Awaitable<void> {
        for (int i = 0; i < callsEach; ++i) co_await journal->bump();
        done->set_value();
    };
    for (auto& promise : done) spawn(pool.get_executor(), caller(journal, &promise));
    for (auto& promise : done) promise.get_future().wait();
    pool.join();
    EXPECT_EQ(journal->counter, callers * callsEach);
    EXPECT_EQ(journal->overlaps, 0);
}

// Actors made, used and destroyed in quick succession on a pool of threads, called from the pool
// and from executors that go as soon as their calls are answered; some calls are cancelled while
// they wait. (Run under the sanitizers to see that no thread reaches anything that has gone.)
TEST(ActorTests, ActorsAndTheirCallersComeAndGoSafely) {
    asio::thread_pool pool(4);
    VirtualClock clock;  // never advanced: writes wait until cancelled
    auto bumps = [](std::shared_ptr<Journal> journal, int* last) -> Awaitable<void> {
        for (int i = 0; i < 3; ++i) *last = co_await journal->bump();
    };
    auto writes = [](std::shared_ptr<Journal> journal, std::string* outcome) -> Awaitable<void> {
        try {
            co_await journal->write("w", 10);
            *outcome = "written";
        } catch (const CancellationError&) {
            *outcome = "cancelled";
        }
    };
    for (int round = 0; round < 500; ++round) {
        auto journal = std::make_shared<Journal>(pool.get_executor(), clock);
        int lastOnPool = 0, lastHere = 0;
        std::string written;
        auto onPool = spawn(pool.get_executor(), bumps(journal, &lastOnPool));
        auto writer = spawn(pool.get_executor(), writes(journal, &written));
        {
            ManualExecutor caller;
            auto here = spawn(caller.executor(), bumps(journal, &lastHere));
            while (!here.isDone()) caller.runOne();
        }
        writer.cancel();
        while (!onPool.isDone() || !writer.isDone()) std::this_thread::yield();
        EXPECT_EQ(std::max(lastOnPool, lastHere), 6);
        EXPECT_EQ(written, "cancelled");
        journal.reset();
    }
    pool.join();
    EXPECT_EQ(clock.pendingTimers(), 0u);
}

}  // namespace
}  // namespace Platform
