#include "Runtime/Runtime.hpp"
#include "Runtime/RuntimeSchedule.hpp"
#include "Runtime/Support/RuntimeHarness.hpp"

#include "Platform/Concurrency/CancellationError.hpp"
#include "Platform/Concurrency/Task.hpp"

#include <gtest/gtest.h>

namespace Runtime::Testing {
namespace {

TEST(RuntimeConfigurationTest, DefaultsAreTheSystemsIntervals) {
    const Runtime::Configuration configuration;
    EXPECT_EQ(configuration.evaluationInterval, 30);
    EXPECT_EQ(configuration.contextWindow, 300);
    EXPECT_EQ(configuration.tickInterval, 1);
    EXPECT_EQ(configuration.processingInterval, 0.25);
    EXPECT_EQ(configuration.rawCleanupInterval, 60);
    EXPECT_EQ(configuration.retentionInterval, 3600);
}

TEST(RuntimeConfigurationTest, ANewRuntimeStartsFromItsInitialState) {
    RuntimeHarness harness(Platform::Instant(5.0e8));
    const Platform::Instant before = Platform::Instant::now();
    auto runtime = harness.makeRuntime();
    const Platform::Instant after = Platform::Instant::now();
    Runtime& state = RuntimeProbe::state(runtime);

    EXPECT_FALSE(RuntimeProbe::running(state));
    EXPECT_TRUE(RuntimeProbe::activityDirty(state));
    EXPECT_FALSE(RuntimeProbe::blockedBySiteRule(state));
    EXPECT_FALSE(RuntimeProbe::storeFailed(state));
    EXPECT_FALSE(RuntimeProbe::captureFailed(state));
    EXPECT_EQ(RuntimeProbe::storageRetry(state).next, 0);
    EXPECT_EQ(RuntimeProbe::storageRetry(state).delay, 1);
    for (Platform::Instant instant : {RuntimeProbe::lastRawCleanup(state), RuntimeProbe::lastRetention(state),
                                      RuntimeProbe::lastEvaluation(state), RuntimeProbe::lastCaptureRetry(state)}) {
        EXPECT_EQ(instant, Platform::Instant::distantPast());
    }
    EXPECT_EQ(RuntimeProbe::epoch(state), 0);
    EXPECT_EQ(RuntimeProbe::focus(state), Domain::FocusState());
    EXPECT_TRUE(RuntimeProbe::focus(state).suspended);
    EXPECT_FALSE(RuntimeProbe::latest(state));
    EXPECT_FALSE(RuntimeProbe::active(state));
    EXPECT_FALSE(RuntimeProbe::failure(state));
    EXPECT_FALSE(RuntimeProbe::hasLoops(state));
    EXPECT_EQ(RuntimeProbe::outstanding(state), 0u);
    const EvaluationRequests& evaluations = RuntimeProbe::evaluations(state);
    EXPECT_FALSE(evaluations.current || evaluations.expiration || evaluations.execution);

    const RuntimeSnapshot& snapshot = RuntimeProbe::snapshot(state);
    EXPECT_FALSE(snapshot.running);
    EXPECT_EQ(snapshot.focus, Domain::FocusState());
    EXPECT_FALSE(snapshot.currentTask);
    ASSERT_TRUE(snapshot.tasks && snapshot.spans);
    EXPECT_TRUE(snapshot.tasks->empty());
    EXPECT_TRUE(snapshot.spans->empty());
    EXPECT_EQ(snapshot.deepWorkDuration, 0);
    EXPECT_FALSE(snapshot.failure);
    // The machine's clock, not the injected one (which shows 5e8).
    EXPECT_GE(snapshot.updatedAt, before);
    EXPECT_LE(snapshot.updatedAt, after);

    // Without a schedule the runtime runs on the live one over its clock.
    const RuntimeSchedule& schedule = RuntimeProbe::schedule(state);
    EXPECT_TRUE(schedule.automaticTicks);
    EXPECT_EQ(schedule.now(), Platform::Instant(5.0e8));
    EXPECT_EQ(schedule.monotonic(), harness.clock->uptime());
    EXPECT_EQ(runtime->configuration().evaluationInterval, 30);
    EXPECT_EQ(runtime->events(), harness.events);
}

TEST(RuntimeConfigurationTest, CreationRefusesAMissingCollaborator) {
    RuntimeHarness harness;
    Runtime::Parameters parameters{.capture = harness.capture,
                                   .store = harness.store,
                                   .model = harness.model,
                                   .modelLog = harness.modelLog,
                                   .events = harness.events,
                                   .clock = harness.clock,
                                   .executor = harness.executor.executor()};
    auto without = [&](auto change) {
        Runtime::Parameters changed = parameters;
        change(changed);
        return changed;
    };
    EXPECT_THROW(Runtime::create(without([](auto& p) { p.store = nullptr; })), std::invalid_argument);
    EXPECT_THROW(Runtime::create(without([](auto& p) { p.clock = nullptr; })), std::invalid_argument);
    EXPECT_THROW(Runtime::create(without([](auto& p) { p.events = nullptr; })), std::invalid_argument);
    EXPECT_NE(Runtime::create(parameters), nullptr);
}

TEST(RuntimeScheduleTest, AScheduleBuiltFromItsCallablesTicksAutomaticallyOnUptime) {
    RuntimeSchedule schedule([] { return Platform::Instant(1); },
                             [](Platform::Instant) -> Platform::Awaitable<void> { co_return; });
    EXPECT_TRUE(schedule.automaticTicks);
    EXPECT_EQ(schedule.now(), Platform::Instant(1));
    const double before = Platform::systemClock()->uptime();
    const double monotonic = schedule.monotonic();
    const double after = Platform::systemClock()->uptime();
    EXPECT_GE(monotonic, before);
    EXPECT_LE(monotonic, after);
}

// The live sleep: its state after the executor ran what it could, with the clock left alone.
struct SleepOutcome {
    bool finished = false;
    bool cancelled = false;
};

Platform::Awaitable<void> sleepInto(RuntimeSchedule schedule, Platform::Instant target,
                                    std::shared_ptr<SleepOutcome> outcome) {
    try {
        co_await schedule.sleepUntil(target);
        outcome->finished = true;
    } catch (const Platform::CancellationError&) {
        outcome->cancelled = true;
    }
}

TEST(RuntimeScheduleTest, TheLiveSleepWaitsTheDifferenceOfTheGivenClock) {
    Platform::ManualExecutor executor;
    auto clock = std::make_shared<Platform::VirtualClock>(
        Platform::VirtualClock::Parameters{.now = Platform::Instant(1000), .executor = &executor});
    const RuntimeSchedule schedule = RuntimeSchedule::live(clock);
    EXPECT_TRUE(schedule.automaticTicks);
    clock->advance(5);
    EXPECT_EQ(schedule.now(), Platform::Instant(1005));
    EXPECT_EQ(schedule.monotonic(), clock->uptime());

    // A past target returns without waiting on the clock.
    auto past = std::make_shared<SleepOutcome>();
    auto pastSleep = sleepInto(schedule, Platform::Instant(1000), past);
    Platform::spawn(executor.executor(), std::move(pastSleep));
    executor.drain();
    EXPECT_TRUE(past->finished);
    EXPECT_EQ(clock->pendingTimers(), 0u);

    // A cancelled task throws before it compares instants, even for a past target.
    for (Platform::Instant target : {Platform::Instant(1000), Platform::Instant(2000)}) {
        auto cancelled = std::make_shared<SleepOutcome>();
        auto cancelledSleep = sleepInto(schedule, target, cancelled);
        auto task = Platform::spawn(executor.executor(), std::move(cancelledSleep));
        task.cancel();
        executor.drain();
        EXPECT_TRUE(cancelled->cancelled) << target.secondsSinceReference;
        EXPECT_FALSE(cancelled->finished);
    }

    // 0.25 s ahead: it ends once 0.25 s of continuous time has passed, not before.
    auto ahead = std::make_shared<SleepOutcome>();
    auto aheadSleep = sleepInto(schedule, schedule.now() + 0.25, ahead);
    Platform::spawn(executor.executor(), std::move(aheadSleep));
    executor.drain();
    EXPECT_FALSE(ahead->finished);
    clock->advance(0.2);
    EXPECT_FALSE(ahead->finished);
    clock->advance(0.05);
    EXPECT_TRUE(ahead->finished);

    // A cancellation during the sleep ends it with the cancellation error.
    auto interrupted = std::make_shared<SleepOutcome>();
    auto interruptedSleep = sleepInto(schedule, schedule.now() + 10, interrupted);
    auto task = Platform::spawn(executor.executor(), std::move(interruptedSleep));
    executor.drain();
    task.cancel();
    executor.drain();
    EXPECT_TRUE(interrupted->cancelled);
}

}  // namespace
}  // namespace Runtime::Testing
