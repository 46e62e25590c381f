#include "FocusWidgets/ChartSnapshot.hpp"

#include "FocusWidgets/WidgetTestSupport.hpp"
#include "Platform/Foundation/Json.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace FocusWidgets;
using namespace FocusWidgets::Testing;
using Domain::FocusAnalysis;
using Domain::TimeRange;
using Platform::Calendar;

namespace {

const Calendar berlin("Europe/Berlin");
const Instant dayStart = iso("2026-06-10T00:00:00+02:00");

Instant clock(double hours) { return dayStart + hours * 3600; }

Domain::Activity::Task task(int number, Domain::Activity::IdentitySource source = Domain::Activity::IdentitySource::document,
                            std::optional<std::string> sourceName = "Site x") {
    return Domain::Activity::Task{.id = "task-" + std::to_string(number),
                                  .appName = "App " + std::to_string(number),
                                  .source = source,
                                  .title = "Title " + std::to_string(number),
                                  .sourceName = std::move(sourceName)};
}

// A result of the day at noon with the given allocation.
FocusAnalysis::Result result(std::vector<FocusAnalysis::Allocation> allocation) {
    FocusAnalysis::Result result;
    result.day = TimeRange(clock(0), clock(24));
    result.asOf = clock(12);
    result.timeline.foreground = {TimeRange(clock(9), clock(10))};
    result.timeline.ongoing = true;
    result.allocation = std::move(allocation);
    result.visits.bins = {1, 2, 0, 0};
    result.reasons.deepWork = 1;
    result.reasons.causes = {0, 1, 0, 0};
    result.reasons.confirmedSeconds = 1800.5;
    return result;
}

// `count` activities with 100, 200, ... foreground seconds and a tenth of that in deep work.
std::vector<FocusAnalysis::Allocation> activities(int count) {
    std::vector<FocusAnalysis::Allocation> allocation;
    for (int i = 1; i <= count; ++i)
        allocation.push_back({.task = task(i), .foregroundSeconds = 100.0 * i, .deepWorkSeconds = 10.0 * i, .playbackSeconds = 7});
    return allocation;
}

ChartSnapshot valid() { return ChartSnapshot::from(result(activities(3)), berlin); }

}  // namespace

TEST(ChartSnapshot, RowsAreTheFirstFiveActiveActivitiesAndTheRest) {
    struct Row {
        int active;
        std::size_t rows;
        std::int64_t others;
        double restForeground;
        double restDeepWork;
    };
    const Row rows[] = {
        {5, 5, 0, 0, 0},
        {6, 6, 1, 600, 60},
        {9, 6, 4, 600 + 700 + 800 + 900, 60 + 70 + 80 + 90},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.active);
        std::vector<FocusAnalysis::Allocation> allocation = activities(row.active);
        // Activities without foreground time are neither rows nor counted.
        allocation.insert(allocation.begin() + 2, {.task = task(99), .foregroundSeconds = 0, .deepWorkSeconds = 0, .playbackSeconds = 50});
        const ChartSnapshot charts = ChartSnapshot::from(result(allocation), berlin);
        EXPECT_EQ(charts.activityCount, row.active);
        ASSERT_EQ(charts.allocation.size(), row.rows);
        for (std::size_t i = 0; i < 5; ++i) {
            EXPECT_EQ(charts.allocation[i].title, "Title " + std::to_string(i + 1));
            EXPECT_EQ(charts.allocation[i].foregroundSeconds, 100.0 * static_cast<double>(i + 1));
            EXPECT_EQ(charts.allocation[i].others, 0);
        }
        if (row.others > 0) {
            const ChartSnapshot::Allocation& rest = charts.allocation.back();
            EXPECT_EQ(rest, (ChartSnapshot::Allocation{.title = "", .source = "", .appOnly = false,
                                                       .foregroundSeconds = row.restForeground,
                                                       .deepWorkSeconds = row.restDeepWork, .others = row.others}));
            ScopedLanguage english(Localization::Language::english);
            EXPECT_EQ(rest.label(), std::to_string(row.others) + " other activities");
        }
    }
}

TEST(ChartSnapshot, RowsNameTheirActivity) {
    using Domain::Activity::IdentitySource;
    const ChartSnapshot charts = ChartSnapshot::from(
        result({{.task = task(1, IdentitySource::app), .foregroundSeconds = 60, .deepWorkSeconds = 0, .playbackSeconds = 0},
                {.task = task(2, IdentitySource::domain, "example.org"), .foregroundSeconds = 50, .deepWorkSeconds = 0,
                 .playbackSeconds = 0},
                {.task = task(3, IdentitySource::window, std::nullopt), .foregroundSeconds = 40, .deepWorkSeconds = 0,
                 .playbackSeconds = 0}}),
        berlin);
    ASSERT_EQ(charts.allocation.size(), 3u);
    EXPECT_EQ(charts.allocation[0], (ChartSnapshot::Allocation{.title = "", .source = "App 1", .appOnly = true,
                                                               .foregroundSeconds = 60, .deepWorkSeconds = 0, .others = 0}));
    EXPECT_EQ(charts.allocation[1].title, "Title 2");
    EXPECT_EQ(charts.allocation[1].source, "example.org");
    EXPECT_FALSE(charts.allocation[1].appOnly);
    EXPECT_EQ(charts.allocation[2].source, "App 3");

    {
        ScopedLanguage chinese(Localization::Language::simplifiedChinese);
        EXPECT_EQ(charts.allocation[0].label(), "使用 App 1");
        EXPECT_EQ(charts.allocation[1].label(), "Title 2");
    }
    ScopedLanguage english(Localization::Language::english);
    EXPECT_EQ(charts.allocation[0].label(), "Using App 1");
    EXPECT_EQ(charts.allocation[2].label(), "Title 3");
}

TEST(ChartSnapshot, KeepsTheDayOfTheResultAndTheZoneOfTheCalendar) {
    const FocusAnalysis::Result source = result(activities(2));
    const ChartSnapshot charts = ChartSnapshot::from(source, berlin);
    EXPECT_EQ(charts.day, source.day);
    EXPECT_EQ(charts.asOf, source.asOf);
    EXPECT_EQ(charts.timeZoneIdentifier, "Europe/Berlin");
    EXPECT_EQ(charts.timeline, source.timeline);
    EXPECT_EQ(charts.visits, source.visits);
    EXPECT_EQ(charts.reasons, source.reasons);
}

TEST(ChartSnapshot, RecentWindowIsFourWholeHoursOfTheDay) {
    struct Row {
        const char* name;
        std::vector<TimeRange> foreground;
        std::vector<TimeRange> playback;
        double asOf;
        double start;
        double end;
    };
    const Row rows[] = {
        {"latest end 10:10", {TimeRange(clock(9), clock(10 + 10.0 / 60))}, {}, 12, 7, 11},
        {"nothing, at 01:00", {}, {}, 1, 0, 4},
        {"latest end 23:50", {TimeRange(clock(23), clock(23 + 50.0 / 60))}, {}, 23.9, 20, 24},
        {"playback counts, deep work does not", {TimeRange(clock(5), clock(6))}, {TimeRange(clock(7), clock(8.2))}, 12,
         5, 9},
        {"exactly half an hour before an hour", {TimeRange(clock(1), clock(5.5))}, {}, 12, 2, 6},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ChartSnapshot charts = valid();
        charts.timeline = {.foreground = row.foreground, .deepWork = {TimeRange(clock(20), clock(23))},
                           .playback = row.playback, .ongoing = false};
        charts.asOf = clock(row.asOf);
        EXPECT_EQ(charts.recentWindow(), TimeRange(clock(row.start), clock(row.end)));
    }
    // Hours are counted from the start of the day: late on a day of 23 hours the window ends with it.
    ChartSnapshot shortDay = ChartSnapshot::empty(iso("2026-03-29T23:45:00+02:00"), berlin);
    EXPECT_EQ(shortDay.recentWindow(), TimeRange(shortDay.day.end - 4 * 3600, shortDay.day.end));
}

TEST(ChartSnapshot, ValidityRules) {
    struct Row {
        const char* name;
        void (*change)(ChartSnapshot&);
        bool valid;
    };
    const Row rows[] = {
        {"as built", [](ChartSnapshot&) {}, true},
        {"3 cause counts", [](ChartSnapshot& c) { c.reasons.causes = {0, 0, 0}; }, true},
        {"negative zero seconds", [](ChartSnapshot& c) { c.allocation[0].foregroundSeconds = c.allocation[0].deepWorkSeconds = -0.0; }, true},
        {"asOf at the day's end", [](ChartSnapshot& c) { c.asOf = c.day.end; }, true},
        {"3 visit bins", [](ChartSnapshot& c) { c.visits.bins = {0, 0, 0}; }, false},
        {"5 visit bins", [](ChartSnapshot& c) { c.visits.bins = {0, 0, 0, 0, 0}; }, false},
        {"a negative visit bin", [](ChartSnapshot& c) { c.visits.bins[3] = -1; }, false},
        {"2 cause counts", [](ChartSnapshot& c) { c.reasons.causes = {0, 0}; }, false},
        {"5 cause counts", [](ChartSnapshot& c) { c.reasons.causes = {0, 0, 0, 0, 0}; }, false},
        {"a negative cause count", [](ChartSnapshot& c) { c.reasons.causes[0] = -1; }, false},
        {"an empty day", [](ChartSnapshot& c) { c.day.end = c.day.start; c.asOf = c.day.start; }, false},
        {"asOf before the day", [](ChartSnapshot& c) { c.asOf = c.day.start - 1; }, false},
        {"asOf 1 s after the day", [](ChartSnapshot& c) { c.asOf = c.day.end + 1; }, false},
        {"a negative pending count", [](ChartSnapshot& c) { c.reasons.pending = -1; }, false},
        {"a negative judging count", [](ChartSnapshot& c) { c.reasons.judging = -1; }, false},
        {"a negative activity count", [](ChartSnapshot& c) { c.activityCount = -1; }, false},
        {"7 rows", [](ChartSnapshot& c) { c.allocation.resize(7); }, false},
        {"deep work above foreground", [](ChartSnapshot& c) { c.allocation[1].deepWorkSeconds = c.allocation[1].foregroundSeconds + 0.5; }, false},
        {"infinite foreground", [](ChartSnapshot& c) { c.allocation[0].foregroundSeconds = std::numeric_limits<double>::infinity(); }, false},
        {"NaN deep work", [](ChartSnapshot& c) { c.allocation[0].deepWorkSeconds = std::nan(""); }, false},
        {"negative deep work", [](ChartSnapshot& c) { c.allocation[0].deepWorkSeconds = -1; }, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ChartSnapshot charts = valid();
        row.change(charts);
        EXPECT_EQ(charts.isValid(), row.valid);
    }
}

TEST(ChartSnapshot, CurrentForTheSameDayInTheSameZone) {
    const Instant noon = iso("2026-06-10T12:00:00+02:00");
    const ChartSnapshot today = ChartSnapshot::empty(noon, berlin);
    EXPECT_TRUE(today.isValid());
    EXPECT_TRUE(today.isCurrent(noon, berlin));
    EXPECT_EQ(today.activityCount, 0);
    EXPECT_TRUE(today.allocation.empty());
    EXPECT_EQ(today.day, TimeRange(dayStart, dayStart + 86400));
    EXPECT_EQ(today.asOf, noon);
    EXPECT_TRUE(today.isCurrent(dayStart, berlin));
    EXPECT_FALSE(today.isCurrent(dayStart + 86400, berlin));
    EXPECT_FALSE(ChartSnapshot::empty(noon - 86400, berlin).isCurrent(noon, berlin));
    // Paris has the same day boundaries, but another zone.
    EXPECT_FALSE(today.isCurrent(noon, Calendar("Europe/Paris")));
}

TEST(ChartSnapshot, DaysAreCalendarDays) {
    struct Row {
        const char* at;
        double hours;
    };
    for (const Row& row : {Row{"2026-03-29T12:00:00+02:00", 23}, Row{"2026-10-25T12:00:00+01:00", 25},
                           Row{"2026-06-10T00:00:00+02:00", 24}}) {
        SCOPED_TRACE(row.at);
        const TimeRange day = ChartSnapshot::dayContaining(iso(row.at), berlin);
        EXPECT_EQ(ChartSnapshot::dayContaining(day.end, berlin).start, day.end);
        EXPECT_EQ(day.seconds(), row.hours * 3600);
        const ChartSnapshot charts = ChartSnapshot::empty(iso(row.at), berlin);
        EXPECT_EQ(charts.day, day);
        EXPECT_TRUE(charts.isValid());
    }
}

TEST(ChartSnapshot, ADayWhoseMidnightTheZoneSkipsEndsWhereTheNextStarts) {
    // Sao Paulo went from 00:00 straight to 01:00 on 4 November 2018.
    const Calendar saoPaulo("America/Sao_Paulo");
    const TimeRange day = ChartSnapshot::dayContaining(iso("2018-11-04T12:00:00-02:00"), saoPaulo);
    EXPECT_EQ(day, TimeRange(iso("2018-11-04T01:00:00-02:00"), iso("2018-11-05T00:00:00-02:00")));
    EXPECT_EQ(ChartSnapshot::dayContaining(iso("2018-11-05T00:30:00-02:00"), saoPaulo).start, day.end);
    EXPECT_EQ(ChartSnapshot::dayContaining(iso("2018-11-03T12:00:00-03:00"), saoPaulo).end, day.start);
}

TEST(ChartSnapshot, SameContentIgnoresOnlyAsOf) {
    const ChartSnapshot base = valid();
    ChartSnapshot later = base;
    later.asOf = base.asOf + 60;
    EXPECT_TRUE(base.hasSameContent(later));
    EXPECT_NE(base, later);

    const std::vector<std::pair<const char*, void (*)(ChartSnapshot&)>> changes{
        {"day end", [](ChartSnapshot& c) { c.day.end = c.day.end + 3600; }},
        {"zone", [](ChartSnapshot& c) { c.timeZoneIdentifier = "Europe/Paris"; }},
        {"timeline", [](ChartSnapshot& c) { c.timeline.ongoing = !c.timeline.ongoing; }},
        {"row title", [](ChartSnapshot& c) { c.allocation[0].title = "Other"; }},
        {"row others", [](ChartSnapshot& c) { c.allocation[0].others = 1; }},
        {"activity count", [](ChartSnapshot& c) { c.activityCount = 9; }},
        {"visits", [](ChartSnapshot& c) { c.visits.bins[0] = 5; }},
        {"reasons", [](ChartSnapshot& c) { c.reasons.unconfirmedSeconds = 1; }},
    };
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        ChartSnapshot changed = base;
        change(changed);
        EXPECT_FALSE(base.hasSameContent(changed));
    }
}

TEST(ChartSnapshot, JsonRoundTripsAndNeedsEveryKeyButJudging) {
    ChartSnapshot charts = valid();
    charts.asOf = charts.asOf + 0.123456789;
    charts.allocation[0].foregroundSeconds = 100.0 / 3;
    const std::string text = Platform::Json::dump(charts.toJson());
    EXPECT_EQ(text.rfind(R"({"day":{"end":)", 0), 0u) << text;
    EXPECT_LT(text.find("\"asOf\""), text.find("\"timeZoneIdentifier\""));
    EXPECT_LT(text.find("\"allocation\""), text.find("\"activityCount\""));
    EXPECT_LT(text.find("\"title\""), text.find("\"source\""));
    EXPECT_EQ(ChartSnapshot::fromJson(Platform::Json::parse(text)), charts);

    nlohmann::json withoutJudging = Platform::Json::parse(text);
    withoutJudging["reasons"].erase("judging");
    charts.reasons.judging = 0;
    EXPECT_EQ(ChartSnapshot::fromJson(withoutJudging), charts);

    for (const char* key : {"day", "asOf", "timeZoneIdentifier", "timeline", "allocation", "activityCount", "visits", "reasons"}) {
        SCOPED_TRACE(key);
        nlohmann::json without = Platform::Json::parse(text);
        without.erase(key);
        EXPECT_THROW(ChartSnapshot::fromJson(without), Platform::DecodingError);
    }
    nlohmann::json rowWithoutOthers = Platform::Json::parse(text);
    rowWithoutOthers["allocation"][0].erase("others");
    EXPECT_THROW(ChartSnapshot::fromJson(rowWithoutOthers), Platform::DecodingError);
}
