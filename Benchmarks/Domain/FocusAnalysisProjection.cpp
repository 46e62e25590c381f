#include "Domain/FocusAnalysis/FocusAnalysis.hpp"

#include <benchmark/benchmark.h>

#include <random>
#include <string>

using namespace Domain;
using Platform::Instant;

namespace {

// A heavy day: `spanCount` foreground spans of a few seconds to a few minutes across 24 hours,
// switching among `spanCount / 40` tasks, a tenth as many playback spans, and `spanCount / 100`
// attempts with proofs of a few coverage ranges each (a third of them qualified, some still open).
FocusAnalysis::Source heavyDay(std::size_t spanCount) {
    std::mt19937 random(42);
    const std::size_t taskCount = std::max<std::size_t>(1, spanCount / 40);
    const std::size_t proofCount = std::max<std::size_t>(1, spanCount / 100);
    const double daySeconds = 86400;

    FocusAnalysis::Source source;
    source.day = TimeRange(Instant(0), Instant(daySeconds));
    source.asOf = Instant(daySeconds * 0.9);
    for (std::size_t i = 0; i < taskCount; ++i) {
        std::string id = "task-" + std::to_string(i);
        source.tasks.push_back(Activity::Task{.id = id, .appID = "org.example.app", .appName = "App",
                                              .identity = "identity " + id, .title = "Document " + id});
    }
    const double step = daySeconds / static_cast<double>(spanCount);
    for (std::size_t i = 0; i < spanCount; ++i) {
        double start = static_cast<double>(i) * step;
        double length = step * (0.5 + static_cast<double>(random() % 100) / 100.0);
        std::string taskID = "task-" + std::to_string(random() % taskCount);
        source.foreground.push_back(
            Activity::Span{.id = std::to_string(i), .taskID = taskID, .range = TimeRange(Instant(start), Instant(start + length))});
        if (i % 10 == 0)
            source.playback.push_back(Activity::Span{.id = "p" + std::to_string(i), .taskID = taskID,
                                                     .range = TimeRange(Instant(start), Instant(start + 4 * step))});
    }
    const double attemptSpacing = daySeconds / static_cast<double>(proofCount);
    for (std::size_t i = 0; i < proofCount; ++i) {
        double start = static_cast<double>(i) * attemptSpacing;
        Assessment assessment({.id = "attempt-" + std::to_string(i),
                               .anchor = FocusInput::Context({.at = Instant(start), .app = "Editor", .title = "draft",
                                                              .taskID = "task-" + std::to_string(i % taskCount),
                                                              .materialID = "m" + std::to_string(i)}),
                               .cognition = {Cognition::Demand::demanding, 0.9},
                               .startedAt = Instant(start)});
        if (i % 3 == 0) assessment.qualifiedAt = Instant(start + 1800);
        if (i % 5 != 0) assessment.closedAt = Instant(start + attemptSpacing * 0.8);
        std::vector<TimeRange> coverage;
        for (int piece = 0; piece < 4; ++piece) {
            double from = start + attemptSpacing * 0.2 * piece;
            coverage.emplace_back(Instant(from), Instant(from + attemptSpacing * 0.19));
        }
        source.proofs.push_back(Evaluation({.assessment = std::move(assessment),
                                            .coverage = std::move(coverage),
                                            .through = Instant(start + attemptSpacing * 0.8),
                                            .complete = i % 2 == 0}));
        if (i % 7 == 0) source.endings.emplace("attempt-" + std::to_string(i), FocusEnding::away(Instant(start)));
    }
    return source;
}

void projectHeavyDay(benchmark::State& state) {
    const auto source = heavyDay(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(FocusAnalysis::project(source, std::nullopt, true));
    state.SetComplexityN(state.range(0));
}

}  // namespace

// Up to 20,000 foreground spans with 500 tasks and 200 evaluations.
BENCHMARK(projectHeavyDay)->RangeMultiplier(2)->Range(2500, 20000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oNLogN);
