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

using Model = AttemptTimelineModel;
using Attempt = Model::Attempt;
using Outcome = Model::Outcome;

// 2026-12-14 00:00 UTC.
constexpr Platform::Instant midnight = Platform::Instant::fromUnix(1797206400);

Platform::Instant at(int hour, int minute = 0, double second = 0) {
    return midnight + hour * 3600.0 + minute * 60.0 + second;
}

Attempt attempt(std::string id, Platform::Instant start, double seconds, Outcome outcome = Outcome::short_) {
    Attempt result;
    result.id = std::move(id);
    result.startedAt = start;
    result.seconds = seconds;
    result.outcome = outcome;
    result.app = "Xcode";
    result.title = "Parser";
    return result;
}

Model::Fields fields(std::vector<Attempt> attempts, Platform::Instant now, bool live,
                     std::set<std::string> marked = {}, const char* zone = "UTC") {
    return {.attempts = std::move(attempts),
            .marked = std::move(marked),
            .now = now,
            .calendar = Platform::Calendar(zone),
            .departure = {},
            .live = live};
}

std::vector<std::string> labels(const Model& model) {
    std::vector<std::string> result;
    for (const Model::Tick& tick : model.ticks) result.push_back(tick.label);
    return result;
}

std::vector<int> tickHours(const Model& model) {
    std::vector<int> result;
    for (const Model::Tick& tick : model.ticks) result.push_back(tick.hour);
    return result;
}

class AttemptTimelineModelTests : public ::testing::Test {
protected:
    LanguageScope chinese_{Localization::Language::simplifiedChinese};
};

TEST_F(AttemptTimelineModelTests, AnEmptyLiveDayCoversTheCurrentHourAndTheNextTwoWithTheMarker) {
    const Model model(fields({}, at(9, 25), true), 600);
    EXPECT_EQ(model.span, (Model::Span{at(9), at(11)}));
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
    const Model model(fields({attempt("a", at(9, 10), 1200), attempt("b", at(9, 50), 1800)}, at(18), false), 600);
    EXPECT_EQ(model.span, (Model::Span{at(9), at(11)}));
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
        std::vector<Attempt> attempts;
        Platform::Instant now;
        bool live;
        Model::Span span;
    };
    const Case cases[] = {
        // An attempt ending exactly on the hour moves the end to the following hour.
        {"endOnTheHour", {attempt("a", at(8, 0), 3 * 3600.0)}, at(20), false, {at(8), at(12)}},
        {"longerThanTwoHours", {attempt("a", at(8, 30), 3 * 3600.0 + 60)}, at(20), false, {at(8), at(12)}},
        // A live day ends after `now`, even when an attempt's proof runs past it.
        {"liveEndsAtNow", {attempt("a", at(7, 45), 600), attempt("b", at(6, 5), 300)}, at(10, 20), true,
         {at(6), at(11)}},
        // Attempts are read in any order: the earliest start and the latest end count.
        {"anyOrder", {attempt("b", at(14, 0), 60), attempt("a", at(9, 59), 60)}, at(20), false, {at(9), at(15)}},
        {"emptyFinishedDay", {}, at(13, 0), false, {at(13), at(15)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Model model(fields(c.attempts, c.now, c.live), 600);
        EXPECT_EQ(model.span, c.span);
    }
}

TEST_F(AttemptTimelineModelTests, HourLabelsAndBoundariesFollowTheCalendarsZone) {
    // India is 5:30 ahead of UTC: its hours start at half past the UTC hour.
    const Model model(fields({attempt("a", at(3, 40), 600)}, at(12), false, {}, "Asia/Kolkata"), 600);
    EXPECT_EQ(model.span, (Model::Span{at(3, 30), at(5, 30)}));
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
        const Model model(fields({attempt("a", at(6), 60), attempt("b", at(6 + c.hours - 1, 30), 60)}, at(23), false),
                          600);
        EXPECT_EQ(model.hours, c.hours);
        EXPECT_EQ(model.step, c.step);
        EXPECT_EQ(tickHours(model), c.ticks);
        EXPECT_LE(model.ticks.size(), 8u);
    }
    // On 13 hours the last tick is 12: no label stands on the axis end.
    const Model thirteen(fields({attempt("a", at(6), 60), attempt("b", at(18, 30), 60)}, at(23), false), 650);
    EXPECT_EQ(thirteen.ticks.back().labelX, thirteen.ticks.back().x + 2);
    EXPECT_EQ(thirteen.ticks.back().label, "18");
}

TEST_F(AttemptTimelineModelTests, PositionsAreLimitedToTheAxisAndBarsAreAtLeastFourPointsWide) {
    // 8 hours on 600 points: 30 s are 0.625 points.
    const Model model(fields({attempt("a", at(9, 0), 30), attempt("b", at(16, 10), 600)}, at(20), false, {}), 600);
    EXPECT_EQ(model.hours, 8);
    ASSERT_EQ(model.bars.size(), 2u);
    EXPECT_EQ(model.bars[0].start, 0);
    EXPECT_DOUBLE_EQ(model.bars[0].end, 0.625);
    EXPECT_EQ(model.bars[0].right, 4);
    EXPECT_EQ(model.bars[0].width(), 4);
    EXPECT_EQ(model.x(at(5)), 0);
    EXPECT_EQ(model.x(at(21)), 600);
    EXPECT_DOUBLE_EQ(model.x(at(13)), 300);
}

TEST_F(AttemptTimelineModelTests, TheNowMarkerShowsOnlyOnALiveDayAndStaysOnTheAxis) {
    // `now` before the first attempt's hour: the marker stands at the axis start.
    const Model early(fields({attempt("a", at(10, 15), 600)}, at(8, 30), true), 600);
    EXPECT_EQ(early.span, (Model::Span{at(10), at(12)}));
    ASSERT_TRUE(early.marker.has_value());
    EXPECT_EQ(early.marker->x, 0);
    EXPECT_EQ(early.marker->labelX, -12);
    // At the axis end the label keeps 26 points from the right edge.
    const Model late(fields({attempt("a", at(9, 15), 600)}, at(11, 0), true), 600);
    ASSERT_TRUE(late.marker.has_value());
    EXPECT_EQ(late.span, (Model::Span{at(9), at(12)}));
    EXPECT_EQ(late.marker->x, 400);
    const Model end(fields({attempt("a", at(9, 15), 600)}, at(10, 59, 59), true), 600);
    ASSERT_TRUE(end.marker.has_value());
    EXPECT_EQ(end.marker->labelX, 600 - 26);
    EXPECT_FALSE(Model(fields({attempt("a", at(9, 15), 600)}, at(9, 30), false), 600).marker.has_value());
}

// One attempt of a lane test: start and length in points on an axis of one point per second.
struct Piece {
    const char* id;
    double start;
    double length;
    bool marked = false;
};

std::map<std::string, int> packed(const std::vector<Piece>& pieces) {
    std::vector<Attempt> attempts;
    std::set<std::string> marked;
    for (const Piece& piece : pieces) {
        attempts.push_back(attempt(piece.id, midnight + piece.start, piece.length));
        if (piece.marked) marked.insert(piece.id);
    }
    return Model::pack(attempts, marked, [](Platform::Instant instant) { return instant - midnight; });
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
    const std::vector<Attempt> attempts = {
        attempt("a", at(9, 0), 30 * 60.0, Outcome::deepWork),
        attempt("b", at(9, 5), 10 * 60.0, Outcome::away),
        attempt("c", at(9, 10), 20 * 60.0, Outcome::short_),
        attempt("d", at(10, 50), 5 * 60.0, Outcome::judging),
    };
    const Model model(fields(attempts, at(11), false, {"a", "c", "d"}), 720);
    ASSERT_EQ(model.bars.size(), 4u);
    const Model::Bar& a = model.bars[0];
    const Model::Bar& b = model.bars[1];
    const Model::Bar& c = model.bars[2];
    const Model::Bar& d = model.bars[3];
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
    Attempt interrupted = attempt("a", at(9, 0), 600, Outcome::interrupted);
    interrupted.departure = Attempt::Departure{.app = "Safari", .title = "News", .taskID = "t2", .at = at(9, 10)};
    Domain::Activity::Task task;
    task.id = "t2";
    task.appID = "com.apple.Safari";
    task.object = Domain::Activity::Object{.page = Domain::Activity::ObservedText{.value = "https://News.Example.com/a"}};
    Model::Fields given = fields({interrupted, attempt("b", at(9, 30), 60, Outcome::interrupted)}, at(11), false,
                                 {"a", "b"});
    given.departure = [task](const Attempt& of) -> std::optional<Domain::Activity::Task> {
        if (of.departure && of.departure->taskID == "t2") return task;
        return std::nullopt;
    };
    const Model model(given, 600);
    ASSERT_TRUE(model.bars[0].label && model.bars[1].label);
    EXPECT_EQ(model.bars[0].label->glyph,
              (std::optional<AttemptGlyph>(AttemptSource{
                  .appID = "com.apple.Safari", .name = "Safari", .site = "news.example.com", .size = 12})));
    // Neither a departure nor its task: an empty icon.
    EXPECT_EQ(model.bars[1].label->glyph, (std::optional<AttemptGlyph>(AttemptSource{.size = 12})));
    // Without a lookup the icon still names the application the user went to.
    given.departure = {};
    EXPECT_EQ(Model(given, 600).bars[0].label->glyph,
              (std::optional<AttemptGlyph>(AttemptSource{.name = "Safari", .size = 12})));
}

TEST_F(AttemptTimelineModelTests, AnAxisOfNoFiniteLengthDrawsNoTicks) {
    const Model model(fields({attempt("a", at(9), INFINITY)}, at(10), false), 600);
    EXPECT_TRUE(model.ticks.empty());
    ASSERT_EQ(model.bars.size(), 1u);
    EXPECT_TRUE(std::isfinite(model.bars[0].start));
}

}  // namespace
}  // namespace MacHost
