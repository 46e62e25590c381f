#include "Platform/Concurrency/CancellationError.hpp"
#include "Platform/Concurrency/Clock.hpp"
#include "Platform/Concurrency/Task.hpp"

#include <asio/io_context.hpp>
#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <string>

namespace Platform {
namespace {

struct Counter {
    int passes = 0;
};

// The one test on the real clock: a short loop on a real io_context with real timers.
TEST(SystemClockTests, LoopRunsOnARealIoContext) {
    asio::io_context io;
    auto clock = systemClock();
    auto owner = std::make_shared<Counter>();
    const double started = clock->continuous();
    const double startedUptime = clock->uptime();
    const Instant startedWall = clock->now();

    auto loop = spawnLoop(
        io.get_executor(), std::weak_ptr<Counter>(owner),
        [](Counter& counter) -> Awaitable<bool> { co_return ++counter.passes < 5; },
        [clock]() -> Awaitable<void> { return clock->sleep(0.02); });
    auto cancelled = spawn(io.get_executor(), clock->sleep(60));
    std::string cancelledOutcome;
    auto watch = [](Task<void> task, std::string* outcome) -> Awaitable<void> {
        try {
            co_await task.value();
            *outcome = "slept";
        } catch (const CancellationError&) {
            *outcome = "cancelled";
        }
    };
    spawn(io.get_executor(), watch(cancelled, &cancelledOutcome));
    cancelled.cancel();

    std::promise<void> scheduled;
    clock->schedule(0.01, [&] { scheduled.set_value(); });

    io.run();  // returns once nothing is left to wait for
    scheduled.get_future().wait();

    EXPECT_EQ(owner->passes, 5);
    EXPECT_TRUE(loop.isDone());
    EXPECT_EQ(cancelledOutcome, "cancelled");
    EXPECT_GE(clock->continuous() - started, 0.08);  // four pauses of 20 ms
    EXPECT_GE(clock->uptime(), startedUptime);
    EXPECT_GE(clock->now(), startedWall);
}

TEST(SystemClockTests, SleepUntilAPassedInstantReturnsAtOnceButNotWhenCancelled) {
    asio::io_context io;
    auto clock = systemClock();
    std::string outcomes;
    auto sleeper = [](std::shared_ptr<Clock> clock, std::string* outcomes) -> Awaitable<void> {
        try {
            auto sleeping = sleepUntil(*clock, clock->now() - 10);
            co_await std::move(sleeping);
            *outcomes += "returned";
        } catch (const CancellationError&) {
            *outcomes += "cancelled";
        }
    };
    spawn(io.get_executor(), sleeper(clock, &outcomes));
    io.run();
    io.restart();
    auto task = spawn(io.get_executor(), sleeper(clock, &outcomes));
    task.cancel();
    io.run();
    EXPECT_EQ(outcomes, "returnedcancelled");
}

}  // namespace
}  // namespace Platform
