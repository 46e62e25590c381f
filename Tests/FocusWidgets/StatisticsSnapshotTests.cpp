#include "FocusWidgets/StatisticsSnapshot.hpp"

#include "FocusWidgets/WidgetTestSupport.hpp"
#include "Platform/Foundation/Json.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace FocusWidgets;
using namespace FocusWidgets::Testing;
using Domain::FocusAnalysis;
using Domain::TimeRange;
using Localization::Language;
using Platform::Calendar;
using Platform::FixedCurrentTimeZone;

namespace {

const Calendar statisticsSnapshotBerlin("Europe/Berlin");
const Instant statisticsSnapshotNoon = iso("2026-06-10T12:00:00+02:00");

std::vector<Domain::Activity::Span> someSpans() {
    return {Domain::Activity::Span{.id = "a", .taskID = "t", .range = {statisticsSnapshotNoon - 7200, statisticsSnapshotNoon - 7000}},
            Domain::Activity::Span{.id = "b", .taskID = "t", .range = {statisticsSnapshotNoon - 3600, statisticsSnapshotNoon - 3000}}};
}

std::vector<Domain::DeepWork> someWork() { return {Domain::DeepWork({.id = "w", .range = {statisticsSnapshotNoon - 1800, statisticsSnapshotNoon - 600}})}; }

StatisticsSnapshot statisticsSnapshotFull() {
    StatisticsSnapshot snapshot = StatisticsSnapshot::withSpans({.works = someWork(),
                                                                 .at = statisticsSnapshotNoon + 0.25,
                                                                 .language = Language::german,
                                                                 .spans = someSpans(),
                                                                 .running = true,
                                                                 .charts = ChartSnapshot::empty(statisticsSnapshotNoon, statisticsSnapshotBerlin)});
    snapshot.notice = "Bitte erlauben";
    return snapshot;
}

// The store's analysis of one day: a little foreground, one task.
FocusAnalysis::Source storedDay() {
    FocusAnalysis::Source source;
    source.foreground = {Domain::Activity::Span{.id = "s", .taskID = "t", .range = {statisticsSnapshotNoon - 600, statisticsSnapshotNoon - 60}}};
    source.tasks = {Domain::Activity::Task{.id = "t", .appName = "Editor", .source = Domain::Activity::IdentitySource::document,
                                           .title = "Plan"}};
    return source;
}

}  // namespace

TEST(StatisticsSnapshot, TheGlassComesFromTheSpansInTheCurrentCalendar) {
    FixedCurrentTimeZone tokyo("Asia/Tokyo");
    const StatisticsSnapshot snapshot = StatisticsSnapshot::withSpans(
        {.works = someWork(), .at = statisticsSnapshotNoon, .language = std::nullopt, .spans = someSpans(), .running = true, .charts = std::nullopt});
    EXPECT_EQ(snapshot.updatedAt, statisticsSnapshotNoon);
    EXPECT_EQ(snapshot.language, std::nullopt);
    EXPECT_EQ(snapshot.charts, std::nullopt);
    EXPECT_EQ(snapshot.notice, std::nullopt);
    EXPECT_EQ(snapshot.glass, Artwork::fromSpans(someSpans(), someWork(), statisticsSnapshotNoon, Calendar("Asia/Tokyo"), true));
    EXPECT_EQ(snapshot.glass->day, iso("2026-06-10T00:00:00+09:00"));

    const StatisticsSnapshot withoutSpans = StatisticsSnapshot::withSpans(
        {.works = someWork(), .at = statisticsSnapshotNoon, .language = Language::english, .spans = std::nullopt, .running = true, .charts = std::nullopt});
    EXPECT_EQ(withoutSpans.glass, std::nullopt);

    std::vector<Domain::Activity::Interval> intervals;
    for (const auto& span : someSpans()) intervals.push_back({.id = span.id, .taskID = span.taskID, .range = span.range});
    EXPECT_EQ(StatisticsSnapshot::withActivities({.works = someWork(), .at = statisticsSnapshotNoon, .language = std::nullopt,
                                                  .activities = intervals, .running = true, .charts = std::nullopt}),
              snapshot);
}

TEST(StatisticsSnapshot, SameContentIgnoresTheUpdateInstants) {
    const StatisticsSnapshot base = statisticsSnapshotFull();
    StatisticsSnapshot later = base;
    later.updatedAt = base.updatedAt + 60;
    later.charts->asOf = base.charts->asOf + 60;
    later.glass->updatedAt = base.glass->updatedAt + 60;
    later.glass->focusExpiration = *base.glass->focusExpiration + 60;
    EXPECT_TRUE(base.hasSameContent(later));
    EXPECT_NE(base, later);

    const std::vector<std::pair<const char*, void (*)(StatisticsSnapshot&)>> changes{
        {"another language", [](StatisticsSnapshot& s) { s.language = Language::french; }},
        {"no language", [](StatisticsSnapshot& s) { s.language.reset(); }},
        {"another notice", [](StatisticsSnapshot& s) { s.notice = "Anders"; }},
        {"no notice", [](StatisticsSnapshot& s) { s.notice.reset(); }},
        {"no charts", [](StatisticsSnapshot& s) { s.charts.reset(); }},
        {"other charts", [](StatisticsSnapshot& s) { s.charts->activityCount = 3; }},
        {"no glass", [](StatisticsSnapshot& s) { s.glass.reset(); }},
        {"glass without expiry", [](StatisticsSnapshot& s) { s.glass->focusExpiration.reset(); }},
        {"glass with more debt", [](StatisticsSnapshot& s) { s.glass->debt += 1; }},
    };
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        StatisticsSnapshot changed = base;
        change(changed);
        EXPECT_FALSE(base.hasSameContent(changed));
        EXPECT_FALSE(changed.hasSameContent(base));
    }
    // Both without the optional parts.
    EXPECT_TRUE(StatisticsSnapshot{.updatedAt = statisticsSnapshotNoon}.hasSameContent(StatisticsSnapshot{.updatedAt = statisticsSnapshotNoon + 5}));
}

TEST(StatisticsSnapshot, JsonWritesPresentFieldsInOrderAndReadsNullsAsAbsent) {
    const StatisticsSnapshot snapshot = statisticsSnapshotFull();
    const std::string text = Platform::Json::dump(snapshot.toJson());
    std::vector<std::size_t> positions;
    for (const char* key : {"\"updatedAt\"", "\"language\":\"de\"", "\"glass\":{\"day\"", "\"charts\":{\"day\"", "\"notice\""})
        positions.push_back(text.find(key));
    EXPECT_NE(positions.back(), std::string::npos) << text;
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end())) << text;
    EXPECT_EQ(StatisticsSnapshot::fromJson(Platform::Json::parse(text)), snapshot);

    EXPECT_EQ(Platform::Json::dump(StatisticsSnapshot{.updatedAt = Instant(5.5)}.toJson()), R"({"updatedAt":5.5})");
    EXPECT_EQ(StatisticsSnapshot::fromJson(Platform::Json::parse(
                  R"({"notice":null,"charts":null,"glass":null,"language":null,"updatedAt":5.5,"later":[1]})")),
              StatisticsSnapshot{.updatedAt = Instant(5.5)});
}

TEST(StatisticsSnapshot, MakeReadsTheDayAndBuildsTheGlassInTheCurrentCalendar) {
    FixedCurrentTimeZone tokyo("Asia/Tokyo");
    MemoryAnalysisReading reader;
    reader.stored = storedDay();
    reader.version = {.store = Platform::Uuid::v4(), .revision = 7};
    auto making = StatisticsSnapshot::make({.reader = reader,
                                            .works = someWork(),
                                            .spans = someSpans(),
                                            .at = statisticsSnapshotNoon,
                                            .language = Language::japanese,
                                            .calendar = statisticsSnapshotBerlin,
                                            .healthy = true,
                                            .running = false});
    const StatisticsSnapshot snapshot = settled(std::move(making)).get();
    ASSERT_EQ(reader.daysRead.size(), 1u);
    EXPECT_EQ(reader.daysRead[0], ChartSnapshot::dayContaining(statisticsSnapshotNoon, statisticsSnapshotBerlin));
    EXPECT_EQ(snapshot.updatedAt, statisticsSnapshotNoon);
    EXPECT_EQ(snapshot.language, Language::japanese);
    EXPECT_EQ(snapshot.notice, std::nullopt);
    ASSERT_TRUE(snapshot.charts);
    EXPECT_EQ(snapshot.charts->timeZoneIdentifier, "Europe/Berlin");
    EXPECT_TRUE(snapshot.charts->isCurrent(statisticsSnapshotNoon, statisticsSnapshotBerlin));
    EXPECT_EQ(snapshot.charts->activityCount, 1);
    EXPECT_EQ(snapshot.glass, Artwork::fromSpans(someSpans(), someWork(), statisticsSnapshotNoon, Calendar("Asia/Tokyo"), false));

    // The same from activity intervals; with no spans at all the glass is still there.
    std::vector<Domain::Activity::Interval> intervals;
    for (const auto& span : someSpans()) intervals.push_back({.id = span.id, .taskID = span.taskID, .range = span.range});
    auto fromActivities = StatisticsSnapshot::makeFromActivities({.reader = reader,
                                                                  .works = someWork(),
                                                                  .activities = intervals,
                                                                  .at = statisticsSnapshotNoon,
                                                                  .language = Language::japanese,
                                                                  .calendar = statisticsSnapshotBerlin,
                                                                  .healthy = true,
                                                                  .running = false});
    EXPECT_EQ(settled(std::move(fromActivities)).get(), snapshot);
    auto withoutSpans = StatisticsSnapshot::make({.reader = reader, .works = {}, .spans = {}, .at = statisticsSnapshotNoon,
                                                  .language = std::nullopt, .calendar = statisticsSnapshotBerlin, .healthy = true,
                                                  .running = false});
    EXPECT_TRUE(settled(std::move(withoutSpans)).get().glass);
}

TEST(StatisticsSnapshot, MakeRefusesAnAnalysisTheStoreMovedPast) {
    MemoryAnalysisReading reader;
    reader.stored = storedDay();
    reader.moveOnRead = true;
    auto making = StatisticsSnapshot::make({.reader = reader, .works = {}, .spans = someSpans(), .at = statisticsSnapshotNoon,
                                            .language = std::nullopt, .calendar = statisticsSnapshotBerlin, .healthy = true,
                                            .running = false});
    EXPECT_THROW(settled(std::move(making)).get(), Domain::AnalysisNotReady);
}
