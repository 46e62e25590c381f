#include "MacHost/FocusReview/AttemptTimelineModel.hpp"

#include "Localization/Localization.hpp"
#include "Localization/PreferenceScope.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace MacHost {
namespace {

using TimelineModel = AttemptTimelineModel;
using AttemptTimelineModelAttempt = TimelineModel::Attempt;
using Outcome = TimelineModel::Outcome;

// 2026-12-14 00:00 UTC.
constexpr Platform::Instant attemptTimelineModelMidnight = Platform::Instant::fromUnix(1797206400);

Platform::Instant attemptTimelineModelAt(int hour, int minute = 0, double second = 0) {
    return attemptTimelineModelMidnight + hour * 3600.0 + minute * 60.0 + second;
}

AttemptTimelineModelAttempt attemptTimelineModelAttempt(std::string id, Platform::Instant start, double seconds, Outcome outcome = Outcome::short_) {
    AttemptTimelineModelAttempt result;
    result.id = std::move(id);
    result.startedAt = start;
    result.seconds = seconds;
    result.outcome = outcome;
    result.app = "Xcode";
    result.title = "Parser";
    return result;
}

TimelineModel::Fields fields(std::vector<AttemptTimelineModelAttempt> attempts, Platform::Instant now, bool live,
                     std::set<std::string> marked = {}, const char* zone = "UTC") {
    return {.attempts = std::move(attempts),
            .marked = std::move(marked),
            .now = now,
            .calendar = Platform::Calendar(zone),
            .departure = {},
            .live = live};
}

std::vector<std::string> labels(const TimelineModel& model) {
    std::vector<std::string> attemptTimelineModelResult;
    for (const TimelineModel::Tick& tick : model.ticks) attemptTimelineModelResult.push_back(tick.label);
    return attemptTimelineModelResult;
}

std::vector<int> tickHours(const TimelineModel& model) {
    std::vector<int> result;
    for (const TimelineModel::Tick& tick : model.ticks) result.push_back(tick.hour);
    return result;
}

class AttemptTimelineModelTests : public ::testing::Test {
protected:
    LanguageScope chinese_{Localization::Language::simplifiedChinese};
};

TEST_F(AttemptTimelineModelTests, AnEmptyLiveDayCoversTheCurrentHourAndTheNextTwoWithTheMarker) {
    const TimelineModel model(fields({}, attemptTimelineModelAt(9, 25), true), 600);
    EXPECT_EQ(model.span, (TimelineModel::Span{attemptTimelineModelAt(9), attemptTimelineModelAt(11)}));
    EXPECT_EQ(labels(model), (std::vector<std::string>{"09", "10", "11"}));
    ASSERT_TRUE(model.marker.has_value());
    EXPECT_DOUBLE_EQ(model.marker->x, 600 * 1500.0 / 7200);
    EXPECT_DOUBLE_EQ(model.marker->labelX, 600 * 1500.0 / 7200 - 12);
    EXPECT_TRUE(model.bars.empty());
    EXPECT_TRUE(model.lanes.empty());
    EXPECT_EQ(model.accessibilityLabel, "今日尝试");
    EXPECT_EQ(model.accessibilityValue, "0 次");
}

TEST_F(AttemptTimelineModelTests, AFinishedDayEndsOnTheHourAfterItsLastAttemptAndLabelsTheEndTickOnItsLeft) {
    const TimelineModel model(fields({attemptTimelineModelAttempt("a", attemptTimelineModelAt(9, 10), 1200), attemptTimelineModelAttempt("b", attemptTimelineModelAt(9, 50), 1800)}, attemptTimelineModelAt(18), false), 600);
    EXPECT_EQ(model.span, (TimelineModel::Span{attemptTimelineModelAt(9), attemptTimelineModelAt(11)}));
    EXPECT_EQ(model.total, 7200);
    EXPECT_EQ(model.hours, 2);
    EXPECT_EQ(model.step, 1);
    EXPECT_EQ(labels(model), (std::vector<std::string>{"09", "10", "11"}));
    ASSERT_EQ(model.ticks.size(), 3u);
    EXPECT_EQ(model.ticks[0].labelX, 2);
    EXPECT_EQ(model.ticks[1].x, 300);
    EXPECT_EQ(model.ticks[1].labelX, 302);
    EXPECT_EQ(model.ticks[2].x, 600);
    EXPECT_EQ(model.ticks[2].labelX, 600 - 14);
    EXPECT_FALSE(model.marker.has_value());
    EXPECT_EQ(model.accessibilityValue, "2 次");
}

TEST_F(AttemptTimelineModelTests, TheAxisCoversWholeHoursAndNeverLessThanTwo) {
    struct Case {
        const char* name;
        std::vector<AttemptTimelineModelAttempt> attempts;
        Platform::Instant now;
        bool live;
        TimelineModel::Span span;
    };
    const Case cases[] = {
        // An attempt ending exactly on the hour moves the end to the following hour.
        {"endOnTheHour", {attemptTimelineModelAttempt("a", attemptTimelineModelAt(8, 0), 3 * 3600.0)}, attemptTimelineModelAt(20), false, {attemptTimelineModelAt(8), attemptTimelineModelAt(12)}},
        {"longerThanTwoHours", {attemptTimelineModelAttempt("a", attemptTimelineModelAt(8, 30), 3 * 3600.0 + 60)}, attemptTimelineModelAt(20), false, {attemptTimelineModelAt(8), attemptTimelineModelAt(12)}},
        // A live day ends after `now`, even when an attempt's proof runs past it.
        {"liveEndsAtNow", {attemptTimelineModelAttempt("a", attemptTimelineModelAt(7, 45), 600), attemptTimelineModelAttempt("b", attemptTimelineModelAt(6, 5), 300)}, attemptTimelineModelAt(10, 20), true,
         {attemptTimelineModelAt(6), attemptTimelineModelAt(11)}},
        // Attempts are read in any order: the earliest start and the latest end count.
        {"anyOrder", {attemptTimelineModelAttempt("b", attemptTimelineModelAt(14, 0), 60), attemptTimelineModelAttempt("a", attemptTimelineModelAt(9, 59), 60)}, attemptTimelineModelAt(20), false, {attemptTimelineModelAt(9), attemptTimelineModelAt(15)}},
        {"emptyFinishedDay", {}, attemptTimelineModelAt(13, 0), false, {attemptTimelineModelAt(13), attemptTimelineModelAt(15)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TimelineModel model(fields(c.attempts, c.now, c.live), 600);
        EXPECT_EQ(model.span, c.span);
    }
}

TEST_F(AttemptTimelineModelTests, HourLabelsAndBoundariesFollowTheCalendarsZone) {
    // India is 5:30 ahead of UTC: its hours start at half past the UTC hour.
    const TimelineModel model(fields({attemptTimelineModelAttempt("a", attemptTimelineModelAt(3, 40), 600)}, attemptTimelineModelAt(12), false, {}, "Asia/Kolkata"), 600);
    EXPECT_EQ(model.span, (TimelineModel::Span{attemptTimelineModelAt(3, 30), attemptTimelineModelAt(5, 30)}));
    EXPECT_EQ(labels(model), (std::vector<std::string>{"09", "10", "11"}));
}

TEST_F(AttemptTimelineModelTests, LongAxesTickEveryFewHoursWithAtMostEightLabels) {
    struct Case {
        int hours;
        int step;
        std::vector<int> ticks;
    };
    const Case cases[] = {
        {7, 1, {0, 1, 2, 3, 4, 5, 6, 7}},
        {8, 2, {0, 2, 4, 6, 8}},
        {13, 2, {0, 2, 4, 6, 8, 10, 12}},
        {15, 3, {0, 3, 6, 9, 12, 15}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hours);
        const TimelineModel model(fields({attemptTimelineModelAttempt("a", attemptTimelineModelAt(6), 60), attemptTimelineModelAttempt("b", attemptTimelineModelAt(6 + c.hours - 1, 30), 60)}, attemptTimelineModelAt(23), false),
                          600);
        EXPECT_EQ(model.hours, c.hours);
        EXPECT_EQ(model.step, c.step);
        EXPECT_EQ(tickHours(model), c.ticks);
        EXPECT_LE(model.ticks.size(), 8u);
    }
    // On 13 hours the last tick is 12: no label stands on the axis end.
    const TimelineModel thirteen(fields({attemptTimelineModelAttempt("a", attemptTimelineModelAt(6), 60), attemptTimelineModelAttempt("b", attemptTimelineModelAt(18, 30), 60)}, attemptTimelineModelAt(23), false), 650);
    EXPECT_EQ(thirteen.ticks.back().labelX, thirteen.ticks.back().x + 2);
    EXPECT_EQ(thirteen.ticks.back().label, "18");
}

TEST_F(AttemptTimelineModelTests, PositionsAreLimitedToTheAxisAndBarsAreAtLeastFourPointsWide) {
    // 8 hours on 600 points: 30 s are 0.625 points.
    const TimelineModel model(fields({attemptTimelineModelAttempt("a", attemptTimelineModelAt(9, 0), 30), attemptTimelineModelAttempt("b", attemptTimelineModelAt(16, 10), 600)}, attemptTimelineModelAt(20), false, {}), 600);
    EXPECT_EQ(model.hours, 8);
    ASSERT_EQ(model.bars.size(), 2u);
    EXPECT_EQ(model.bars[0].start, 0);
    EXPECT_DOUBLE_EQ(model.bars[0].end, 0.625);
    EXPECT_EQ(model.bars[0].right, 4);
    EXPECT_EQ(model.bars[0].width(), 4);
    EXPECT_EQ(model.x(attemptTimelineModelAt(5)), 0);
    EXPECT_EQ(model.x(attemptTimelineModelAt(21)), 600);
    EXPECT_DOUBLE_EQ(model.x(attemptTimelineModelAt(13)), 300);
}

TEST_F(AttemptTimelineModelTests, TheNowMarkerShowsOnlyOnALiveDayAndStaysOnTheAxis) {
    // `now` before the first attempt's hour: the marker stands at the axis start.
    const TimelineModel early(fields({attemptTimelineModelAttempt("a", attemptTimelineModelAt(10, 15), 600)}, attemptTimelineModelAt(8, 30), true), 600);
    EXPECT_EQ(early.span, (TimelineModel::Span{attemptTimelineModelAt(10), attemptTimelineModelAt(12)}));
    ASSERT_TRUE(early.marker.has_value());
    EXPECT_EQ(early.marker->x, 0);
    EXPECT_EQ(early.marker->labelX, -12);
    // At the axis end the label keeps 26 points from the right edge.
    const TimelineModel late(fields({attemptTimelineModelAttempt("a", attemptTimelineModelAt(9, 15), 600)}, attemptTimelineModelAt(11, 0), true), 600);
    ASSERT_TRUE(late.marker.has_value());
    EXPECT_EQ(late.span, (TimelineModel::Span{attemptTimelineModelAt(9), attemptTimelineModelAt(12)}));
    EXPECT_EQ(late.marker->x, 400);
    const TimelineModel end(fields({attemptTimelineModelAttempt("a", attemptTimelineModelAt(9, 15), 600)}, attemptTimelineModelAt(10, 59, 59), true), 600);
    ASSERT_TRUE(end.marker.has_value());
    EXPECT_EQ(end.marker->labelX, 600 - 26);
    EXPECT_FALSE(TimelineModel(fields({attemptTimelineModelAttempt("a", attemptTimelineModelAt(9, 15), 600)}, attemptTimelineModelAt(9, 30), false), 600).marker.has_value());
}

// One attempt of a lane test: start and length in points on an axis of one point per second.
struct Piece {
    const char* id;
    double start;
    double length;
    bool marked = false;
};

std::map<std::string, int> packed(const std::vector<Piece>& pieces) {
    std::vector<AttemptTimelineModelAttempt> attempts;
    std::set<std::string> marked;
    for (const Piece& piece : pieces) {
        attempts.push_back(attemptTimelineModelAttempt(piece.id, attemptTimelineModelMidnight + piece.start, piece.length));
        if (piece.marked) marked.insert(piece.id);
    }
    return TimelineModel::pack(attempts, marked, [](Platform::Instant instant) { return instant - attemptTimelineModelMidnight; });
}

TEST_F(AttemptTimelineModelTests, PackingSpreadsAttemptsOverThreeLanesWithARotatingCursor) {
    struct Case {
        const char* name;
        std::vector<Piece> pieces;
        std::map<std::string, int> lanes;
    };
    const Case cases[] = {
        {"threeOverlapping", {{"a", 0, 100}, {"b", 10, 100}, {"c", 20, 50}}, {{"a", 0}, {"b", 1}, {"c", 2}}},
        // No lane is free for d: the smallest reserved edge is c's (72).
        {"fourthTakesTheSmallestEdge",
         {{"a", 0, 100}, {"b", 10, 100}, {"c", 20, 50}, {"d", 30, 10}},
         {{"a", 0}, {"b", 1}, {"c", 2}, {"d", 2}}},
        // All three lanes reserved to 102: the lower lane wins.
        {"fourthOnATie",
         {{"a", 0, 100}, {"b", 10, 90}, {"c", 20, 80}, {"d", 30, 10}},
         {{"a", 0}, {"b", 1}, {"c", 2}, {"d", 0}}},
        {"farApart", {{"a", 0, 10}, {"b", 5000, 10}}, {{"a", 0}, {"b", 1}}},
        // d starts 20 points after a's bar: a reserves 2 points unmarked, 46 marked.
        {"afterAnUnmarkedBar",
         {{"a", 0, 100}, {"b", 10, 90}, {"c", 20, 80}, {"d", 120, 10}},
         {{"a", 0}, {"b", 1}, {"c", 2}, {"d", 0}}},
        {"afterAMarkedBar",
         {{"a", 0, 100, true}, {"b", 10, 90}, {"c", 20, 80}, {"d", 120, 10}},
         {{"a", 0}, {"b", 1}, {"c", 2}, {"d", 1}}},
        // Sorted by start; equal starts keep their given order.
        {"sortedStably",
         {{"c", 20, 100}, {"a", 0, 100}, {"b", 0, 100}},
         {{"a", 0}, {"b", 1}, {"c", 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(packed(c.pieces), c.lanes);
    }
}

TEST_F(AttemptTimelineModelTests, BarsAndLabelsStandInTheirLanesAtTheirStrength) {
    // 2 hours on 720 points: 6 points per minute.
    const std::vector<AttemptTimelineModelAttempt> attempts = {
        attemptTimelineModelAttempt("a", attemptTimelineModelAt(9, 0), 30 * 60.0, Outcome::deepWork),
        attemptTimelineModelAttempt("b", attemptTimelineModelAt(9, 5), 10 * 60.0, Outcome::away),
        attemptTimelineModelAttempt("c", attemptTimelineModelAt(9, 10), 20 * 60.0, Outcome::short_),
        attemptTimelineModelAttempt("d", attemptTimelineModelAt(10, 50), 5 * 60.0, Outcome::judging),
    };
    const TimelineModel model(fields(attempts, attemptTimelineModelAt(11), false, {"a", "c", "d"}), 720);
    ASSERT_EQ(model.bars.size(), 4u);
    const TimelineModel::Bar& a = model.bars[0];
    const TimelineModel::Bar& b = model.bars[1];
    const TimelineModel::Bar& c = model.bars[2];
    const TimelineModel::Bar& d = model.bars[3];
    EXPECT_EQ((std::vector<int>{a.lane, b.lane, c.lane}), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ((std::vector<double>{a.y, b.y, c.y}), (std::vector<double>{24, 41, 58}));
    EXPECT_EQ(a.opacity, 1);
    EXPECT_EQ(b.opacity, 0.5);
    EXPECT_FALSE(b.label.has_value());
    ASSERT_TRUE(a.label && c.label && d.label);
    EXPECT_EQ((std::vector<double>{a.label->y, c.label->y}), (std::vector<double>{20, 54}));
    // Room for the label after the bar: it follows 3 points after the bar's right edge.
    EXPECT_EQ(a.right, 180);
    EXPECT_EQ(a.label->x, 183);
    EXPECT_EQ(a.label->minutes, "30′");
    EXPECT_EQ(a.label->glyph, (std::optional<AttemptGlyph>(AttemptSymbol{"checkmark", 9, AttemptSymbol::Weight::bold})));
    EXPECT_EQ(c.label->glyph, std::nullopt);
    // d ends at 690, within 46 points of the right edge: its label stands left of its bar.
    EXPECT_EQ(d.lane, 0);
    EXPECT_EQ(d.start, 660);
    EXPECT_EQ(d.right, 690);
    EXPECT_EQ(d.label->x, 660 - 46);
}

TEST_F(AttemptTimelineModelTests, AnInterruptedLabelShowsWhereTheUserWent) {
    AttemptTimelineModelAttempt interrupted = attemptTimelineModelAttempt("a", attemptTimelineModelAt(9, 0), 600, Outcome::interrupted);
    interrupted.departure = AttemptTimelineModelAttempt::Departure{.app = "Safari", .title = "News", .taskID = "t2", .at = attemptTimelineModelAt(9, 10)};
    Domain::Activity::Task task;
    task.id = "t2";
    task.appID = "com.apple.Safari";
    task.object = Domain::Activity::Object{.page = Domain::Activity::ObservedText{.value = "https://News.Example.com/a"}};
    TimelineModel::Fields given = fields({interrupted, attemptTimelineModelAttempt("b", attemptTimelineModelAt(9, 30), 60, Outcome::interrupted)}, attemptTimelineModelAt(11), false,
                                 {"a", "b"});
    given.departure = [task](const AttemptTimelineModelAttempt& of) -> std::optional<Domain::Activity::Task> {
        if (of.departure && of.departure->taskID == "t2") return task;
        return std::nullopt;
    };
    const TimelineModel model(given, 600);
    ASSERT_TRUE(model.bars[0].label && model.bars[1].label);
    EXPECT_EQ(model.bars[0].label->glyph,
              (std::optional<AttemptGlyph>(AttemptSource{
                  .appID = "com.apple.Safari", .name = "Safari", .site = "news.example.com", .size = 12})));
    // Neither a departure nor its task: an empty icon.
    EXPECT_EQ(model.bars[1].label->glyph, (std::optional<AttemptGlyph>(AttemptSource{.size = 12})));
    // Without a lookup the icon still names the application the user went to.
    given.departure = {};
    EXPECT_EQ(TimelineModel(given, 600).bars[0].label->glyph,
              (std::optional<AttemptGlyph>(AttemptSource{.name = "Safari", .size = 12})));
}

TEST_F(AttemptTimelineModelTests, AnAxisOfNoFiniteLengthDrawsNoTicks) {
    const TimelineModel model(fields({attemptTimelineModelAttempt("a", attemptTimelineModelAt(9), INFINITY)}, attemptTimelineModelAt(10), false), 600);
    EXPECT_TRUE(model.ticks.empty());
    ASSERT_EQ(model.bars.size(), 1u);
    EXPECT_TRUE(std::isfinite(model.bars[0].start));
}

}  // namespace
}  // namespace MacHost
