#pragma once

#include "Platform/Foundation/Instant.hpp"
#include "Platform/Foundation/JsonFwd.hpp"

#include <optional>
#include <vector>

namespace Domain {

// A stretch of time from `start` to `end`.
//
// The constructor never builds an inverted range: an end before the start becomes the start. Fields
// may be assigned freely afterwards, and decoding keeps stored values as they are, so every operation
// below also accepts a range whose end lies before its start.
struct TimeRange {
    Platform::Instant start{};
    Platform::Instant end{};

    TimeRange() = default;
    TimeRange(Platform::Instant start, Platform::Instant end) : start(start), end(end < start ? start : end) {}

    // End minus start; negative only for a range whose fields were set or decoded out of order.
    double seconds() const { return end - start; }

    // The overlap with `other`, absent unless it has positive length: ranges that only touch, empty
    // ranges and inverted ranges never intersect anything.
    std::optional<TimeRange> intersection(const TimeRange& other) const;

    // The time covered by `ranges`: ascending, disjoint ranges of positive length with a positive gap
    // between neighbours. Ranges without positive length are dropped; overlapping and touching
    // ranges merge. (Named with a trailing underscore because `union` is a keyword.)
    static std::vector<TimeRange> union_(const std::vector<TimeRange>& ranges);

    // {"start": ..., "end": ...}; decoding keeps both values as stored, even when inverted.
    nlohmann::json toJson() const;
    static TimeRange fromJson(const nlohmann::json& json);

    bool operator==(const TimeRange&) const = default;
};

}  // namespace Domain
