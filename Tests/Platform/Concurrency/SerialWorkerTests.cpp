#include "Platform/Concurrency/CancellationError.hpp"
#include "Platform/Concurrency/ManualExecutor.hpp"
#include "Platform/Concurrency/SerialWorker.hpp"
#include "Platform/Concurrency/Task.hpp"
#include "Platform/Concurrency/VirtualClock.hpp"

#include <asio/thread_pool.hpp>
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <cmath>
#include <stdexcept>
#include <string>
#include <thread>

namespace Platform {
namespace {
namespace serialWorkerTests {

struct TimedOut : std::runtime_error {
    TimedOut() : std::runtime_error("timeout") {}
};

// An operation that runs until the test releases it. Its state is shared with the worker thread,
// which may still be leaving the operation when the test ends.
struct Blocker {
    struct Gate {
        std::promise<void> started;
        std::promise<void> release;
    };
    std::shared_ptr<Gate> gate = std::make_shared<Gate>();
    std::shared_future<void> released = gate->release.get_future().share();

    std::function<int()> operation(int answer) {
        return [gate = gate, released = released, answer] {
            gate->started.set_value();
            released.wait();
            return answer;
        };
    }
    void waitUntilStarted() { gate->started.get_future().wait(); }
    void release() { gate->release.set_value(); }
};

// Starts a read on `executor`; its outcome ("value 7", "timeout", "cancelled") lands in `*outcome`.
Task<void> startRead(const Executor& executor, SerialWorker& worker, double timeout, bool waitForSlot,
                     std::function<int()> operation, std::string* outcome) {
    auto body = [](SerialWorker& worker, double timeout, bool waitForSlot, std::function<int()> operation,
                   std::string* outcome) -> Awaitable<void> {
        try {
            auto reading = worker.run<int>(timeout, waitForSlot, std::move(operation),
                                           [] { return std::make_exception_ptr(TimedOut()); });
            int value = co_await std::move(reading);
            *outcome = "value " + std::to_string(value);
        } catch (const CancellationError&) {
            *outcome = "cancelled";
        } catch (const std::exception& error) {
            *outcome = error.what();
        }
    };
    return spawn(executor, body(worker, timeout, waitForSlot, std::move(operation), outcome));
}

struct Fixture {
    ManualExecutor executor;
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>(VirtualClock::Parameters{.executor = &executor});
    SerialWorker worker{{.name = "test.worker", .clock = clock}};

    // Starts a read; its outcome ("value 7", "timeout", "cancelled") lands in `*outcome`.
    Task<void> read(double timeout, bool waitForSlot, std::function<int()> operation, std::string* outcome,
                    bool runNow = true) {
        auto task = startRead(executor.executor(), worker, timeout, waitForSlot, std::move(operation), outcome);
        if (runNow) executor.drain();
        return task;
    }
};

TEST(SerialWorkerTests, LaterCallerGivesUpAtItsOwnDeadlineAndTheSlotFreesWhenTheOperationReturns) {
    Fixture f;
    Blocker first;
    std::string firstOutcome, secondOutcome, thirdOutcome;
    std::atomic<bool> secondRan{false};

    f.read(1.0, true, first.operation(1), &firstOutcome);
    first.waitUntilStarted();  // the operation runs on the worker thread
    f.read(0.3, true, [&] { secondRan = true; return 2; }, &secondOutcome);

    f.clock->advance(0.29);
    EXPECT_TRUE(secondOutcome.empty());  // still waiting for the slot
    f.clock->advance(0.02);              // its deadline passes
    EXPECT_EQ(secondOutcome, "timeout");
    EXPECT_TRUE(firstOutcome.empty());
    EXPECT_FALSE(secondRan);

    first.release();
    while (firstOutcome.empty()) f.executor.runOne();
    EXPECT_EQ(firstOutcome, "value 1");

    f.read(1.0, false, [] { return 3; }, &thirdOutcome);
    while (thirdOutcome.empty()) f.executor.runOne();
    EXPECT_EQ(thirdOutcome, "value 3");
    EXPECT_FALSE(secondRan);
}

// Callers waiting for a held slot sleep until it is let go: then, with no time passing, one of them
// takes it and the others wait on for the next release, each within its own budget.
TEST(SerialWorkerTests, WaitingCallersTakeTheSlotInTurnAsItIsLetGo) {
    Fixture f;
    Blocker first, second;
    std::string firstOutcome, secondOutcome, thirdOutcome;

    f.read(1.0, true, first.operation(1), &firstOutcome);
    first.waitUntilStarted();
    f.read(5.0, true, second.operation(2), &secondOutcome);
    f.read(5.0, true, [] { return 3; }, &thirdOutcome);
    EXPECT_EQ(f.clock->pendingTimers(), 3u);  // the first's deadline and the waiters' own

    first.release();
    while (firstOutcome.empty()) f.executor.runOne();
    EXPECT_EQ(firstOutcome, "value 1");
    second.waitUntilStarted();  // one waiter took the slot; the other waits on
    EXPECT_TRUE(thirdOutcome.empty());

    second.release();
    while (secondOutcome.empty() || thirdOutcome.empty()) f.executor.runOne();
    EXPECT_EQ(secondOutcome, "value 2");
    EXPECT_EQ(thirdOutcome, "value 3");
    EXPECT_EQ(f.clock->uptime(), 0);
}

TEST(SerialWorkerTests, CallerTimesOutAtTheDeadlineWhileTheOperationKeepsTheSlot) {
    Fixture f;
    Blocker first;
    std::string firstOutcome, busyOutcome, laterOutcome;

    f.read(0.5, true, first.operation(1), &firstOutcome);
    first.waitUntilStarted();
    f.clock->advance(0.5);
    EXPECT_EQ(firstOutcome, "timeout");

    f.read(1.0, false, [] { return 2; }, &busyOutcome);  // the slot is still held
    EXPECT_EQ(busyOutcome, "timeout");

    first.release();
    // The slot frees once the abandoned operation returns; a patient caller then gets it.
    f.read(1e6, true, [] { return 3; }, &laterOutcome);
    while (laterOutcome.empty()) {  // until the worker thread has let go of the slot
        f.clock->advance(0.005);
        std::this_thread::yield();
    }
    EXPECT_EQ(laterOutcome, "value 3");
}

TEST(SerialWorkerTests, NoBudgetMeansTimeoutAndTheSlotStaysFree) {
    for (double timeout : {0.0, -1.0, std::nan("")}) {
        SCOPED_TRACE(timeout);
        Fixture f;
        std::string outcome, next;
        std::atomic<bool> ran{false};
        f.read(timeout, true, [&] { ran = true; return 1; }, &outcome);
        EXPECT_EQ(outcome, "timeout");
        EXPECT_FALSE(ran);
        f.read(1.0, false, [] { return 2; }, &next);
        while (next.empty()) f.executor.runOne();
        EXPECT_EQ(next, "value 2");
    }
}

TEST(SerialWorkerTests, CancelledCallerResumesAtOnceWhileTheOperationKeepsTheSlot) {
    Fixture f;
    Blocker first;
    std::string firstOutcome, busyOutcome, lateOutcome;
    std::atomic<bool> lateRan{false};
    auto task = f.read(5.0, true, first.operation(1), &firstOutcome);
    first.waitUntilStarted();
    task.cancel();
    f.executor.drain();
    EXPECT_EQ(firstOutcome, "cancelled");

    f.read(1.0, false, [] { return 2; }, &busyOutcome);
    EXPECT_EQ(busyOutcome, "timeout");

    // A caller whose task is cancelled before it asks queues nothing.
    auto late = f.read(1.0, true, [&] { lateRan = true; return 3; }, &lateOutcome, false);
    late.cancel();
    f.executor.drain();
    EXPECT_EQ(lateOutcome, "cancelled");
    first.release();
    EXPECT_FALSE(lateRan);
}

TEST(SerialWorkerTests, OperationErrorsReachTheCaller) {
    Fixture f;
    std::string outcome;
    f.read(1.0, true, []() -> int { throw std::runtime_error("no window"); }, &outcome);
    while (outcome.empty()) f.executor.runOne();
    EXPECT_EQ(outcome, "no window");
}

TEST(SerialWorkerTests, DestroyedWorkerWaitsForItsOperationAndSkipsWhatHasNotStarted) {
    ManualExecutor executor;
    auto clock = std::make_shared<VirtualClock>(VirtualClock::Parameters{.executor = &executor});
    Blocker first;
    std::string firstOutcome, waitingOutcome, laterOutcome;
    std::atomic<bool> finished{false}, waitingRan{false};
    auto worker = std::make_unique<SerialWorker>(SerialWorker::Parameters{.name = "test.worker", .clock = clock});
    startRead(executor.executor(), *worker, 5.0, true, [&] {
        first.operation(1)();
        finished = true;
        return 1;
    }, &firstOutcome);
    executor.drain();
    first.waitUntilStarted();
    startRead(executor.executor(), *worker, 5.0, true, [&] { waitingRan = true; return 2; }, &waitingOutcome);
    executor.drain();  // waits for the slot

    std::thread releaser([&] {
        std::this_thread::yield();
        first.release();
    });
    worker.reset();  // returns only once the running operation has
    EXPECT_TRUE(finished);
    releaser.join();
    executor.drain();
    EXPECT_EQ(firstOutcome, "value 1");

    clock->advance(0.005);  // the waiting caller takes the freed slot and finds the worker gone
    EXPECT_EQ(waitingOutcome, "cancelled");
    EXPECT_FALSE(waitingRan);
}

// Workers made, used and destroyed in quick succession, with callers on a pool of threads and on
// executors that go as soon as their call is answered. Once a worker is destroyed no thread of it
// may touch anything: not the callers' executors, not what its operations used. (Run under the
// sanitizers to see it.)
TEST(SerialWorkerTests, DestroyedWorkersLeaveNoThreadBehind) {
    struct Used {
        std::atomic<int> calls{0};
        std::atomic<bool> started{false};
    };
    asio::thread_pool pool(4);
    for (int round = 0; round < 500; ++round) {
        auto used = std::make_unique<Used>();  // freed right after the worker
        auto clock = std::make_shared<VirtualClock>();
        auto worker = std::make_unique<SerialWorker>(SerialWorker::Parameters{.name = "stress", .clock = clock});
        Used* shared = used.get();
        {
            ManualExecutor caller;
            std::string outcome;
            auto quick = startRead(caller.executor(), *worker, 1e6, false, [shared] { return ++shared->calls; },
                                   &outcome);
            while (!quick.isDone()) caller.runOne();
            ASSERT_EQ(outcome, "value 1");
        }

        // One caller gives up while its operation runs; another finds the slot taken, or free again.
        auto slow = [shared] {
            shared->started = true;
            for (int i = 0; i < 20; ++i) {
                ++shared->calls;
                std::this_thread::yield();
            }
            return 2;
        };
        std::string abandonedOutcome, busyOutcome;
        auto abandoned = startRead(pool.get_executor(), *worker, 1e6, false, slow, &abandonedOutcome);
        while (!shared->started && !abandoned.isDone()) std::this_thread::yield();
        auto busy = startRead(pool.get_executor(), *worker, 1e6, false, slow, &busyOutcome);
        abandoned.cancel();
        while (!abandoned.isDone() || !busy.isDone()) std::this_thread::yield();
        EXPECT_TRUE(abandonedOutcome == "cancelled" || abandonedOutcome == "value 2") << abandonedOutcome;
        EXPECT_TRUE(busyOutcome == "timeout" || busyOutcome == "value 2") << busyOutcome;

        worker.reset();
        used.reset();
    }
    pool.join();
}

}  // namespace serialWorkerTests
}  // namespace
}  // namespace Platform
