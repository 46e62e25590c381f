// The week strip, the day heading, the figure card, the empty placeholder and the search field over
// an activity log model whose kept analyses the tests set directly; animations never run because the
// widgets are not shown, so every check sees the end state.
#include "MacHost/FocusReview/ActivityLogViews.hpp"

#include "MacHost/FocusReview/ActivityLogModel.hpp"
#include "MacHost/FocusReview/DiagnosisInk.hpp"
#include "MacHost/Timeline/TimelineTestSupport.hpp"
#include "MacHost/PageKit/TodayActivity.hpp"
#include "Platform/Concurrency/ManualExecutor.hpp"
#include "Platform/Concurrency/VirtualClock.hpp"
#include "Support/WidgetRender.hpp"
#include "Localization/Localized.hpp"

#include <QLineEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace MacHost {
namespace {

using ActivityStrip::Metric;
using Domain::FocusAnalysis;
using Domain::TimeRange;
using Localization::Language;
using Outcome = Diagnosis::Outcome;
using Platform::Instant;

constexpr double activityLogViewsHour = 3600;

FocusAnalysis::Result kept(const TimeRange& day, double foreground, double deepWork, std::vector<Outcome> outcomes) {
    FocusAnalysis::Result made;
    made.day = day;
    if (foreground > 0) made.timeline.foreground.push_back(TimeRange(day.start, day.start + foreground));
    if (deepWork > 0) made.timeline.deepWork.push_back(TimeRange(day.start, day.start + deepWork));
    for (std::size_t i = 0; i < outcomes.size(); ++i) {
        FocusAnalysis::Attempt attempt;
        attempt.id = "a" + std::to_string(i);
        attempt.app = "Editor";
        attempt.startedAt = day.start + activityLogViewsHour * static_cast<double>(i + 1);
        attempt.seconds = 900;
        attempt.outcome = outcomes[i];
        made.attempts.push_back(attempt);
    }
    return made;
}

class ActivityLogViewsTest : public ::testing::Test {
protected:
    ActivityLogViewsTest() { log = ActivityLogModel::make(main.executor(), clock, calendar); }
    ~ActivityLogViewsTest() override {
        log.reset();
        main.drain();
    }

    TimeRange dayAt(int offset) const {
        return TodayActivity::day(calendar.addingDays(clock->now(), offset), calendar);
    }
    // Keeps analyses of the given days, as the model does after reading them.
    void keep(const std::map<int, FocusAnalysis::Result>& days) {
        std::map<Instant, FocusAnalysis::Result> results;
        std::map<Instant, Diagnosis> diagnoses;
        for (const auto& [offset, result] : days) {
            results.emplace(dayAt(offset).start, result);
            diagnoses.emplace(dayAt(offset).start, Diagnosis(result));
        }
        log->results = std::move(results);
        log->diagnoses = std::move(diagnoses);
    }
    void keepWeek() {
        std::map<int, FocusAnalysis::Result> days;
        for (int offset = 0; offset > -7; --offset) {
            days.emplace(offset, kept(dayAt(offset), (2 - offset) * activityLogViewsHour, (-offset % 3) * 1800,
                                      {Outcome::deepWork, Outcome::interrupted, Outcome::shallow}));
        }
        keep(days);
    }

    ::LanguageScope english{Language::english};
    // The model's zone is far from the process's, whose zone is UTC in tests.
    Platform::Calendar calendar{"Pacific/Auckland"};
    Platform::ManualExecutor main;
    // Sunday 10 March 2024, 15:00 in Auckland.
    std::shared_ptr<Platform::VirtualClock> clock = std::make_shared<Platform::VirtualClock>(
        Platform::VirtualClock::Parameters{.now = Instant::fromUnix(1709982000 + 15 * activityLogViewsHour), .executor = &main});
    std::shared_ptr<ActivityLogModel> log;
};

TEST_F(ActivityLogViewsTest, AWeekWithoutKeptAnalysesShowsSevenTracks) {
    for (const Metric metric : {Metric::foreground, Metric::attempts}) {
        ActivityWeekStrip strip(log, metric);
        ASSERT_EQ(strip.columns().size(), 7u);
        for (const ActivityDayColumn* column : strip.columns()) {
            EXPECT_FALSE(column->fields().value);
            EXPECT_FALSE(column->barHeights());
            EXPECT_EQ(column->fields().maximum, metric == Metric::foreground ? 3600 : 3);
            EXPECT_TRUE(column->accessibleDescription().isEmpty());
        }
        // The weekday and the day number in the model's zone: Saturday 11:00 UTC is Sunday there.
        EXPECT_EQ(strip.columns().back()->weekday(), "Sun");
        EXPECT_EQ(strip.columns().back()->dayNumber(), "10");
        EXPECT_EQ(strip.columns().front()->weekday(), "Mon");
        EXPECT_EQ(strip.columns().front()->dayNumber(), "4");
        EXPECT_EQ(strip.columns().back()->counts(), metric == Metric::attempts ? std::optional<QString>("—") : std::nullopt);
    }
}

TEST_F(ActivityLogViewsTest, WeekButtonsMoveTheWeekAndTheNextOneStopsAtToday) {
    ActivityWeekStrip strip(log, Metric::foreground);
    EXPECT_TRUE(strip.previousButton()->isEnabled());
    EXPECT_FALSE(strip.nextButton()->isEnabled());
    EXPECT_EQ(strip.previousButton()->accessibleName(), "Previous week");
    EXPECT_EQ(strip.nextButton()->accessibleName(), "Next week");
    strip.previousButton()->click();
    main.drain();
    EXPECT_EQ(*log->lastDay, dayAt(-7).start);
    EXPECT_TRUE(strip.nextButton()->isEnabled());
    EXPECT_EQ(strip.columns().back()->fields().day, dayAt(-7));
    EXPECT_EQ(strip.columns().back()->dayNumber(), "3");
    strip.nextButton()->click();
    main.drain();
    EXPECT_EQ(*log->lastDay, dayAt(0).start);
    EXPECT_FALSE(strip.nextButton()->isEnabled());
}

TEST_F(ActivityLogViewsTest, AColumnClickSelectsItsDayAndColumnsSpeakTheirDay) {
    keep({{0, kept(dayAt(0), 3720, 0, {})}, {-2, kept(dayAt(-2), 2 * activityLogViewsHour, 1800, {})}});
    ActivityWeekStrip strip(log, Metric::foreground);
    ActivityDayColumn* twoDaysBack = strip.columns()[4];
    ASSERT_EQ(twoDaysBack->fields().day, dayAt(-2));
    EXPECT_TRUE(strip.columns()[6]->fields().chosen);
    EXPECT_TRUE(strip.columns()[6]->isChecked());
    EXPECT_TRUE(strip.columns()[6]->fields().today);
    twoDaysBack->click();
    main.drain();
    EXPECT_EQ(*log->day, dayAt(-2));
    EXPECT_TRUE(twoDaysBack->isChecked());
    EXPECT_FALSE(strip.columns()[6]->isChecked());
    // Clicking the chosen day again keeps it chosen.
    twoDaysBack->click();
    main.drain();
    EXPECT_EQ(*log->day, dayAt(-2));
    EXPECT_TRUE(twoDaysBack->isChecked());
    EXPECT_TRUE(strip.columns()[6]->fields().today);
    for (const ActivityDayColumn* column : strip.columns()) {
        EXPECT_EQ(column->accessibleName().toStdString(), ActivityDayHeading::title(column->fields().day, *log));
    }
    EXPECT_EQ(strip.columns()[6]->accessibleName(), "Today · Sun, Mar 10");
    EXPECT_EQ(strip.columns()[5]->accessibleName(), "Yesterday · Sat, Mar 9");
    EXPECT_EQ(strip.columns()[6]->accessibleDescription(), "Foreground 1h 2m, Deep Work —");
    EXPECT_EQ(twoDaysBack->accessibleDescription(), "Foreground 2h 0m, Deep Work 30m");
    EXPECT_TRUE(strip.columns()[5]->accessibleDescription().isEmpty());
    // Two hours make the scale; 3720 s of it is 15.5 points.
    EXPECT_EQ(twoDaysBack->fields().maximum, 2 * activityLogViewsHour);
    EXPECT_EQ(twoDaysBack->barHeights(), (std::pair<double, double>{30, 7.5}));
    const auto today = strip.columns()[6]->barHeights();
    ASSERT_TRUE(today);
    EXPECT_DOUBLE_EQ(today->first, 15.5);
    EXPECT_EQ(today->second, 0);
}

TEST_F(ActivityLogViewsTest, AttemptColumnsCountDeepWorkOverAttemptsOrShowADash) {
    keep({{0, kept(dayAt(0), activityLogViewsHour, 0, {Outcome::deepWork, Outcome::shallow, Outcome::interrupted, Outcome::deepWork})},
          {-1, kept(dayAt(-1), activityLogViewsHour, 0, {})}});
    ActivityWeekStrip strip(log, Metric::attempts);
    EXPECT_EQ(strip.columns()[6]->counts(), "2/3");
    EXPECT_EQ(strip.columns()[6]->barHeights(), (std::pair<double, double>{30, 20}));
    EXPECT_EQ(strip.columns()[6]->accessibleDescription(), "Demanding 3, 30 min 2");
    EXPECT_EQ(strip.columns()[5]->counts(), "0/0");
    EXPECT_EQ(strip.columns()[5]->barHeights(), (std::pair<double, double>{0, 0}));
    EXPECT_EQ(strip.columns()[4]->counts(), "—");
    EXPECT_FALSE(strip.columns()[4]->barHeights());
    // Newly kept analyses reach the strip.
    keep({{-2, kept(dayAt(-2), activityLogViewsHour, 0, {Outcome::interrupted})}});
    EXPECT_EQ(strip.columns()[4]->counts(), "0/1");
    EXPECT_EQ(strip.columns()[6]->counts(), "—");
}

TEST_F(ActivityLogViewsTest, TheHeadingShowsLoadingAndLeadsBackToToday) {
    ActivityDayHeading heading(log);
    EXPECT_EQ(heading.titleText(), "Today · Sun, Mar 10");
    EXPECT_TRUE(heading.progress()->isHidden());
    EXPECT_TRUE(heading.todayButton()->isHidden());
    log->loading = true;
    EXPECT_FALSE(heading.progress()->isHidden());
    log->loading = false;
    EXPECT_TRUE(heading.progress()->isHidden());
    log->select(dayAt(-3));
    main.drain();
    EXPECT_EQ(heading.titleText(), "Thu, Mar 7");
    EXPECT_FALSE(heading.todayButton()->isHidden());
    EXPECT_EQ(heading.todayButton()->text(), "Back to today");
    heading.todayButton()->click();
    main.drain();
    EXPECT_EQ(*log->day, dayAt(0));
    EXPECT_EQ(heading.titleText(), "Today · Sun, Mar 10");
    EXPECT_TRUE(heading.todayButton()->isHidden());
}

TEST(ActivitySearchFieldTests, TheClearButtonEmptiesTheTextAndGoes) {
    std::vector<QString> written;
    ActivitySearchField field("", [&](const QString& text) { written.push_back(text); }, "Search activities",
                              QString("Search titles, sources or addresses"));
    EXPECT_EQ(field.field()->accessibleName(), "Search titles, sources or addresses");
    EXPECT_EQ(field.field()->placeholderText(), "Search activities");
    EXPECT_TRUE(field.clearButton()->isHidden());
    field.field()->setText("notes");
    EXPECT_FALSE(field.clearButton()->isHidden());
    EXPECT_EQ(field.clearButton()->accessibleName(), QString::fromStdString(Localization::localized("清除搜索")));
    field.clearButton()->click();
    EXPECT_EQ(field.field()->text(), "");
    EXPECT_TRUE(field.clearButton()->isHidden());
    EXPECT_EQ(written, (std::vector<QString>{"notes", ""}));
    // Without a hint the prompt names the field.
    ActivitySearchField plain("kept", nullptr, "Search activities");
    EXPECT_EQ(plain.field()->accessibleName(), "Search activities");
    EXPECT_FALSE(plain.clearButton()->isHidden());
}

std::vector<QString> figureNames(const InstrumentCard& card) {
    std::vector<QString> names;
    for (const QWidget* child : card.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!child->accessibleName().isEmpty()) names.push_back(child->accessibleName());
    }
    return names;
}

TEST(InstrumentCardTests, EachItemIsOneElementOfLabelAndValue) {
    InstrumentCard card({{"timer", "Longest", "42′"}, {"chart.bar", "Deep Work", "1:05", DiagnosisInk::progress()}});
    EXPECT_EQ(figureNames(card), (std::vector<QString>{"Longest 42′", "Deep Work 1:05"}));
    // New values of the same items end at the new texts; other items replace the row.
    card.setItems({{"timer", "Longest", "50′"}, {"chart.bar", "Deep Work", "1:05"}});
    EXPECT_EQ(figureNames(card), (std::vector<QString>{"Longest 50′", "Deep Work 1:05"}));
    card.setItems({{"timer", "Attempts", "3"}});
    EXPECT_EQ(figureNames(card), (std::vector<QString>{"Attempts 3"}));
    EXPECT_TRUE(card.findChildren<QWidget*>("divider").empty());
    const ActivityLogEmpty empty("tray", "Nothing here");
    EXPECT_EQ(empty.title(), "Nothing here");
}

// The views side by side, for a person to look at in both languages.
class ViewsSheet : public QWidget {
public:
    explicit ViewsSheet(const std::shared_ptr<ActivityLogModel>& log) {
        auto* stack = new QVBoxLayout(this);
        stack->addWidget(new ActivityWeekStrip(log, Metric::attempts, this));
        stack->addWidget(new ActivityWeekStrip(log, Metric::foreground, this));
        stack->addWidget(new ActivityDayHeading(log, this));
        stack->addWidget(new InstrumentCard(
            {{"checkmark.seal", Localization::localized("进入深度工作"), Localization::localized("%@ 次", "2"), DiagnosisInk::progress()},
             {"timer", Localization::localized("最长尝试"), "42′"},
             {"chart.bar", Localization::localized("Deep Work"), "1:05"}},
            this));
        stack->addWidget(new ActivityLogEmpty("tray", QString::fromStdString(Localization::localized("这段时间没有活动记录")),
                                              nullptr, this));
        stack->addWidget(new ActivitySearchField("notes", nullptr, QString::fromStdString(Localization::localized("搜索活动")),
                                                 QString::fromStdString(Localization::localized("搜索标题、来源或网址")), this));
        resize(520, sizeHint().height());
    }
};

TEST_F(ActivityLogViewsTest, RendersInBothLanguages) {
    keepWeek();
    log->select(dayAt(-2));
    main.drain();
    for (const Language language : {Language::english, Language::simplifiedChinese}) {
        SCOPED_TRACE(std::string(language.rawValue()));
        const ::Testing::WidgetRender render = ::Testing::renderWidget(
            "MacHost", "ActivityLogViews", language, [&] { return std::make_unique<ViewsSheet>(log); });
        EXPECT_TRUE(render.complete()) << render.problems();
    }
}

}  // namespace
}  // namespace MacHost
