#pragma once

#include "Domain/FocusAnalysis/FocusAnalysis.hpp"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Domain::AnalysisTesting {

using Platform::Instant;

// Times of a day that starts at the reference instant (a whole minute since 1970).
inline Instant clock(int hours, int minutes = 0, double seconds = 0) {
    return Instant(hours * 3600.0 + minutes * 60.0 + seconds);
}
inline const TimeRange today{clock(0), clock(24)};

inline TimeRange range(Instant start, Instant end) { return TimeRange(start, end); }

inline Activity::Span span(std::string taskID, Instant start, Instant end) {
    return Activity::Span{.id = taskID + "@" + std::to_string(start.secondsSinceReference),
                          .taskID = taskID,
                          .range = TimeRange(start, end)};
}

inline Activity::Task task(std::string id, std::string title = "Title") {
    return Activity::Task{.id = id, .appID = "org.example.editor", .appName = "Editor", .identity = "identity " + id,
                          .title = std::move(title)};
}

inline FocusInput::Context material(std::string app, std::string title, std::optional<std::string> taskID,
                                    Instant at) {
    return FocusInput::Context({.frameID = 1, .at = at, .app = std::move(app), .title = std::move(title),
                                .taskID = std::move(taskID), .materialID = "material"});
}

inline constexpr Cognition demanding{Cognition::Demand::demanding, 0.9};

// An open attempt on a demanding anchor in "Editor".
inline Assessment attempt(std::string id, Instant startedAt, Cognition cognition = demanding) {
    return Assessment({.id = std::move(id),
                       .anchor = material("Editor", "draft.md", "task-" + std::string("anchor"), startedAt),
                       .cognition = cognition,
                       .startedAt = startedAt});
}

inline Evaluation proof(Assessment assessment, std::vector<TimeRange> coverage, Instant through,
                        bool complete = true, std::optional<Evaluation::Boundary> boundary = std::nullopt) {
    return Evaluation({.assessment = std::move(assessment),
                       .coverage = std::move(coverage),
                       .through = through,
                       .complete = complete,
                       .boundary = boundary});
}

inline FocusAnalysis::Source source(Instant asOf) {
    FocusAnalysis::Source source;
    source.day = today;
    source.asOf = asOf;
    return source;
}

}  // namespace Domain::AnalysisTesting
