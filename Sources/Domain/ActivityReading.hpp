#pragma once

#include "Domain/Activity.hpp"
#include "Domain/TimeRange.hpp"
#include "Platform/Concurrency/Awaitable.hpp"
#include "Platform/Foundation/Instant.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Domain {

// Which tasks to read. Values are kept as given; readers clamp them (see ActivityReading).
struct TaskQuery {
    // Only tasks of this application.
    std::optional<std::string> appID{};
    // Only tasks whose title contains this text, compared without regard to case under the user's locale.
    std::optional<std::string> text{};
    std::int64_t limit = 0;
    std::int64_t offset = 0;

    static constexpr std::int64_t maximumLimit = 1000;
    // The limit as readers apply it: a negative limit counts as 0, and never more than maximumLimit.
    std::int64_t effectiveLimit() const;
    // The offset as readers apply it: a negative offset counts as 0.
    std::int64_t effectiveOffset() const { return offset < 0 ? 0 : offset; }
};

// Which intervals to read. Values are kept as given; readers clamp them (see ActivityReading).
struct IntervalQuery {
    // Only intervals that overlap this range by a positive amount (touching is not enough).
    std::optional<TimeRange> range{};
    // Only intervals of this task.
    std::optional<std::string> taskID{};
    std::int64_t limit = 0;
    std::int64_t offset = 0;

    static constexpr std::int64_t maximumLimit = 10000;
    // The limit as readers apply it: a negative limit counts as 0, and never more than maximumLimit.
    std::int64_t effectiveLimit() const;
    // The offset as readers apply it: a negative offset counts as 0.
    std::int64_t effectiveOffset() const { return offset < 0 ? 0 : offset; }
};

// Reads the projected activity. Every operation may fail with the implementation's error.
//
// `tasks` answers tasks in ascending order of id, filtered by the query, skipping `offset` matches
// and answering at most `limit` (both clamped as the query's effective values). `intervals` does the
// same for intervals.
class ActivityReading {
public:
    virtual ~ActivityReading() = default;

    virtual Platform::Awaitable<std::vector<Activity::Task>> tasks(TaskQuery query) = 0;
    virtual Platform::Awaitable<std::vector<Activity::Interval>> intervals(IntervalQuery query) = 0;

    // The intervals of `query` as spans cut at `at`: each interval's range is cut to end no later
    // than `at`, and intervals left without length are dropped. The query's range is not applied
    // again. A failure of `intervals` is the failure of this operation.
    virtual Platform::Awaitable<std::vector<Activity::Span>> spans(IntervalQuery query, Platform::Instant at);

    // The spans of `intervals` cut at `at`, as `spans` answers them.
    static std::vector<Activity::Span> spansCut(const std::vector<Activity::Interval>& intervals,
                                                Platform::Instant at);
};

}  // namespace Domain
