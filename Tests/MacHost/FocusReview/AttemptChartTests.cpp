#include "MacHost/FocusReview/AttemptChart.hpp"
#include "MacHost/FocusReview/AttemptRow.hpp"
#include "MacHost/FocusReview/AttemptTimeline.hpp"
#include "MacHost/FocusReview/DiagnosisInk.hpp"
#include "MacHost/FocusReview/SourceIconView.hpp"

#include "Localization/Localization.hpp"
#include "Support/WidgetRender.hpp"
#include "Localization/PreferenceScope.hpp"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QCoreApplication>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace MacHost {
namespace {

using AttemptChartAttempt = Diagnosis::Attempt;
using Outcome = Diagnosis::Outcome;
using Task = Domain::Activity::Task;

// 2026-12-14 00:00 UTC.
constexpr Platform::Instant attemptChartMidnight = Platform::Instant::fromUnix(1797206400);

Platform::Instant at(int hour, int minute) { return attemptChartMidnight + hour * 3600.0 + minute * 60.0; }

AttemptChartAttempt attemptChartAttempt(std::string id, Platform::Instant start, double seconds, Outcome outcome, std::string title,
                std::optional<std::string> taskID = std::nullopt) {
    AttemptChartAttempt result;
    result.id = std::move(id);
    result.startedAt = start;
    result.seconds = seconds;
    result.outcome = outcome;
    result.app = "Code";
    result.title = std::move(title);
    result.taskID = std::move(taskID);
    return result;
}

Task attemptChartTask(std::string id, std::string appID) {
    Task result;
    result.id = std::move(id);
    result.appID = std::move(appID);
    return result;
}

// A live morning of five shown attempts and a shallow one; the fourth ended in a switch to Safari.
Diagnosis fiveAttempts() {
    Diagnosis diagnosis;
    AttemptChartAttempt interrupted = attemptChartAttempt("d", at(10, 5), 14 * 60.0, Outcome::interrupted, "Review: focus feed", "t2");
    interrupted.departure = AttemptChartAttempt::Departure{.app = "Safari", .title = "News", .taskID = "t9", .at = at(10, 19)};
    AttemptChartAttempt running = attemptChartAttempt("e", at(10, 40), 38 * 60.0, Outcome::deepWork, "Tolvi · AttemptChart.cpp", "t1");
    running.running = true;
    diagnosis.attempts = {
        attemptChartAttempt("a", at(8, 50), 9 * 60.0, Outcome::short_, "Design notes", "t3"),
        attemptChartAttempt("b", at(9, 2), 44 * 60.0, Outcome::deepWork, "Tolvi · Diagnosis.cpp", "t1"),
        attemptChartAttempt("s", at(9, 50), 5 * 60.0, Outcome::shallow, "Inbox", "t4"),
        attemptChartAttempt("c", at(9, 51), 6 * 60.0, Outcome::away, "Weekly plan", "unknown"),
        interrupted,
        running,
    };
    for (const AttemptChartAttempt& each : diagnosis.attempts) ++diagnosis.counts[each.outcome];
    return diagnosis;
}

struct Opened {
    int count = 0;
    std::function<void()> action() {
        return [this] { ++count; };
    }
};

std::unique_ptr<AttemptChart> chartOf(Diagnosis diagnosis, Opened& opened, std::vector<Task> tasks = {}) {
    auto chart = std::make_unique<AttemptChart>(AttemptChart::Fields{.diagnosis = std::move(diagnosis),
                                                                     .tasks = std::move(tasks),
                                                                     .now = at(11, 18),
                                                                     .calendar = Platform::Calendar("UTC"),
                                                                     .open = opened.action()},
                                                nullptr, nullptr);
    chart->resize(386, chart->height());
    return chart;
}

// The texts of the chart's text lines, in order.
std::vector<QString> names(const QWidget& widget) {
    std::vector<QString> result;
    for (const QWidget* child : widget.findChildren<QWidget*>()) {
        if (!child->accessibleName().isEmpty()) result.push_back(child->accessibleName());
    }
    return result;
}

bool has(const std::vector<QString>& texts, const char* text) {
    return std::find(texts.begin(), texts.end(), QString::fromUtf8(text)) != texts.end();
}

class AttemptChartTests : public ::testing::Test {
protected:
    LanguageScope chinese_{Localization::Language::simplifiedChinese};
};

TEST_F(AttemptChartTests, WithoutShownAttemptsTheCardSaysSoAndDrawsNoTimeline) {
    Diagnosis shallow;
    shallow.attempts = {attemptChartAttempt("s", at(9, 0), 600, Outcome::shallow, "Inbox")};
    for (const Diagnosis& diagnosis : {Diagnosis{}, shallow}) {
        Opened opened;
        const auto chart = chartOf(diagnosis, opened);
        EXPECT_EQ(chart->timeline(), nullptr);
        EXPECT_TRUE(chart->rows().empty());
        const std::vector<QString> texts = names(*chart);
        EXPECT_TRUE(has(texts, "今日尝试"));
        EXPECT_TRUE(has(texts, "满 30 分进入深度工作"));
        EXPECT_TRUE(has(texts, "今天还没有深度任务的尝试"));
        EXPECT_EQ(chart->model().badge, "0 次");
    }
}

TEST_F(AttemptChartTests, FiveAttemptsGiveAllFiveBarsAndTheLastThreeAsRows) {
    Opened opened;
    const auto chart = chartOf(fiveAttempts(), opened,
                               {attemptChartTask("t1", "com.microsoft.VSCode"), attemptChartTask("t9", "org.mozilla.firefox"),
                                attemptChartTask("t1", "org.gnome.gedit")});
    ASSERT_NE(chart->timeline(), nullptr);
    const AttemptTimeline& timeline = *chart->timeline();
    EXPECT_EQ(timeline.height(), 85);
    EXPECT_TRUE(timeline.fields().live);
    EXPECT_EQ(timeline.fields().now, at(11, 18));
    EXPECT_EQ(timeline.fields().marked, (std::set<std::string>{"c", "d", "e"}));
    EXPECT_EQ(timeline.model().bars.size(), 5u);
    EXPECT_EQ(timeline.accessibleDescription(), QStringLiteral("5 次"));

    ASSERT_EQ(chart->rows().size(), 3u);
    EXPECT_EQ(chart->rows()[0]->model().title, "Weekly plan");
    EXPECT_EQ(chart->rows()[1]->model().resultText, "切到 Safari");
    EXPECT_EQ(chart->rows()[2]->model().resultText, "进行中");
    // An unknown task still has its row, without a task's icon.
    EXPECT_EQ(chart->rows()[0]->model().taskIcon.appID, std::nullopt);
    // Of two tasks with one id the first is used, for rows and for departures.
    EXPECT_EQ(chart->rows()[2]->model().taskIcon.appID, "com.microsoft.VSCode");
    EXPECT_EQ(std::get<AttemptSource>(chart->rows()[1]->model().resultIcon).appID, "org.mozilla.firefox");
    ASSERT_EQ(timeline.iconViews().size(), 1u);
    EXPECT_EQ(timeline.iconViews()[0].first, "d");
    EXPECT_EQ(timeline.iconViews()[0].second->fields().appID, "org.mozilla.firefox");

    const std::vector<QString> texts = names(*chart);
    EXPECT_TRUE(has(texts, "更早 2 次"));
    EXPECT_FALSE(has(texts, "今天还没有深度任务的尝试"));
    EXPECT_EQ(chart->model().badge, "5 次");
}

TEST_F(AttemptChartTests, ThreeAttemptsShowNoEarlierCountAndFourShowOne) {
    Diagnosis diagnosis = fiveAttempts();
    diagnosis.attempts.erase(diagnosis.attempts.begin(), diagnosis.attempts.begin() + 3);  // a, b, s
    Opened opened;
    const auto three = chartOf(diagnosis, opened);
    EXPECT_EQ(three->rows().size(), 3u);
    for (const QString& text : names(*three)) EXPECT_FALSE(text.contains(QStringLiteral("更早"))) << text.toStdString();

    diagnosis.attempts.insert(diagnosis.attempts.begin(), fiveAttempts().attempts[0]);
    const auto four = chartOf(diagnosis, opened);
    EXPECT_EQ(four->rows().size(), 3u);
    EXPECT_TRUE(has(names(*four), "更早 1 次"));
}

TEST_F(AttemptChartTests, AClickAnywhereAndTheAccessibilityActionOpenTheReview) {
    Opened opened;
    const auto chart = chartOf(fiveAttempts(), opened);
    EXPECT_EQ(chart->objectName(), QStringLiteral("tolvi.attempts"));
    EXPECT_EQ(chart->toolTip(), QStringLiteral("打开复盘"));

    QTest::mouseClick(chart.get(), Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(opened.count, 1);
    // On the timeline and on a row: their children leave the click to the card.
    QTest::mouseClick(chart->timeline(), Qt::LeftButton, {}, QPoint(100, 40));
    EXPECT_EQ(opened.count, 2);
    QTest::mouseClick(chart->rows()[1], Qt::LeftButton, {}, QPoint(30, 14));
    EXPECT_EQ(opened.count, 3);

    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(chart.get());
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::Button);
    QAccessibleActionInterface* actions = accessible->actionInterface();
    ASSERT_NE(actions, nullptr);
    EXPECT_EQ(actions->actionNames(), QStringList{QStringLiteral("打开复盘")});
    actions->doAction(QStringLiteral("打开复盘"));
    EXPECT_EQ(opened.count, 4);
    actions->doAction(QStringLiteral("something else"));
    EXPECT_EQ(opened.count, 4);
}

TEST_F(AttemptChartTests, HoveringRaisesTheRingAndInksTheChevron) {
    Opened opened;
    QWidget window;
    window.resize(440, 500);
    auto chart = chartOf(fiveAttempts(), opened);
    chart->setParent(&window);
    chart->move(20, 20);
    AttemptChart* card = chart.release();
    window.show();
    QCoreApplication::processEvents();

    EXPECT_FALSE(card->hovering());
    EXPECT_EQ(card->ringColor(), DiagnosisInk::ink().withOpacity(0));
    EXPECT_EQ(card->chevronColor(), DiagnosisInk::faint());
    for (const QPoint inside : {QPoint(30, 30), card->pos() + card->rows()[0]->mapTo(card, QPoint(40, 10))}) {
        QTest::mouseMove(&window, inside);
        EXPECT_TRUE(card->hovering());
        EXPECT_EQ(card->ringColor(), DiagnosisInk::ink().withOpacity(0.18));
        EXPECT_EQ(card->chevronColor(), DiagnosisInk::ink());
    }
    QTest::mouseMove(&window, QPoint(5, 5));
    EXPECT_FALSE(card->hovering());
    EXPECT_EQ(card->ringColor(), DiagnosisInk::ink().withOpacity(0));
    EXPECT_EQ(card->chevronColor(), DiagnosisInk::faint());
    EXPECT_EQ(opened.count, 0);
}

TEST_F(AttemptChartTests, TheTimelineAndEachRowAreSingleAccessibleElements) {
    Opened opened;
    const auto chart = chartOf(fiveAttempts(), opened);
    const AttemptTimeline& timeline = *chart->timeline();
    EXPECT_EQ(timeline.accessibleName(), QStringLiteral("今日尝试"));
    EXPECT_EQ(timeline.accessibleDescription(), QStringLiteral("5 次"));
    const AttemptRow& row = *chart->rows()[1];
    EXPECT_EQ(row.accessibleName(), QStringLiteral("10:05 · Review: focus feed"));
    EXPECT_EQ(row.accessibleDescription(), QStringLiteral("14′ · 切到 Safari"));
    EXPECT_EQ(row.toolTip(), QStringLiteral("Review: focus feed"));
    EXPECT_EQ(row.height(), 28);
    // The icons inside are no elements of their own.
    EXPECT_TRUE(row.taskIcon()->accessibleName().isEmpty());
    ASSERT_NE(row.resultIcon(), nullptr);
    EXPECT_EQ(row.resultIcon()->fields().size, 14);
    EXPECT_EQ(chart->rows()[2]->resultIcon(), nullptr);
}

TEST_F(AttemptChartTests, TheDeparturesIconStandsAtItsLabelAndFollowsTheWidth) {
    Opened opened;
    const auto chart = chartOf(fiveAttempts(), opened);
    chart->show();
    AttemptTimeline& timeline = *chart->timeline();
    for (int width : {368, 500}) {
        timeline.resize(width, timeline.height());
        const auto& bars = timeline.model().bars;
        const auto bar = std::find_if(bars.begin(), bars.end(), [](const auto& each) { return each.id == "d"; });
        ASSERT_NE(bar, bars.end());
        ASSERT_TRUE(bar->label.has_value());
        const SourceIconView* icon = timeline.iconViews()[0].second;
        EXPECT_EQ(icon->x(), static_cast<int>(std::lround(bar->label->x))) << width;
        EXPECT_EQ(icon->width(), 12);
        EXPECT_GE(icon->y(), bar->label->y - 1);
    }
}

class ChartSheet : public QWidget {
public:
    explicit ChartSheet(Opened& opened) {
        auto* stack = new QVBoxLayout(this);
        stack->setContentsMargins(16, 16, 16, 16);
        auto chart = chartOf(fiveAttempts(), opened,
                             {attemptChartTask("t1", "com.microsoft.VSCode"), attemptChartTask("t9", "org.mozilla.firefox")});
        chart->setFixedWidth(386);
        stack->addWidget(chart.release());
    }
};

TEST_F(AttemptChartTests, Renders) {
    for (Localization::Language language :
         {Localization::Language::english, Localization::Language::simplifiedChinese}) {
        SCOPED_TRACE(std::string(language.rawValue()));
        Opened opened;
        const ::Testing::WidgetRender render = ::Testing::renderWidget(
            "MacHost", "AttemptChartFiveLive", language, [&] { return std::make_unique<ChartSheet>(opened); });
        EXPECT_TRUE(render.complete()) << render.problems();
        EXPECT_EQ(render.image.devicePixelRatio(), 2);
    }
}

}  // namespace
}  // namespace MacHost
