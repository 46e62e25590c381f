#include "Platform/Concurrency/CancellationError.hpp"
#include "Platform/Concurrency/ManualExecutor.hpp"
#include "Platform/Concurrency/Task.hpp"
#include "Platform/Concurrency/VirtualClock.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace Platform {
namespace {
namespace taskTests {

struct Fixture {
    ManualExecutor executor;
    VirtualClock clock{VirtualClock::Parameters{.executor = &executor}};
};

Awaitable<int> sleepThenAnswer(Clock& clock, double seconds, int answer) {
    co_await clock.sleep(seconds);
    co_return answer;
}

Awaitable<int> failing() {
    throw std::runtime_error("broken");
    co_return 0;
}

template <class T>
std::string errorOf(const Task<T>& task, ManualExecutor& executor) {
    std::string text;
    auto watch = [](Task<T> task, std::string* text) -> Awaitable<void> {
        try {
            co_await task.value();
            *text = "none";
        } catch (const CancellationError&) {
            *text = "cancelled";
        } catch (const std::exception& error) {
            *text = error.what();
        }
    };
    spawn(executor.executor(), watch(task, &text));
    executor.drain();
    return text;
}

TEST(TaskTests, ValueArrivesWhenVirtualTimeReachesTheSleepsEnd) {
    Fixture f;
    auto task = spawn(f.executor.executor(), sleepThenAnswer(f.clock, 2, 42));
    f.executor.drain();
    f.clock.advance(1.999);
    EXPECT_FALSE(task.isDone());
    f.clock.advance(0.001);
    EXPECT_TRUE(task.isDone());
    EXPECT_DOUBLE_EQ(f.clock.continuous(), 2);
    EXPECT_EQ(errorOf(task, f.executor), "none");
}

TEST(TaskTests, SettingTheWallClockBackMovesNeitherTheOtherClocksNorTheSleeps) {
    Fixture f;
    f.clock.advance(10);
    auto task = spawn(f.executor.executor(), sleepThenAnswer(f.clock, 2, 42));
    f.executor.drain();
    f.clock.setNow(f.clock.now() - 3600);
    EXPECT_EQ(f.clock.now(), Instant(10 - 3600));
    EXPECT_DOUBLE_EQ(f.clock.uptime(), 10);
    EXPECT_DOUBLE_EQ(f.clock.continuous(), 10);
    EXPECT_FALSE(task.isDone());
    f.clock.advance(2);
    EXPECT_TRUE(task.isDone()) << "the sleep counts on the continuous clock";
    EXPECT_EQ(f.clock.now(), Instant(12 - 3600)) << "the wall clock runs on from where it was set";
    EXPECT_DOUBLE_EQ(f.clock.uptime(), 12);
}

TEST(TaskTests, ErrorsReachEveryAwaiter) {
    Fixture f;
    auto task = spawn(f.executor.executor(), failing());
    f.executor.drain();
    EXPECT_EQ(errorOf(task, f.executor), "broken");
    EXPECT_EQ(errorOf(task, f.executor), "broken");
}

TEST(TaskTests, CancelledVirtualSleepFailsAtOnceAndLeavesNoTimer) {
    Fixture f;
    auto task = spawn(f.executor.executor(), sleepThenAnswer(f.clock, 10, 1));
    f.executor.drain();
    ASSERT_EQ(f.clock.pendingTimers(), 1u);
    task.cancel();
    f.executor.drain();  // no time passes
    EXPECT_TRUE(task.isDone());
    EXPECT_EQ(f.clock.pendingTimers(), 0u);
    EXPECT_EQ(errorOf(task, f.executor), "cancelled");
}

TEST(TaskTests, ATaskCancelledBeforeItsSleepFailsWithoutWaiting) {
    Fixture f;
    auto task = spawn(f.executor.executor(), sleepThenAnswer(f.clock, 0, 1));
    task.cancel();
    f.executor.drain();
    EXPECT_EQ(errorOf(task, f.executor), "cancelled");
}

TEST(TaskTests, AwaitingATaskIsNotCancelledWithTheAwaiter) {
    Fixture f;
    auto shared = spawn(f.executor.executor(), sleepThenAnswer(f.clock, 5, 7));
    int seen = 0;
    auto waiter = [](Task<int> shared, int* seen) -> Awaitable<void> {
        *seen = co_await shared.value();
        co_await checkCancellation();
    };
    auto awaiting = spawn(f.executor.executor(), waiter(shared, &seen));
    f.executor.drain();
    awaiting.cancel();
    f.executor.drain();
    EXPECT_FALSE(awaiting.isDone());
    EXPECT_FALSE(shared.isDone());
    f.clock.advance(5);
    EXPECT_EQ(seen, 7);
    EXPECT_EQ(errorOf(awaiting, f.executor), "cancelled");
}

struct Ticker {
    std::vector<double> ticks;
};

TEST(TaskTests, LoopRunsPassesWhileItsOwnerLivesAndEndsWhenItIsGone) {
    Fixture f;
    auto owner = std::make_shared<Ticker>();
    Clock& clock = f.clock;
    auto loop = spawnLoop(
        f.executor.executor(), std::weak_ptr<Ticker>(owner),
        [&clock](Ticker& ticker) -> Awaitable<bool> {
            ticker.ticks.push_back(clock.continuous());
            co_return true;
        },
        [&clock]() -> Awaitable<void> { return clock.sleep(1); });
    f.executor.drain();
    f.clock.advance(3);
    EXPECT_EQ(owner->ticks, (std::vector<double>{0, 1, 2, 3}));

    owner.reset();
    f.clock.advance(1);
    EXPECT_TRUE(loop.isDone());
    EXPECT_EQ(errorOf(loop, f.executor), "none");
    EXPECT_EQ(f.clock.pendingTimers(), 0u);
}

TEST(TaskTests, CancelledLoopEndsInItsPause) {
    Fixture f;
    auto owner = std::make_shared<Ticker>();
    Clock& clock = f.clock;
    auto loop = spawnLoop(
        f.executor.executor(), std::weak_ptr<Ticker>(owner),
        [](Ticker& ticker) -> Awaitable<bool> {
            ticker.ticks.push_back(0);
            co_return true;
        },
        [&clock]() -> Awaitable<void> { return clock.sleep(1); });
    f.executor.drain();
    loop.cancel();
    f.executor.drain();
    EXPECT_EQ(owner->ticks.size(), 1u);
    EXPECT_EQ(errorOf(loop, f.executor), "cancelled");
}

}  // namespace taskTests
}  // namespace
}  // namespace Platform
