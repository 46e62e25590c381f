// The week strip's values, scale and bar heights, the column texts, the day titles and the spoken
// values, computed without the widgets.
#include "MacHost/FocusReview/ActivityStrip.hpp"

#include "Localization/DateFormatting.hpp"
#include "Localization/Localized.hpp"
#include "MacHost/FocusReview/ActivityLogModel.hpp"
#include "MacHost/Timeline/TimelineTestSupport.hpp"
#include "Platform/Concurrency/ManualExecutor.hpp"
#include "Platform/Concurrency/VirtualClock.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace MacHost {
namespace {

using ActivityStrip::Metric;
using ActivityStrip::Value;
using Domain::FocusAnalysis;
using Domain::TimeRange;
using Localization::Language;
using Outcome = Diagnosis::Outcome;
using Platform::Instant;

constexpr double activityStripHour = 3600;

FocusAnalysis::Attempt attempt(Outcome outcome) {
    FocusAnalysis::Attempt made;
    made.id = "a" + std::to_string(static_cast<int>(outcome));
    made.app = "Editor";
    made.seconds = 600;
    made.outcome = outcome;
    return made;
}

FocusAnalysis::Result result(double foreground, double deepWork, std::vector<FocusAnalysis::Attempt> attempts = {}) {
    FocusAnalysis::Result made;
    const Instant start(7.0e8);
    if (foreground > 0) made.timeline.foreground.push_back(TimeRange(start, start + foreground));
    if (deepWork > 0) made.timeline.deepWork.push_back(TimeRange(start, start + deepWork));
    made.attempts = std::move(attempts);
    return made;
}

TEST(ActivityStrip, MeasuresForegroundAndAttemptsOfAKeptDay) {
    const FocusAnalysis::Result day =
        result(2 * activityStripHour, activityStripHour,
               {attempt(Outcome::deepWork), attempt(Outcome::shallow), attempt(Outcome::interrupted),
                attempt(Outcome::deepWork), attempt(Outcome::shallow)});
    EXPECT_EQ(ActivityStrip::measure(day, Metric::foreground, nullptr), (Value{2 * activityStripHour, activityStripHour}));
    // Shallow attempts are not counted; the diagnosis is made when none is kept.
    EXPECT_EQ(ActivityStrip::measure(day, Metric::attempts, nullptr), (Value{3, 2}));
    // A kept diagnosis is used as it stands.
    Diagnosis kept;
    kept.attempts = {attempt(Outcome::deepWork)};
    kept.counts = {{Outcome::deepWork, 1}};
    EXPECT_EQ(ActivityStrip::measure(day, Metric::attempts, &kept), (Value{1, 1}));
    // A kept day without attempts counts zero of both, which draws no bars.
    const Value none = ActivityStrip::measure(result(activityStripHour, 0), Metric::attempts, nullptr);
    EXPECT_EQ(none, (Value{0, 0}));
    EXPECT_EQ(ActivityStrip::counts(none), "0/0");
    EXPECT_EQ(ActivityStrip::barHeight(none.total, 3), 0);
    EXPECT_EQ(ActivityStrip::barHeight(none.part, 3), 0);
    // A day without a kept analysis has no value.
    EXPECT_EQ(ActivityStrip::counts(std::nullopt), "—");
    EXPECT_EQ(ActivityStrip::counts(Value{5, 2}), "2/5");
}

TEST(ActivityStrip, TheScaleNeverFallsBelowItsFloor) {
    struct Case {
        std::map<Instant, Value> values;
        Metric metric;
        double scale;
    };
    const std::vector<Case> cases{
        {{}, Metric::foreground, 3600},
        {{}, Metric::attempts, 3},
        {{{Instant(0), {30, 0}}}, Metric::foreground, 3600},
        {{{Instant(0), {1, 1}}, {Instant(86400), {2, 0}}}, Metric::attempts, 3},
        {{{Instant(0), {7200, 10}}, {Instant(86400), {5400, 0}}}, Metric::foreground, 7200},
        {{{Instant(0), {4, 1}}, {Instant(86400), {9, 0}}}, Metric::attempts, 9},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(ActivityStrip::scale(cases[i].values, cases[i].metric), cases[i].scale) << i;
    }
}

TEST(ActivityStrip, BarHeights) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double x;
        double maximum;
        double height;
    };
    const std::vector<Case> cases{
        {30, 3600, 3},  // 0.25 points would vanish
        {1800, 3600, 15},
        {3600, 3600, 30},
        {9000, 3600, 30},
        {0, 3600, 0},
        {-5, 3600, 0},
        {10, 0, 0},
        {10, -1, 0},
        {nan, 3600, 0},
        {10, nan, 0},
        {2, 3, 20},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(ActivityStrip::barHeight(c.x, c.maximum), c.height) << c.x << " " << c.maximum;
}

TEST(ActivityStrip, SpokenValues) {
    ::LanguageScope chinese(Language::simplifiedChinese);
    EXPECT_EQ(ActivityStrip::spoken(Value{3, 1}, Metric::attempts), "深度任务 3, 满 30 分 1");
    // The product term "Deep Work" is written in Chinese script in Chinese.
    const std::string deepWork = Localization::localized("Deep Work");
    EXPECT_EQ(ActivityStrip::spoken(Value{3720, 0}, Metric::foreground), "前台 1小时2分, " + deepWork + " —");
    EXPECT_EQ(ActivityStrip::spoken(Value{3720, 1800}, Metric::foreground), "前台 1小时2分, " + deepWork + " 30分");
    EXPECT_EQ(ActivityStrip::spoken(Value{std::numeric_limits<double>::infinity(), -1}, Metric::foreground),
              "前台 —, " + deepWork + " —");
    ::LanguageScope english(Language::english);
    EXPECT_EQ(ActivityStrip::spoken(Value{3720, 0}, Metric::foreground), "Foreground 1h 2m, Deep Work —");
}

// A zone far from the process's own, so a wrong zone shows in the weekday and the day number.
class ActivityStripTitles : public ::testing::Test {
protected:
    ActivityStripTitles() {
        previous = Platform::Calendar::setCurrentZoneSource([] { return std::string("America/Los_Angeles"); });
    }
    ~ActivityStripTitles() override { Platform::Calendar::setCurrentZoneSource(previous); }

    TimeRange dayAt(int offset) const {
        const Instant start = calendar.addingDays(today, offset);
        return TimeRange(start, calendar.addingDays(start, 1));
    }

    Platform::Calendar::ZoneSource previous;
    ::LanguageScope english{Language::english};
    Platform::Calendar calendar{"Pacific/Auckland"};
    // Sunday 10 March 2024, 00:00 in Auckland (Saturday 11:00 UTC, Saturday 03:00 in Los Angeles).
    Instant today = Instant::fromUnix(1709982000);
    Instant now = today + 15 * activityStripHour;
};

TEST_F(ActivityStripTitles, TodayYesterdayAndOlderDaysInTheCalendarsZone) {
    ASSERT_EQ(calendar.startOfDay(now), today);
    struct Case {
        int offset;
        const char* title;
    };
    const std::vector<Case> cases{
        {0, "Today · Sun, Mar 10"},
        {-1, "Yesterday · Sat, Mar 9"},
        {-2, "Fri, Mar 8"},
        {-6, "Mon, Mar 4"},
        {-69, "Mon, Jan 1"},
        {-70, "Sun, Dec 31, 2023"},
    };
    for (const Case& c : cases) EXPECT_EQ(ActivityStrip::title(dayAt(c.offset), now, calendar), c.title) << c.offset;
    EXPECT_EQ(ActivityStrip::weekday(today, calendar), "Sun");
    EXPECT_EQ(ActivityStrip::dayNumber(today, calendar), "10");
    EXPECT_EQ(ActivityStrip::weekday(dayAt(-1).start, calendar), "Sat");
    EXPECT_EQ(ActivityStrip::dayNumber(dayAt(-1).start, calendar), "9");
}

TEST_F(ActivityStripTitles, AWeekWithoutKeptAnalysesHasNoValuesAndFloorScales) {
    Platform::ManualExecutor main;
    auto clock = std::make_shared<Platform::VirtualClock>(Platform::VirtualClock::Parameters{.now = now, .executor = &main});
    auto log = ActivityLogModel::make(main.executor(), clock, calendar);
    const std::vector<TimeRange> days = log->days();
    ASSERT_EQ(days.size(), 7u);
    for (const Metric metric : {Metric::foreground, Metric::attempts}) {
        const auto values = ActivityStrip::values(*log, metric);
        EXPECT_TRUE(values.empty());
        EXPECT_EQ(ActivityStrip::scale(values, metric), ActivityStrip::scaleFloor(metric));
    }
    EXPECT_EQ(ActivityStrip::scaleFloor(Metric::foreground), 3600);
    EXPECT_EQ(ActivityStrip::scaleFloor(Metric::attempts), 3);
    EXPECT_EQ(ActivityStrip::title(days.back(), *log), "Today · Sun, Mar 10");
    EXPECT_EQ(ActivityStrip::title(days.front(), *log), "Mon, Mar 4");
    log.reset();
    main.drain();
}

TEST_F(ActivityStripTitles, ChineseTitles) {
    ::LanguageScope chinese(Language::simplifiedChinese);
    const std::string date = Localization::date(today, Localization::DateTemplate{"MMMEd"}, "Pacific/Auckland");
    EXPECT_EQ(ActivityStrip::title(dayAt(0), now, calendar), "今天 · " + date);
    EXPECT_NE(date.find("10"), std::string::npos);
    EXPECT_EQ(ActivityStrip::title(dayAt(-2), now, calendar),
              Localization::date(dayAt(-2).start, Localization::DateTemplate{"MMMEd"}, "Pacific/Auckland"));
    EXPECT_EQ(ActivityStrip::title(dayAt(-1), now, calendar).rfind("昨天 · ", 0), 0u);
}

}  // namespace
}  // namespace MacHost
