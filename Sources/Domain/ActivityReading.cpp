#include "Domain/ActivityReading.hpp"

#include <algorithm>

namespace Domain {

std::int64_t TaskQuery::effectiveLimit() const { return std::clamp<std::int64_t>(limit, 0, maximumLimit); }

std::int64_t IntervalQuery::effectiveLimit() const { return std::clamp<std::int64_t>(limit, 0, maximumLimit); }

Platform::Awaitable<std::vector<Activity::Span>> ActivityReading::spans(IntervalQuery query, Platform::Instant at) {
    std::vector<Activity::Interval> found = co_await intervals(std::move(query));
    co_return spansCut(found, at);
}

std::vector<Activity::Span> ActivityReading::spansCut(const std::vector<Activity::Interval>& intervals,
                                                      Platform::Instant at) {
    std::vector<Activity::Span> result;
    result.reserve(intervals.size());
    for (const Activity::Interval& interval : intervals) {
        std::optional<TimeRange> cut = interval.range.intersection(TimeRange(interval.range.start, at));
        if (!cut) continue;
        Activity::Span span = Activity::Span::from(interval);
        span.range = *cut;
        result.push_back(std::move(span));
    }
    return result;
}

}  // namespace Domain
