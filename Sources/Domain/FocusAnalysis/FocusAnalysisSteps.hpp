#pragma once

// The steps of FocusAnalysis::project, shared by the files that implement them.

#include "Domain/FocusAnalysis/FocusAnalysis.hpp"

#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Domain::FocusAnalysisSteps {

// The spans' ranges grouped by task id (canonically equal ids share a group), each group in source
// order. The ranges are copied side by side: a day's spans are read once here, in order, and each
// group is then read from memory of its own.
using SpanGroups = std::unordered_map<std::string_view, std::vector<TimeRange>, Platform::Text::CanonicalHash,
                                      Platform::Text::CanonicalEqual>;

SpanGroups group(const std::vector<Activity::Span>& spans);

// The union of `ranges` cut to `window`.
std::vector<TimeRange> cut(const std::vector<TimeRange>& ranges, const TimeRange& window);

// Rows for the tasks with foreground or playback time in `window`, largest foreground time first.
std::vector<FocusAnalysis::Allocation> allocate(const std::vector<Activity::Task>& tasks,
                                                const SpanGroups& foreground, const SpanGroups& playback,
                                                const TimeRange& window, const std::vector<TimeRange>& deepWork);

// Foreground stays by length, for stays that reach into `window` (which ends at the analysis instant).
FocusAnalysis::Visits visits(const SpanGroups& foreground, const TimeRange& window);

// A proof paired with its clipped form.
struct Pair {
    const Evaluation* proof;
    Evaluation clipped;
};

struct AttemptsAndReasons {
    std::vector<FocusAnalysis::Attempt> attempts;
    FocusAnalysis::Reasons reasons;
};

AttemptsAndReasons attempts(const std::vector<Pair>& pairs, const FocusAnalysis::Source::Endings& endings,
                            const TimeRange& day, Platform::Instant asOf,
                            const std::vector<TimeRange>& foreground, bool healthy);

}  // namespace Domain::FocusAnalysisSteps
