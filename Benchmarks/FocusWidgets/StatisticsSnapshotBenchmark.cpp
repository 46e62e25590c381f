#include "FocusWidgets/HeavySnapshot.hpp"
#include "FocusWidgets/StatisticsSnapshot.hpp"
#include "FocusWidgets/StatisticsSnapshotStore.hpp"
#include "FocusWidgets/WidgetTestSupport.hpp"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <variant>
#include <vector>

using namespace FocusWidgets;
using Platform::Instant;

namespace {

using Inputs = Testing::HeavySnapshotInputs;

void makeSnapshot(benchmark::State& state) {
    Platform::FixedCurrentTimeZone utc("UTC");
    Inputs inputs(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(inputs.make());
    state.SetComplexityN(state.range(0));
}

void writeHeavySnapshot(benchmark::State& state) {
    Platform::FixedCurrentTimeZone utc("UTC");
    Inputs inputs(20000);
    const StatisticsSnapshot snapshot = inputs.make();
    Testing::TemporaryDirectory directory;
    for (auto _ : state) StatisticsSnapshotStore::write(snapshot, directory.path());
    state.counters["fileBytes"] =
        static_cast<double>(std::filesystem::file_size(directory / std::string(StatisticsSnapshotStore::fileName)));
}

void loadHeavySnapshot(benchmark::State& state) {
    Platform::FixedCurrentTimeZone utc("UTC");
    Inputs inputs(20000);
    Testing::TemporaryDirectory directory;
    StatisticsSnapshotStore::write(inputs.make(), directory.path());
    for (auto _ : state) {
        auto loaded = StatisticsSnapshotStore::load(directory.path());
        if (!std::holds_alternative<StatisticsSnapshot>(loaded)) state.SkipWithError("the file did not load");
        benchmark::DoNotOptimize(loaded);
    }
}

}  // namespace

// A typical day (2,000 spans) up to the heavy day (20,000 spans, 500 tasks, 200 attempts).
BENCHMARK(makeSnapshot)->Arg(2000)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oNLogN);
BENCHMARK(writeHeavySnapshot)->Unit(benchmark::kMillisecond);
BENCHMARK(loadHeavySnapshot)->Unit(benchmark::kMillisecond);
