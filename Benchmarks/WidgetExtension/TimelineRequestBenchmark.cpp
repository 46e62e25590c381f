// One timeline request of the widget host over the heavy day's snapshot file: the file read and
// decoded, the language applied, the entries built.

#include "FocusWidgets/HeavySnapshot.hpp"
#include "FocusWidgets/StatisticsSnapshotStore.hpp"
#include "FocusWidgets/WidgetTestSupport.hpp"
#include "WidgetExtension/Provider.hpp"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

namespace {

using FocusWidgets::Testing::HeavySnapshotInputs;
using FocusWidgets::Testing::TemporaryDirectory;
using WidgetExtension::Provider;

void timelineRequest(benchmark::State& state) {
    HeavySnapshotInputs inputs(20000);
    TemporaryDirectory directory;
    const FocusWidgets::StatisticsSnapshot snapshot = [&] {
        Platform::FixedCurrentTimeZone utc("UTC");
        return inputs.make();
    }();
    FocusWidgets::StatisticsSnapshotStore::write(snapshot, directory.path());
    const Platform::Calendar utc("UTC");
    const Provider provider(Provider::Environment{
        .now = [&] { return snapshot.updatedAt; },
        .calendar = [&] { return utc; },
        .directory = [&]() -> std::optional<std::filesystem::path> { return directory.path(); },
    });
    std::size_t entries = 0;
    for (auto _ : state) {
        const WidgetExtension::Timeline timeline = provider.timeline();
        if (!timeline.entries.front().charts) state.SkipWithError("the file did not load");
        entries = timeline.entries.size();
        benchmark::DoNotOptimize(timeline);
    }
    state.counters["entries"] = static_cast<double>(entries);
    state.counters["fileBytes"] = static_cast<double>(
        std::filesystem::file_size(directory / std::string(FocusWidgets::StatisticsSnapshotStore::fileName)));
}

}  // namespace

// The heavy day: 20,000 spans, 500 tasks, 200 attempts. Target: at most 25 ms.
BENCHMARK(timelineRequest)->Unit(benchmark::kMillisecond);
