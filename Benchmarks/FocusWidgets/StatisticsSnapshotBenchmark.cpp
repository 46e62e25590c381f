#include "Domain/FocusAnalysis/HeavyDay.hpp"
#include "FocusWidgets/StatisticsSnapshot.hpp"
#include "FocusWidgets/StatisticsSnapshotStore.hpp"
#include "FocusWidgets/WidgetTestSupport.hpp"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <variant>
#include <vector>

using namespace FocusWidgets;
using Domain::AnalysisTesting::heavyDay;
using Platform::Instant;

namespace {

// The generated day (UTC, the reference day) as the store serves it, with eight such days of
// spans for the glass and one piece of deep work per attempt of each day.
struct Inputs {
    Testing::MemoryAnalysisReading reader;
    std::vector<Domain::Activity::Span> spans;
    std::vector<Domain::DeepWork> works;
    Instant at;

    explicit Inputs(std::size_t spansPerDay) {
        reader.stored = heavyDay(spansPerDay);
        reader.version = reader.stored.version;
        at = reader.stored.asOf;
        for (int day = -7; day <= 0; ++day) {
            const double shift = day * 86400.0;
            for (const Domain::Activity::Span& span : reader.stored.foreground) {
                Domain::Activity::Span moved = span;
                moved.id = std::to_string(day) + "/" + span.id;
                moved.range = {span.range.start + shift, span.range.end + shift};
                spans.push_back(std::move(moved));
            }
            for (const Domain::Evaluation& proof : reader.stored.proofs) {
                if (proof.coverage().empty()) continue;
                const Domain::TimeRange& first = proof.coverage().front();
                works.push_back(Domain::DeepWork({.id = std::to_string(day) + "/" + proof.assessment().id,
                                                  .range = {first.start + shift, first.end + shift}}));
            }
        }
    }

    StatisticsSnapshot make() {
        auto making = StatisticsSnapshot::make({.reader = reader,
                                                .works = works,
                                                .spans = spans,
                                                .at = at,
                                                .language = Localization::Language::english,
                                                .calendar = Platform::Calendar("UTC"),
                                                .healthy = true,
                                                .running = true});
        return Testing::settled(std::move(making)).get();
    }
};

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
