#pragma once

#include "Domain/Focus/Assessment.hpp"
#include "Domain/Focus/Evaluation.hpp"
#include "Domain/Focus/FocusInput.hpp"
#include "Domain/TimeRange.hpp"

#include <optional>
#include <string>
#include <vector>

namespace Domain::Testing {

inline Platform::Instant at(double seconds) { return Platform::Instant(seconds); }

// A context with the given material and task, captured at `seconds`.
inline FocusInput::Context context(std::string materialID, std::optional<std::string> taskID = std::nullopt,
                                   double seconds = 1000) {
    return FocusInput::Context({
        .frameID = 7,
        .at = at(seconds),
        .app = "Editor",
        .title = "main.cpp",
        .excerpt = "int main() {}",
        .interactions = {"typed"},
        .taskID = std::move(taskID),
        .revision = 1,
        .materialID = std::move(materialID),
    });
}

inline Assessment assessment(Cognition cognition = {Cognition::Demand::demanding, 0.9}, std::string id = "A",
                             double startedAt = 0) {
    return Assessment({
        .id = std::move(id),
        .anchor = context("anchor-material", "task-anchor", startedAt),
        .cognition = cognition,
        .startedAt = at(startedAt),
    });
}

// Ranges given as (start, end) pairs of seconds.
inline std::vector<TimeRange> ranges(std::initializer_list<std::pair<double, double>> pairs) {
    std::vector<TimeRange> result;
    for (auto [start, end] : pairs) result.emplace_back(at(start), at(end));
    return result;
}

inline Evaluation evaluation(Assessment assessment, std::vector<TimeRange> coverage, bool complete = true,
                             double through = 100000) {
    return Evaluation({
        .assessment = std::move(assessment),
        .coverage = std::move(coverage),
        .through = at(through),
        .complete = complete,
    });
}

}  // namespace Domain::Testing
