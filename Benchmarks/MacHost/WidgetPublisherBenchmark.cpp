// One widget publication over a store file that holds 30 recorded days: the first one after start
// (the eight-day listing read whole), then an unforced one 300 seconds later with nothing changed
// (the listing served from the preview). The share of a core is that of the unchanged publication
// repeated every 300 seconds. Targets: first at most 250 ms, unchanged at most 20 ms, and far under
// 0.1 % of a core.

#include "LocalStore/Store/RecordedDays.hpp"
#include "MacHost/Composition/WidgetPublisher.hpp"
#include "Platform/Foundation/Calendar.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <stdexcept>

namespace {

using namespace LocalStore::RecordedDays;

void publicationOnThirtyDays(benchmark::State& state) {
    const Day day = makeDay(20261213);
    const Platform::Calendar::ZoneSource previousZone =
        Platform::Calendar::setCurrentZoneSource([] { return std::string("UTC"); });
    for (auto _ : state) {
        Scratch scratch;
        const std::filesystem::path path = scratch.directory / "activity.sqlite";
        {
            Platform::ManualExecutor executor;
            auto store = openStore(path, executor);
            recordDay(*store, day, 0, nullptr);
        }
        copyDaysBack(path, 29);

        Platform::ManualExecutor executor;
        auto store = openStore(path, executor);
        const double dayLength = static_cast<double>(dayBatches) * spacing;
        auto clock = std::make_shared<Platform::VirtualClock>(
            Platform::VirtualClock::Parameters{.now = dayStart + dayLength});
        MacHost::WidgetPublisher::Inputs inputs;
        inputs.store = store;
        inputs.widgetDirectory = scratch.directory / "widgets";
        inputs.accessibilityGranted = true;
        inputs.snapshot.running = true;
        inputs.snapshot.focus.suspended = false;
        int writes = 0;
        MacHost::WidgetPublisher publisher({.main = executor.executor(),
                                            .clock = clock,
                                            .inputs = [&inputs] { return inputs; },
                                            .reloadTimelines = [&writes] { ++writes; },
                                            .changed = {},
                                            .make = {}});
        const auto timed = [&](bool force) {
            const Clock::time_point start = Clock::now();
            publisher.publishWidget(force);
            executor.drain();
            return seconds(Clock::now() - start) * 1000;
        };

        const double first = timed(true);
        clock->advance(300);
        const double unchanged = timed(false);
        if (writes != 1 || publisher.widgetFailure() || publisher.publication().attemptedAt != clock->now())
            throw std::runtime_error("the publications did not run as measured");

        state.counters["first_ms"] = first;
        state.counters["unchanged_ms"] = unchanged;
        state.counters["core_percent_at_300s"] = unchanged / (300 * 1000) * 100;
        state.SetIterationTime(first / 1000);
    }
    Platform::Calendar::setCurrentZoneSource(previousZone);
}

}  // namespace

BENCHMARK(publicationOnThirtyDays)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
