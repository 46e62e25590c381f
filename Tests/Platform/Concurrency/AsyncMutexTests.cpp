#include "Platform/Concurrency/AsyncMutex.hpp"
#include "Platform/Concurrency/CancellationError.hpp"
#include "Platform/Concurrency/Deadline.hpp"
#include "Platform/Concurrency/ManualExecutor.hpp"
#include "Platform/Concurrency/Task.hpp"
#include "Platform/Concurrency/VirtualClock.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace Platform {
namespace {

struct Fixture {
    ManualExecutor executor;
    VirtualClock clock{VirtualClock::Parameters{.executor = &executor}};
    AsyncMutex mutex;
    std::vector<std::string> log;
};

// A step: takes its turn, notes when it starts, waits `seconds` while holding the turn, leaves.
Awaitable<void> step(Fixture& f, std::string name, double seconds) {
    try {
        auto turn = co_await f.mutex.scoped();
        f.log.push_back(name + " start");
        co_await f.clock.sleep(seconds);
        f.log.push_back(name + " end");
    } catch (const CancellationError&) {
        f.log.push_back(name + " cancelled");
    }
}

TEST(AsyncMutexTests, StepsRunWholeInArrivalOrder) {
    Fixture f;
    spawn(f.executor.executor(), step(f, "a", 1));
    f.executor.drain();
    spawn(f.executor.executor(), step(f, "b", 1));
    f.executor.drain();
    spawn(f.executor.executor(), step(f, "c", 1));
    f.executor.drain();
    spawn(f.executor.executor(), step(f, "d", 1));
    f.executor.drain();
    EXPECT_EQ(f.log, (std::vector<std::string>{"a start"}));
    EXPECT_EQ(f.mutex.waiting(), 3u);

    f.clock.advance(4);
    EXPECT_EQ(f.log, (std::vector<std::string>{"a start", "a end", "b start", "b end", "c start", "c end",
                                               "d start", "d end"}));
    EXPECT_FALSE(f.mutex.isLocked());
}

TEST(AsyncMutexTests, CancelledWaiterLeavesTheQueueWithoutATrace) {
    Fixture f;
    spawn(f.executor.executor(), step(f, "a", 1));
    f.executor.drain();
    auto b = spawn(f.executor.executor(), step(f, "b", 1));
    f.executor.drain();
    spawn(f.executor.executor(), step(f, "c", 1));
    f.executor.drain();
    ASSERT_EQ(f.mutex.waiting(), 2u);

    b.cancel();
    f.executor.drain();
    EXPECT_EQ(f.mutex.waiting(), 1u);
    f.clock.advance(2);
    EXPECT_EQ(f.log, (std::vector<std::string>{"a start", "b cancelled", "a end", "c start", "c end"}));
    EXPECT_FALSE(f.mutex.isLocked());
}

TEST(AsyncMutexTests, AlreadyCancelledTaskQueuesNothing) {
    Fixture f;
    auto a = spawn(f.executor.executor(), step(f, "a", 1));
    a.cancel();
    f.executor.drain();
    EXPECT_EQ(f.log, (std::vector<std::string>{"a cancelled"}));
    EXPECT_FALSE(f.mutex.isLocked());
}

Awaitable<void> holdForever(AsyncMutex& mutex) { co_await mutex.lock(); }

TEST(AsyncMutexTests, WaiterHandedTheLockAsItIsCancelledPassesItOn) {
    Fixture f;
    spawn(f.executor.executor(), holdForever(f.mutex));
    f.executor.drain();
    auto b = spawn(f.executor.executor(), step(f, "b", 1));
    f.executor.drain();
    spawn(f.executor.executor(), step(f, "c", 1));
    f.executor.drain();

    b.cancel();        // b's cancellation is on its way...
    f.mutex.unlock();  // ...when the holder hands it the lock
    f.executor.drain();
    EXPECT_EQ(f.log, (std::vector<std::string>{"b cancelled", "c start"}));
    EXPECT_EQ(f.mutex.waiting(), 0u);
    f.clock.advance(1);
    EXPECT_FALSE(f.mutex.isLocked());
}

// A step that gives up when it has not got its turn within `budget` seconds.
Awaitable<void> patientStep(Fixture& f, std::string name, double budget) {
    try {
        auto waiting = withDeadline(f.clock, budget, f.mutex.lock(),
                                    [] { return std::make_exception_ptr(std::runtime_error("timed out")); });
        co_await std::move(waiting);
        f.log.push_back(name + " start");
        f.mutex.unlock();
    } catch (const std::exception& error) {
        f.log.push_back(name + " " + error.what());
    }
}

TEST(AsyncMutexTests, WaiterWhoseDeadlinePassesLeavesTheQueueAndTheOthersKeepTheirOrder) {
    Fixture f;
    spawn(f.executor.executor(), step(f, "a", 3));
    f.executor.drain();
    spawn(f.executor.executor(), patientStep(f, "b", 10));
    spawn(f.executor.executor(), patientStep(f, "c", 1));
    spawn(f.executor.executor(), patientStep(f, "d", 10));
    f.executor.drain();
    ASSERT_EQ(f.mutex.waiting(), 3u);

    f.clock.advance(1);
    EXPECT_EQ(f.log, (std::vector<std::string>{"a start", "c timed out"}));
    EXPECT_EQ(f.mutex.waiting(), 2u);
    f.clock.advance(2);
    EXPECT_EQ(f.log, (std::vector<std::string>{"a start", "c timed out", "a end", "b start", "d start"}));
    EXPECT_FALSE(f.mutex.isLocked());
}

}  // namespace
}  // namespace Platform
