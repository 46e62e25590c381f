#include "Domain/FocusAnalysis/FocusAnalysisSteps.hpp"

#include <algorithm>
#include <limits>

namespace Domain::FocusAnalysisSteps {

namespace {

// Upper bounds, in seconds, of the first three visit bins; longer visits go to the fourth.
constexpr double binLimits[] = {900, 1800, 3600};

const std::vector<TimeRange> noSpans;

const std::vector<TimeRange>& spansOf(const SpanGroups& groups, const std::string& taskID) {
    auto found = groups.find(std::string_view(taskID));
    return found == groups.end() ? noSpans : found->second;
}

}  // namespace

SpanGroups group(const std::vector<Activity::Span>& spans) {
    SpanGroups groups;
    for (const auto& span : spans) groups[std::string_view(span.taskID)].push_back(span.range);
    return groups;
}

std::vector<TimeRange> cut(const std::vector<TimeRange>& ranges, const TimeRange& window) {
    std::vector<TimeRange> pieces;
    pieces.reserve(ranges.size());
    for (const TimeRange& range : ranges) {
        // TimeRange::intersection, inline.
        const Platform::Instant from = std::max(range.start, window.start);
        const Platform::Instant to = std::min(range.end, window.end);
        if (to > from) pieces.emplace_back(from, to);
    }
    return TimeRange::union_(pieces);
}

std::vector<FocusAnalysis::Allocation> allocate(const std::vector<Activity::Task>& tasks,
                                                const SpanGroups& foreground, const SpanGroups& playback,
                                                const TimeRange& window, const std::vector<TimeRange>& deepWork) {
    std::vector<FocusAnalysis::Allocation> rows;
    for (const auto& task : tasks) {
        auto foregroundTime = cut(spansOf(foreground, task.id), window);
        auto playbackTime = cut(spansOf(playback, task.id), window);
        if (foregroundTime.empty() && playbackTime.empty()) continue;
        rows.push_back({
            .task = task,
            .foregroundSeconds = FocusAnalysis::seconds(foregroundTime),
            .deepWorkSeconds = FocusAnalysis::seconds(FocusAnalysis::intersect(foregroundTime, deepWork)),
            .playbackSeconds = FocusAnalysis::seconds(playbackTime),
        });
    }
    std::stable_sort(rows.begin(), rows.end(), [](const FocusAnalysis::Allocation& a, const FocusAnalysis::Allocation& b) {
        if (a.foregroundSeconds != b.foregroundSeconds) return a.foregroundSeconds > b.foregroundSeconds;
        return Platform::Text::canonicalCompare(a.task.id, b.task.id) < 0;
    });
    return rows;
}

FocusAnalysis::Visits visits(const SpanGroups& foreground, const TimeRange& window) {
    FocusAnalysis::Visits result{{0, 0, 0, 0}};
    // Spans are cut at the analysis instant only: a stay that began before the day counts whole.
    const TimeRange untilNow(Platform::Instant(std::numeric_limits<double>::lowest()), window.end);
    for (const auto& [taskID, spans] : foreground) {
        for (const auto& stretch : cut(spans, untilNow)) {
            if (!stretch.intersection(window)) continue;
            double length = stretch.end - stretch.start;
            std::size_t bin = 0;
            while (bin < std::size(binLimits) && length > binLimits[bin]) ++bin;
            ++result.bins[bin];
        }
    }
    return result;
}

}  // namespace Domain::FocusAnalysisSteps
