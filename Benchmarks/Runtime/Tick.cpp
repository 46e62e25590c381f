// The runtime's one-second tick on the thirty-day file (a recorded day of 12,000 batches and its
// derived rows copied onto 29 earlier days), for a healthy running runtime whose latest observation
// is fresh: a frame of the day's last window arrives every three seconds, recorded outside the
// timing as the intake would. Reports the median of one tick without an attempt, with an active
// attempt that has not qualified, with the minute's raw cleanup, and with the hourly retention pass,
// each with the share of one core that a tick a second takes.

#include "LocalStore/Store/RecordedDays.hpp"
#include "Runtime/Runtime.hpp"
#include "Runtime/Support/QuietCollaborators.hpp"
#include "Runtime/Support/RuntimeProbe.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Runtime::Testing::QuietCapture;
using Runtime::Testing::SilentModel;
using namespace LocalStore::RecordedDays;
using Runtime::RuntimeProbe;

// The thirty-day file, made once for the program.
struct ThirtyDayFile {
    Scratch scratch;
    std::filesystem::path path = scratch.directory / "activity.sqlite";
    Day day = makeDay(20261214);

    ThirtyDayFile() {
        {
            Platform::ManualExecutor recording;
            auto recorder = openStore(path, recording);
            recordDay(*recorder, day, 0, nullptr);
        }
        copyDaysBack(path, 29);
        // One eight-day read, so that the first scene does not pay for reading the file cold.
        Platform::ManualExecutor reading;
        const Platform::Instant end = dayStart + static_cast<double>(dayBatches) * spacing;
        openStore(path, reading)->activityPreview(Domain::TimeRange(end - 691200, end), end);
    }

    static ThirtyDayFile& shared() {
        static ThirtyDayFile days;
        return days;
    }
};

void runToEnd(Platform::ManualExecutor& executor, Platform::Awaitable<void> operation) {
    auto task = Platform::spawn(executor.executor(), std::move(operation));
    executor.drain();
    if (!task.isDone()) throw std::runtime_error("the operation did not finish");
}

enum class Kind { plain, attempt, rawCleanup, retention };

// A started runtime over the thirty-day file at the end of its recorded day, without a timer loop:
// each iteration lets a second pass and runs one tick.
struct Scene {
    ThirtyDayFile& days = ThirtyDayFile::shared();
    Platform::ManualExecutor executor;
    std::shared_ptr<LocalStore::Store> store = openStore(days.path, executor);
    // Each scene starts an hour after the one before, past the frames that one added.
    static inline double hoursOn = 0;
    std::shared_ptr<Platform::VirtualClock> clock = std::make_shared<Platform::VirtualClock>(
        Platform::VirtualClock::Parameters{.now = dayStart + static_cast<double>(dayBatches) * spacing +
                                                  3600 * hoursOn++});
    std::shared_ptr<Runtime::Runtime> runtime;
    std::mt19937 random{11};

    Scene() {
        Runtime::RuntimeSchedule schedule = Runtime::RuntimeSchedule::live(clock);
        schedule.automaticTicks = false;
        runtime = Runtime::Runtime::create(
            {.capture = std::make_shared<QuietCapture>(),
             .store = store,
             .model = std::make_shared<SilentModel>(),
             .registry = semantic::ParserRegistry::builtins(),
             .modelLog = std::make_shared<Intelligence::ModelErrorLog>(days.scratch.directory / "ModelErrors", 1048576),
             .events = Runtime::WorkflowEvents::create(executor.executor()),
             .clock = clock,
             .schedule = schedule,
             .executor = executor.executor()});
        runToEnd(executor, runtime->start());
        // The first frame a second after the restart gap batch, which no attempt spans.
        clock->advance(1);
        arrive();
    }
    ~Scene() { runToEnd(executor, runtime->stop()); }

    Runtime::Runtime& state() { return RuntimeProbe::state(runtime); }

    // The day's last batch that shows a document, not a playing video, and has its parse (every
    // twentieth batch waits for it).
    std::size_t lastWindow() const {
        for (std::size_t index = dayBatches - 1; index > 0; --index) {
            if (index % 20 != 19 && !days.day.scenes[days.day.sceneOf[index]].title.starts_with("Video")) return index;
        }
        throw std::runtime_error("the day shows no document");
    }

    // The next frame of that window, as the intake takes it: recorded, made latest, published.
    void arrive() {
        const std::size_t last = lastWindow();
        const double offset = clock->now() - (dayStart + static_cast<double>(last) * spacing);
        const auto recorded = store->record(batchOf(days.day, last, offset, random), parseOf(days.day, last));
        RuntimeProbe::latest(state()) = store->observation(recorded.receipt.frameID);
        RuntimeProbe::focus(state()).suspended = false;
        runToEnd(executor, RuntimeProbe::publish(runtime));
    }

    // Follows an attempt at the latest frame's material, started at it.
    void follow() {
        const Platform::Instant now = clock->now();
        const std::vector<Domain::FocusInput::Context> contexts = store->focusContexts(now - 300, now, std::nullopt);
        // The newest context an attempt may rest on: attributed to a task and without a gap.
        auto usable = std::find_if(contexts.rbegin(), contexts.rend(), [](const Domain::FocusInput::Context& c) {
            return c.taskID.has_value() && !c.gap.has_value();
        });
        if (usable == contexts.rend()) throw std::runtime_error("no focus context to follow");
        const Domain::FocusInput::Context& anchor = *usable;
        Domain::Assessment attempt({.id = "benchmark",
                                    .anchor = anchor.recorded(),
                                    .cognition = {.demand = Domain::Cognition::Demand::demanding, .confidence = 0.9},
                                    .startedAt = anchor.at});
        // One related answer: the window's later frames, of the same task, continue the attempt.
        attempt.checks.push_back(Domain::Assessment::Check{.context = anchor, .confidence = 0.9});
        store->saveAssessment(attempt);
        RuntimeProbe::active(state()) = attempt;
    }
};

// A scene ticked for a minute before the first measured one, so that no measurement pays for the
// program's first reads and allocations.
void warmUp() {
    static bool warm = false;
    if (warm) return;
    warm = true;
    Scene scene;
    for (int second = 1; second <= 60; ++second) {
        scene.clock->advance(1);
        if (second % 3 == 0) scene.arrive();
        runToEnd(scene.executor, RuntimeProbe::tick(scene.runtime));
    }
}

void tickOnThirtyDays(benchmark::State& state, Kind kind) {
    warmUp();
    Scene scene;
    if (kind == Kind::attempt) scene.follow();
    Runtime::Runtime& runtime = scene.state();
    std::vector<double> ticks;
    int second = 0;
    for (auto _ : state) {
        scene.clock->advance(1);
        if (++second % 3 == 0) scene.arrive();
        const Platform::Instant now = scene.clock->now();
        // Only the pass measured here is due.
        RuntimeProbe::lastRawCleanupField(runtime) = kind == Kind::rawCleanup ? now - 60 : now;
        RuntimeProbe::lastRetentionField(runtime) = kind == Kind::retention ? now - 3600 : now;
        const Clock::time_point start = Clock::now();
        runToEnd(scene.executor, RuntimeProbe::tick(scene.runtime));
        const double elapsed = seconds(Clock::now() - start);
        ticks.push_back(elapsed * 1000);
        state.SetIterationTime(elapsed);
        if (RuntimeProbe::storeFailed(runtime)) {
            state.SkipWithError("the store failed");
            break;
        }
    }
    if (kind == Kind::attempt && !RuntimeProbe::active(runtime)) state.SkipWithError("the attempt ended");
    const double tickMS = median(ticks);
    state.counters["tick_ms"] = tickMS;
    state.counters["core_percent"] = tickMS / 1000 * 100;
}

}  // namespace

BENCHMARK_CAPTURE(tickOnThirtyDays, without_attempt, Kind::plain)
    ->Iterations(120)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(tickOnThirtyDays, unqualified_attempt, Kind::attempt)
    ->Iterations(120)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(tickOnThirtyDays, raw_cleanup, Kind::rawCleanup)
    ->Iterations(60)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(tickOnThirtyDays, retention, Kind::retention)
    ->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);
