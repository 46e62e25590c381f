#include "AnalysisFixtures.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

using namespace Domain;
using namespace Domain::AnalysisTesting;
using Boundary = Evaluation::Boundary;

TEST(AnalysisFrame, HoldsTheAnalysisInstantWithinTheDay) {
    auto day = source(clock(10));
    day.foreground = {span("a", clock(9), clock(11))};
    day.tasks = {task("a")};
    auto qualified = attempt("A", clock(9));
    qualified.qualifiedAt = clock(9, 30);
    day.proofs = {proof(qualified, {range(clock(9), clock(11))}, clock(11))};

    auto asOfSource = FocusAnalysis::project(day, std::nullopt, true);
    EXPECT_EQ(asOfSource.asOf, clock(10));
    // A span from 09:00 to 11:00 seen at 10:00 counts up to 10:00.
    EXPECT_EQ(asOfSource.timeline.foreground, (std::vector{range(clock(9), clock(10))}));

    auto before = FocusAnalysis::project(day, clock(-1), true);
    EXPECT_EQ(before.asOf, clock(0));
    EXPECT_TRUE(before.timeline.foreground.empty());
    EXPECT_TRUE(before.timeline.deepWork.empty());
    EXPECT_TRUE(before.allocation.empty());
    EXPECT_EQ(before.visits.total(), 0);
    EXPECT_EQ(before.reasons.confirmedSeconds, 0);

    auto after = FocusAnalysis::project(day, clock(30), true);
    EXPECT_EQ(after.asOf, clock(24));
    EXPECT_EQ(after.timeline.foreground, (std::vector{range(clock(9), clock(11))}));

    // A day without length still yields a result.
    auto empty = day;
    empty.day = TimeRange(clock(5), clock(5));
    auto none = FocusAnalysis::project(empty, clock(10), true);
    EXPECT_EQ(none.asOf, clock(5));
    EXPECT_TRUE(none.timeline.foreground.empty());
}

TEST(AnalysisFrame, ForegroundIsTheUnionOfSpansCutToTheDay) {
    auto day = source(clock(12));
    day.foreground = {span("a", clock(-1, 20), clock(0, 30)),  // from the previous evening
                      span("a", clock(10), clock(10, 30)), span("b", clock(10, 30), clock(11)),
                      span("c", clock(11, 30), clock(11, 0))};  // inverted by assignment below
    day.foreground[3].range.end = clock(11, 0);
    auto result = FocusAnalysis::project(day, std::nullopt, true);
    EXPECT_EQ(result.timeline.foreground,
              (std::vector{range(clock(0), clock(0, 30)), range(clock(10), clock(11))}));
}

TEST(AnalysisFrame, TheSpansOrderChangesNothing) {
    // Spans usually come by start; out of order, within one task or across tasks, they give the
    // same time line, rows and visits.
    auto day = source(clock(12));
    day.tasks = {task("a"), task("b")};
    const std::vector<Activity::Span> inOrder{
        span("a", clock(-1), clock(0, 10)), span("a", clock(8), clock(8, 30)), span("b", clock(8, 20), clock(9)),
        span("a", clock(8, 30), clock(8, 45)), span("b", clock(9), clock(9, 30)), span("a", clock(10), clock(13))};
    day.foreground = inOrder;
    const auto expected = FocusAnalysis::project(day, std::nullopt, true);
    EXPECT_EQ(expected.timeline.foreground, (std::vector{range(clock(0), clock(0, 10)), range(clock(8), clock(9, 30)),
                                                         range(clock(10), clock(12))}));
    ASSERT_EQ(expected.allocation.size(), 2u);
    EXPECT_EQ(expected.allocation[0].foregroundSeconds, 10 * 60 + 45 * 60 + 2 * 3600);
    EXPECT_EQ(expected.allocation[1].foregroundSeconds, 70 * 60);
    EXPECT_EQ(expected.visits.bins, (std::vector<std::int64_t>{0, 0, 1, 3}));

    const std::vector<std::vector<std::size_t>> orders{{5, 4, 3, 2, 1, 0}, {1, 0, 2, 3, 4, 5}, {0, 3, 2, 1, 4, 5},
                                                       {0, 1, 2, 5, 4, 3}};
    for (const auto& order : orders) {
        day.foreground.clear();
        for (std::size_t index : order) day.foreground.push_back(inOrder[index]);
        const auto result = FocusAnalysis::project(day, std::nullopt, true);
        EXPECT_EQ(result.timeline, expected.timeline);
        EXPECT_EQ(result.allocation, expected.allocation);
        EXPECT_EQ(result.visits, expected.visits);
        EXPECT_EQ(result.nextChange, expected.nextChange);
    }
}

TEST(AnalysisFrame, GeneratedDaysGiveTheSameResultInAnyOrder) {
    // Spans by start are summed as they come, spans out of order are taken again by start: on busy
    // generated days, with deep work, stays from before the day, canonically equal ids and ids of
    // more than 16 bytes, both ways give the same time lines, rows and visits.
    const std::vector<std::string> ids{"a", "b", "caf\u00E9", "cafe\u0301", "\u212A", "K",
                                       "a task id of more than 16 bytes 1", "a task id of more than 16 bytes 2",
                                       "caf\u00E9 and a task id of more than 16 bytes"};
    for (const unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        const auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
        auto day = source(clock(15));
        for (const auto& id : ids) day.tasks.push_back(task(id));
        for (int i = 0; i < 300; ++i) {
            const double start = pick(-120, 24 * 60) * 60.0 + pick(0, 3) * 15;
            day.foreground.push_back(span(ids[pick(0, ids.size() - 1)], Instant(start), Instant(start + pick(0, 90) * 60)));
        }
        for (int i = 0; i < 4; ++i) {
            auto qualified = attempt("A" + std::to_string(i), clock(2 + 3 * i));
            qualified.qualifiedAt = clock(2 + 3 * i, 30);
            day.proofs.push_back(proof(qualified, {range(clock(2 + 3 * i), clock(3 + 3 * i, 30))}, clock(3 + 3 * i, 30)));
        }
        std::stable_sort(day.foreground.begin(), day.foreground.end(),
                         [](const Activity::Span& x, const Activity::Span& y) { return x.range.start < y.range.start; });
        const auto inOrder = FocusAnalysis::project(day, std::nullopt, true);
        ASSERT_GT(inOrder.timeline.deepWorkSeconds(), 0);
        std::shuffle(day.foreground.begin(), day.foreground.end(), random);
        const auto shuffled = FocusAnalysis::project(day, std::nullopt, true);
        EXPECT_EQ(shuffled.timeline, inOrder.timeline);
        EXPECT_EQ(shuffled.allocation, inOrder.allocation);
        EXPECT_EQ(shuffled.visits, inOrder.visits);
    }
}

TEST(AnalysisFrame, OverlappingTasksCountTimeOncePerTask) {
    auto day = source(clock(12));
    day.foreground = {span("a", clock(10), clock(11)), span("b", clock(10), clock(11))};
    day.tasks = {task("a"), task("b")};
    auto result = FocusAnalysis::project(day, std::nullopt, true);
    EXPECT_EQ(result.timeline.foreground, (std::vector{range(clock(10), clock(11))}));
    EXPECT_EQ(result.allocation[0].foregroundSeconds + result.allocation[1].foregroundSeconds, 7200);
    EXPECT_TRUE(result.overlappingTasks);

    day.foreground[1] = span("b", clock(11), clock(11, 30));
    EXPECT_FALSE(FocusAnalysis::project(day, std::nullopt, true).overlappingTasks);
}

TEST(AnalysisFrame, DeepWorkCountsOnlyInTheForeground) {
    auto day = source(clock(12));
    day.foreground = {span("a", clock(10), clock(10, 20)), span("a", clock(10, 40), clock(11))};
    auto qualified = attempt("A", clock(10));
    qualified.qualifiedAt = clock(10, 30);
    qualified.closedAt = clock(11);
    day.proofs = {proof(qualified, {range(clock(10), clock(11))}, clock(11))};
    auto result = FocusAnalysis::project(day, std::nullopt, true);
    EXPECT_EQ(result.timeline.deepWork,
              (std::vector{range(clock(10), clock(10, 20)), range(clock(10, 40), clock(11))}));
}

TEST(AnalysisIntersect, KeepsTimeInBothLists) {
    struct Case {
        const char* name;
        std::vector<TimeRange> first, second, expected;
    };
    const Case cases[] = {
        {"spanning", {range(clock(10), clock(11)), range(clock(12), clock(13))}, {range(clock(10, 30), clock(12, 30))},
         {range(clock(10, 30), clock(11)), range(clock(12), clock(12, 30))}},
        {"touching", {range(clock(10), clock(11))}, {range(clock(11), clock(12))}, {}},
        {"empty second", {range(clock(10), clock(11))}, {}, {}},
        {"empty first", {}, {range(clock(10), clock(11))}, {}},
        {"many short against one",
         {range(clock(1), clock(2)), range(clock(3), clock(4)), range(clock(5), clock(6)), range(clock(7), clock(8))},
         {range(clock(5, 30), clock(7, 30))},
         {range(clock(5, 30), clock(6)), range(clock(7), clock(7, 30))}},
        {"equal ends", {range(clock(1), clock(2)), range(clock(3), clock(4))},
         {range(clock(1, 30), clock(2)), range(clock(3), clock(3, 10))},
         {range(clock(1, 30), clock(2)), range(clock(3), clock(3, 10))}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FocusAnalysis::intersect(c.first, c.second), c.expected) << c.name;
        EXPECT_EQ(FocusAnalysis::intersect(c.second, c.first), c.expected) << c.name << " (swapped)";
    }
}

TEST(AnalysisClip, ShowsTheProofAsItStoodThen) {
    auto open = attempt("A", clock(9));
    auto closed = open;
    closed.closedAt = clock(9, 30);
    auto invalidated = open;
    invalidated.invalidatedAt = clock(9, 50);

    struct Case {
        const char* name;
        Evaluation evaluation;
        Instant at;
        std::vector<TimeRange> coverage;
        Instant through;
        bool complete;
        std::optional<Boundary> boundary;
    };
    const Case cases[] = {
        {"open, cut at the instant", proof(open, {range(clock(9), clock(10, 10))}, clock(10, 10)), clock(10),
         {range(clock(9), clock(10))}, clock(10), true, std::nullopt},
        {"open, proof stops before the instant", proof(open, {range(clock(9), clock(10, 10))}, clock(10, 10)),
         clock(10, 20), {range(clock(9), clock(10, 10))}, clock(10, 10), false, Boundary::coverage},
        {"open, proof keeps its own boundary",
         proof(open, {range(clock(9), clock(10, 10))}, clock(10, 10), true, Boundary::material), clock(10, 20),
         {range(clock(9), clock(10, 10))}, clock(10, 10), false, Boundary::material},
        {"proof short by less than a microsecond", proof(open, {range(clock(9), clock(10))}, clock(10, 0, -0.0000005)),
         clock(10), {range(clock(9), clock(10, 0, -0.0000005))}, clock(10, 0, -0.0000005), true, Boundary::coverage},
        {"closed before the instant", proof(closed, {range(clock(9), clock(9, 40))}, clock(9, 40)), clock(10),
         {range(clock(9), clock(9, 30))}, clock(9, 30), true, std::nullopt},
        {"invalidated", proof(invalidated, {range(clock(9), clock(10))}, clock(10)), clock(10, 30), {}, clock(10, 30),
         false, Boundary::revision},
        {"revision boundary", proof(open, {range(clock(9), clock(9, 30))}, clock(9, 30), true, Boundary::revision),
         clock(9, 20), {}, clock(9, 20), false, Boundary::revision},
        {"before the attempt started", proof(open, {range(clock(9), clock(10))}, clock(10)), clock(8), {}, clock(8),
         true, std::nullopt},
    };
    for (const auto& c : cases) {
        auto clipped = FocusAnalysis::clip(c.evaluation, c.at);
        EXPECT_EQ(clipped.coverage(), c.coverage) << c.name;
        EXPECT_EQ(clipped.through(), c.through) << c.name;
        EXPECT_EQ(clipped.complete(), c.complete) << c.name;
        EXPECT_EQ(clipped.boundary(), c.boundary) << c.name;
        EXPECT_EQ(clipped.assessment(), c.evaluation.assessment()) << c.name;
    }
}

TEST(AnalysisNextChange, RefreshesByTheMinuteUntilTheEarliestEnd) {
    struct Case {
        const char* name;
        Instant asOf;
        Instant spanEnd;
        Instant dayEnd;
        bool healthy;
        std::optional<Instant> expected;
    };
    const Case cases[] = {
        {"next whole minute", clock(10, 0, 30), clock(10, 5), clock(24), true, clock(10, 1)},
        {"earliest span end", clock(10, 0, 30), clock(10, 0, 40), clock(24), true, clock(10, 0, 40)},
        {"nothing ends later", clock(10, 0, 30), clock(10, 0, 30), clock(24), true, std::nullopt},
        {"day ends first", clock(10, 0, 30), clock(10, 5), clock(10, 0, 45), true, clock(10, 0, 45)},
        {"not healthy", clock(10, 0, 30), clock(10, 5), clock(24), false, std::nullopt},
        {"exactly on a minute", clock(10, 1), clock(10, 5), clock(24), true, clock(10, 2)},
        {"seen at the day's end", clock(25), clock(24, 30), clock(24), true, std::nullopt},
    };
    for (const auto& c : cases) {
        auto day = source(c.asOf);
        day.day = TimeRange(clock(0), c.dayEnd);
        day.foreground = {span("a", clock(9), c.spanEnd)};
        EXPECT_EQ(FocusAnalysis::project(day, std::nullopt, c.healthy).nextChange, c.expected) << c.name;
    }

    // Playback spans and proofs count too, uncut and unclipped.
    auto day = source(clock(10, 0, 30));
    day.playback = {span("a", clock(9), clock(10, 0, 50))};
    day.proofs = {proof(attempt("A", clock(9)), {range(clock(9), clock(10))}, clock(10, 0, 40))};
    EXPECT_EQ(FocusAnalysis::project(day, std::nullopt, true).nextChange, clock(10, 0, 40));
}
