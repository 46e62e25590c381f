#include "Domain/ActivityReading.hpp"

#include <gtest/gtest.h>

#include <asio/co_spawn.hpp>
#include <asio/io_context.hpp>

#include <stdexcept>

using namespace Domain;
using Platform::Instant;

namespace {
namespace activityReadingTests {

Instant at(double hours) { return Instant(hours * 3600); }

Activity::Interval interval(std::string id, double from, double to) {
    return Activity::Interval{.id = id, .taskID = "t", .range = TimeRange(at(from), at(to)), .evidence = {}};
}

// Answers a fixed list of intervals, or fails when `failure` is set.
class FakeReading final : public ActivityReading {
public:
    std::vector<Activity::Interval> stored;
    bool failure = false;
    std::optional<IntervalQuery> lastQuery;

    asio::awaitable<std::vector<Activity::Task>> tasks(TaskQuery) override { co_return std::vector<Activity::Task>{}; }

    asio::awaitable<std::vector<Activity::Interval>> intervals(IntervalQuery query) override {
        lastQuery = query;
        if (failure) throw std::runtime_error("store unavailable");
        co_return stored;
    }
};

// Runs `operation` to completion on a fresh context; rethrows its failure.
template <typename T>
T run(asio::awaitable<T> operation) {
    asio::io_context context;
    std::optional<T> result;
    std::exception_ptr failure;
    asio::co_spawn(context, std::move(operation), [&](std::exception_ptr error, T value) {
        failure = error;
        if (!error) result = std::move(value);
    });
    context.run();
    if (failure) std::rethrow_exception(failure);
    return std::move(*result);
}

TEST(ActivityReading, DefaultSpansCutIntervalsAtTheInstant) {
    FakeReading reading;
    reading.stored = {interval("a", 9, 10), interval("b", 10, 11), interval("c", 10.75, 11), interval("d", 10, 10)};
    reading.stored[1].playback = true;
    reading.stored[0].estimated = true;

    IntervalQuery query{.range = TimeRange(at(0), at(24)), .taskID = "t", .limit = 7, .offset = 2};
    std::vector<Activity::Span> spans = run(reading.spans(query, at(10.5)));

    ASSERT_TRUE(reading.lastQuery.has_value());
    EXPECT_EQ(reading.lastQuery->range, query.range);
    EXPECT_EQ(reading.lastQuery->taskID, query.taskID);
    EXPECT_EQ(reading.lastQuery->limit, 7);
    EXPECT_EQ(reading.lastQuery->offset, 2);
    EXPECT_EQ(spans, (std::vector<Activity::Span>{
                         {.id = "a", .taskID = "t", .range = TimeRange(at(9), at(10)), .estimated = true, .playback = false},
                         {.id = "b", .taskID = "t", .range = TimeRange(at(10), at(10.5)), .estimated = false, .playback = true},
                     }));
    // An instant before every start leaves nothing.
    EXPECT_TRUE(run(reading.spans(query, at(8))).empty());
}

TEST(ActivityReading, DefaultSpansFailWithTheIntervalsFailure) {
    FakeReading reading;
    reading.stored = {interval("a", 9, 10)};
    reading.failure = true;
    EXPECT_THROW(run(reading.spans(IntervalQuery{.limit = 10}, at(12))), std::runtime_error);
}

TEST(ActivityReading, QueriesKeepValuesAndClampWhenApplied) {
    const struct {
        std::int64_t limit, offset, taskLimit, intervalLimit, offsetApplied;
    } cases[] = {
        {5000, -3, 1000, 5000, 0},
        {50000, 4, 1000, 10000, 4},
        {-1, 0, 0, 0, 0},
        {20, 7, 20, 20, 7},
    };
    for (const auto& c : cases) {
        TaskQuery tasks{.limit = c.limit, .offset = c.offset};
        IntervalQuery intervals{.limit = c.limit, .offset = c.offset};
        EXPECT_EQ(tasks.limit, c.limit);
        EXPECT_EQ(tasks.offset, c.offset);
        EXPECT_EQ(tasks.effectiveLimit(), c.taskLimit);
        EXPECT_EQ(intervals.effectiveLimit(), c.intervalLimit);
        EXPECT_EQ(tasks.effectiveOffset(), c.offsetApplied);
        EXPECT_EQ(intervals.effectiveOffset(), c.offsetApplied);
    }
}

}  // namespace activityReadingTests
}  // namespace
