#include "Domain/TimeRange.hpp"

#include "Platform/Foundation/Json.hpp"

#include <algorithm>

namespace Domain {

std::optional<TimeRange> TimeRange::intersection(const TimeRange& other) const {
    Platform::Instant from = std::max(start, other.start);
    Platform::Instant to = std::min(end, other.end);
    if (to > from) return TimeRange(from, to);
    return std::nullopt;
}

std::vector<TimeRange> TimeRange::union_(const std::vector<TimeRange>& ranges) {
    std::vector<TimeRange> kept;
    kept.reserve(ranges.size());
    for (const TimeRange& range : ranges) {
        if (range.end > range.start) kept.push_back(range);
    }
    const auto byStart = [](const TimeRange& a, const TimeRange& b) { return a.start < b.start; };
    // Ranges mostly come in order already (spans of a day, pieces of a sweep): a check in one pass
    // spares them the sort, which would leave them as they are.
    if (!std::is_sorted(kept.begin(), kept.end(), byStart)) std::stable_sort(kept.begin(), kept.end(), byStart);

    // Merge in place: `kept[0, count)` is the result so far.
    std::size_t count = 0;
    for (const TimeRange& range : kept) {
        if (count > 0 && kept[count - 1].end >= range.start) {
            kept[count - 1].end = std::max(kept[count - 1].end, range.end);
        } else {
            kept[count++] = range;
        }
    }
    kept.resize(count);
    return kept;
}

nlohmann::json TimeRange::toJson() const {
    nlohmann::json json = Platform::Json::object();
    Platform::Json::set(json, "start", start);
    Platform::Json::set(json, "end", end);
    return json;
}

TimeRange TimeRange::fromJson(const nlohmann::json& json) {
    TimeRange range;
    range.start = Platform::Json::required<Platform::Instant>(json, "start");
    range.end = Platform::Json::required<Platform::Instant>(json, "end");
    return range;
}

}  // namespace Domain
