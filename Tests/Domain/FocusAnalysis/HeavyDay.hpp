#pragma once

// The day-analysis benchmarks' generated day, shared by every benchmark that needs one.

#include "Domain/FocusAnalysis/FocusAnalysis.hpp"

#include <algorithm>
#include <random>
#include <string>

namespace Domain::AnalysisTesting {

// A heavy day: `spanCount` foreground spans of a few seconds to a few minutes across 24 hours,
// switching among `spanCount / 40` tasks, a tenth as many playback spans, and `spanCount / 100`
// attempts with proofs of a few coverage ranges each (a third of them qualified, some still open).
inline FocusAnalysis::Source heavyDay(std::size_t spanCount) {
    std::mt19937 random(42);
    const std::size_t taskCount = std::max<std::size_t>(1, spanCount / 40);
    const std::size_t proofCount = std::max<std::size_t>(1, spanCount / 100);
    const double daySeconds = 86400;

    FocusAnalysis::Source source;
    source.day = TimeRange(Platform::Instant(0), Platform::Instant(daySeconds));
    source.asOf = Platform::Instant(daySeconds * 0.9);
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
            Activity::Span{.id = std::to_string(i), .taskID = taskID, .range = TimeRange(Platform::Instant(start), Platform::Instant(start + length))});
        if (i % 10 == 0)
            source.playback.push_back(Activity::Span{.id = "p" + std::to_string(i), .taskID = taskID,
                                                     .range = TimeRange(Platform::Instant(start), Platform::Instant(start + 4 * step))});
    }
    const double attemptSpacing = daySeconds / static_cast<double>(proofCount);
    for (std::size_t i = 0; i < proofCount; ++i) {
        double start = static_cast<double>(i) * attemptSpacing;
        Assessment assessment({.id = "attempt-" + std::to_string(i),
                               .anchor = FocusInput::Context({.at = Platform::Instant(start), .app = "Editor", .title = "draft",
                                                              .taskID = "task-" + std::to_string(i % taskCount),
                                                              .materialID = "m" + std::to_string(i)}),
                               .cognition = {Cognition::Demand::demanding, 0.9},
                               .startedAt = Platform::Instant(start)});
        if (i % 3 == 0) assessment.qualifiedAt = Platform::Instant(start + 1800);
        if (i % 5 != 0) assessment.closedAt = Platform::Instant(start + attemptSpacing * 0.8);
        std::vector<TimeRange> coverage;
        for (int piece = 0; piece < 4; ++piece) {
            double from = start + attemptSpacing * 0.2 * piece;
            coverage.emplace_back(Platform::Instant(from), Platform::Instant(from + attemptSpacing * 0.19));
        }
        source.proofs.push_back(Evaluation({.assessment = std::move(assessment),
                                            .coverage = std::move(coverage),
                                            .through = Platform::Instant(start + attemptSpacing * 0.8),
                                            .complete = i % 2 == 0}));
        if (i % 7 == 0) source.endings.emplace("attempt-" + std::to_string(i), FocusEnding::away(Platform::Instant(start)));
    }
    return source;
}

}  // namespace Domain::AnalysisTesting
