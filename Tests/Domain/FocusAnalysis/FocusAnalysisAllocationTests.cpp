#include "AnalysisFixtures.hpp"

#include <gtest/gtest.h>

using namespace Domain;
using namespace Domain::AnalysisTesting;

namespace {

std::vector<std::int64_t> bins(std::vector<Activity::Span> foreground, Instant asOf = clock(12)) {
    auto day = source(asOf);
    day.foreground = std::move(foreground);
    return FocusAnalysis::project(day, std::nullopt, true).visits.bins;
}

std::vector<std::string> order(const FocusAnalysis::Result& result) {
    std::vector<std::string> ids;
    for (const auto& row : result.allocation) ids.push_back(row.id());
    return ids;
}

}  // namespace

TEST(AnalysisVisits, CountsUnbrokenStaysByLength) {
    using Bins = std::vector<std::int64_t>;
    struct Case {
        const char* name;
        std::vector<Activity::Span> spans;
        Instant asOf;
        Bins expected;
    };
    const Case cases[] = {
        {"no spans", {}, clock(12), {0, 0, 0, 0}},
        {"touching spans join", {span("a", clock(10), clock(10, 10)), span("a", clock(10, 10), clock(10, 30))},
         clock(12), {0, 1, 0, 0}},
        {"a gap splits", {span("a", clock(10), clock(10, 10)), span("a", clock(10, 11), clock(10, 50))}, clock(12),
         {1, 0, 1, 0}},
        {"900 s", {span("a", clock(10), clock(10, 15))}, clock(12), {1, 0, 0, 0}},
        {"900.5 s", {span("a", clock(10), clock(10, 15, 0.5))}, clock(12), {0, 1, 0, 0}},
        {"3600 s", {span("a", clock(10), clock(11))}, clock(12), {0, 0, 1, 0}},
        {"3601 s", {span("a", clock(10), clock(11, 0, 1))}, clock(12), {0, 0, 0, 1}},
        {"cut at the analysis instant", {span("a", clock(10), clock(11))}, clock(10, 10), {1, 0, 0, 0}},
        {"across midnight counts whole", {span("a", clock(-1, 40), clock(0, 10))}, clock(12), {0, 1, 0, 0}},
        {"ending at midnight is no visit", {span("a", clock(-1), clock(0))}, clock(12), {0, 0, 0, 0}},
        {"alternating tasks", {span("a", clock(10), clock(10, 10)), span("b", clock(10, 10), clock(10, 20)),
                               span("a", clock(10, 20), clock(10, 30))},
         clock(12), {3, 0, 0, 0}},
        {"two tasks at once", {span("a", clock(10), clock(10, 20)), span("b", clock(10), clock(10, 20))}, clock(12),
         {0, 2, 0, 0}},
        {"after the analysis instant", {span("a", clock(13), clock(14))}, clock(12), {0, 0, 0, 0}},
        {"canonically equal ids are one task",
         {span("caf\u00E9", clock(10), clock(10, 10)), span("cafe\u0301", clock(10, 10), clock(10, 30))}, clock(12),
         {0, 1, 0, 0}},
        {"an id whose canonical form is plain ASCII is that id",
         {span("\u212A", clock(10), clock(10, 10)), span("K", clock(10, 10), clock(10, 30))}, clock(12), {0, 1, 0, 0}},
        {"long ids differing only at the end are two tasks",
         {span("abcdefgh-1", clock(10), clock(10, 10)), span("abcdefgh-2", clock(10, 10), clock(10, 30))},
         clock(12), {1, 1, 0, 0}},
        {"ids differing only in length are two tasks",
         {span("abcdefgh", clock(10), clock(10, 10)),
          span(std::string("abcdefgh\0", 9), clock(10, 10), clock(10, 30))},
         clock(12), {1, 1, 0, 0}},
    };
    for (const auto& c : cases) EXPECT_EQ(bins(c.spans, c.asOf), c.expected) << c.name;
}

TEST(AnalysisAllocation, GivesEachTaskItsTimeLargestFirst) {
    auto day = source(clock(12));
    day.tasks = {task("b"), task("a"), task("a2"), task("late"), task("film"), task("idle")};
    day.foreground = {span("b", clock(8), clock(8, 10)),      span("a", clock(9), clock(9, 20)),
                      span("a2", clock(10), clock(10, 10)),   span("late", clock(13), clock(14)),
                      span("unknown", clock(11), clock(11, 30))};
    day.playback = {span("film", clock(10, 30), clock(10, 40)), span("a", clock(9), clock(9, 5))};
    auto result = FocusAnalysis::project(day, std::nullopt, true);

    // Equal foreground times fall back to id order; a task with no time in the window gets no row,
    // and a span of an unknown task counts only in the time line.
    EXPECT_EQ(order(result), (std::vector<std::string>{"a", "a2", "b", "film"}));
    EXPECT_EQ(result.allocation[0], (FocusAnalysis::Allocation{task("a"), 1200, 0, 300}));
    EXPECT_EQ(result.allocation[3], (FocusAnalysis::Allocation{task("film"), 0, 0, 600}));
    EXPECT_EQ(result.timeline.foregroundSeconds(), 600 + 1200 + 600 + 1800);
    // The unknown task's stay is still a visit.
    EXPECT_EQ(result.visits.bins, (std::vector<std::int64_t>{2, 2, 0, 0}));
}

TEST(AnalysisAllocation, FindsEveryTaskAmongMany) {
    // Many tasks, each with spans scattered over the morning, and one id written in two canonically
    // equal forms.
    auto day = source(clock(12));
    constexpr int count = 100;
    for (int i = 0; i < count; ++i) {
        const std::string id = "task-" + std::to_string(i);
        day.tasks.push_back(task(id));
        day.foreground.push_back(span(id, clock(0, i), clock(0, i, 30)));
        day.foreground.push_back(span(id, clock(3, i), clock(3, i, 20)));
    }
    day.tasks.push_back(task("caf\u00E9"));
    day.foreground.push_back(span("cafe\u0301", clock(9), clock(9, 10)));
    day.foreground.push_back(span("caf\u00E9", clock(9, 20), clock(9, 30)));
    auto result = FocusAnalysis::project(day, std::nullopt, true);
    ASSERT_EQ(result.allocation.size(), static_cast<std::size_t>(count + 1));
    EXPECT_EQ(result.allocation[0], (FocusAnalysis::Allocation{task("caf\u00E9"), 1200, 0, 0}));
    for (std::size_t i = 1; i < result.allocation.size(); ++i)
        EXPECT_EQ(result.allocation[i].foregroundSeconds, 50) << result.allocation[i].id();
}

TEST(AnalysisAllocation, SplitsDeepWorkPerTaskAndRepeatsDuplicates) {
    auto day = source(clock(12));
    day.tasks = {task("a"), task("b"), task("a")};
    day.foreground = {span("a", clock(9), clock(10)), span("b", clock(10), clock(10, 30)),
                      span("a", clock(10, 30), clock(11))};
    auto qualified = attempt("A", clock(9));
    qualified.qualifiedAt = clock(9, 30);
    qualified.closedAt = clock(10, 45);
    day.proofs = {proof(qualified, {range(clock(9, 30), clock(10, 45))}, clock(10, 45))};
    auto result = FocusAnalysis::project(day, std::nullopt, true);

    ASSERT_EQ(result.allocation.size(), 3u);
    EXPECT_EQ(result.allocation[0], (FocusAnalysis::Allocation{task("a"), 5400, 2700, 0}));
    EXPECT_EQ(result.allocation[1], result.allocation[0]);
    EXPECT_EQ(result.allocation[2], (FocusAnalysis::Allocation{task("b"), 1800, 1800, 0}));
    EXPECT_EQ(result.timeline.deepWorkSeconds(), 4500);
}
