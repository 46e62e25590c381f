#include "MacHost/FocusReview/DiagnosisPanel.hpp"

#include "Domain/FocusAnalysis/HeavyDay.hpp"
#include "Localization/Localization.hpp"
#include "MacHost/FocusReview/AttemptChart.hpp"
#include "MacHost/FocusReview/AttemptFlow.hpp"
#include "MacHost/FocusReview/SourceTable.hpp"
#include "MacHost/FocusReview/StatusFooter.hpp"
#include "MacHost/Shell/PanelStyle.hpp"
#include "Support/WidgetRender.hpp"
#include "Localization/PreferenceScope.hpp"

#include <QColor>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPalette>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace MacHost {
namespace {

using Domain::FocusAnalysis;
using Outcome = FocusAnalysis::Attempt::Outcome;

// 2026-12-14 00:00 UTC.
constexpr Platform::Instant diagnosisPanelMidnight = Platform::Instant::fromUnix(1797206400);

FocusAnalysis::Result dayWith(std::vector<Outcome> outcomes) {
    FocusAnalysis::Result result;
    result.day = Domain::TimeRange(diagnosisPanelMidnight, diagnosisPanelMidnight + 86400.0);
    result.asOf = diagnosisPanelMidnight + 11 * 3600.0;
    result.visits.bins = {12, 3};
    int index = 0;
    for (Outcome outcome : outcomes) {
        FocusAnalysis::Attempt attempt;
        attempt.id = "a" + std::to_string(index);
        attempt.startedAt = diagnosisPanelMidnight + (8 + index) * 3600.0;
        attempt.seconds = 1200;
        attempt.outcome = outcome;
        attempt.app = "Code";
        attempt.title = "Notes";
        if (outcome == Outcome::interrupted) {
            static const char* const places[] = {"Safari", "Mail", "Slack", "Safari"};
            attempt.departure = FocusAnalysis::Attempt::Departure{.app = places[index % 4],
                                                                  .title = "News",
                                                                  .taskID = std::nullopt,
                                                                  .at = attempt.startedAt + 1200.0};
        }
        result.attempts.push_back(std::move(attempt));
        ++index;
    }
    return result;
}

struct Calls {
    int retry = 0;
    int openReview = 0;
    int resolveNotice = 0;
    int showMenu = 0;

    DiagnosisPanel::Actions actions() {
        return {.retry = [this] { ++retry; },
                .openReview = [this] { ++openReview; },
                .resolveNotice = [this] { ++resolveNotice; },
                .showMenu = [this] { ++showMenu; }};
    }
};

DiagnosisPanel::State stateOf(const FocusAnalysis::Result* value, bool failed = false,
                              std::optional<std::string> notice = std::nullopt) {
    return {.value = value,
            .failed = failed,
            .stale = false,
            .calendar = Platform::Calendar("UTC"),
            .notice = std::move(notice),
            .footer = {.accessibilityGranted = true, .running = true}};
}

std::vector<QString> diagnosisPanelNames(const QWidget& widget) {
    std::vector<QString> result;
    for (const QWidget* child : widget.findChildren<QWidget*>()) {
        if (!child->accessibleName().isEmpty()) result.push_back(child->accessibleName());
    }
    return result;
}

bool diagnosisPanelHas(const std::vector<QString>& texts, const char* text) {
    return std::find(texts.begin(), texts.end(), QString::fromUtf8(text)) != texts.end();
}

class DiagnosisPanelTests : public ::testing::Test {
protected:
    LanguageScope chinese_{Localization::Language::simplifiedChinese};
    Platform::FixedCurrentTimeZone zone_{"UTC"};
    Calls calls_;
};

TEST_F(DiagnosisPanelTests, WithoutAnalysisShowsDashesLoadingBarsAndFooter) {
    DiagnosisPanel panel(stateOf(nullptr), calls_.actions(), nullptr, nullptr);
    EXPECT_EQ(panel.objectName(), QStringLiteral("tolvi.diagnosis"));
    EXPECT_EQ(panel.width(), 420);
    ASSERT_NE(panel.titleRow(), nullptr);
    EXPECT_TRUE(panel.titleRow()->accessibleName().startsWith(QString::fromUtf8("— 次进入深度工作")));
    EXPECT_EQ(panel.headerRetry(), nullptr);
    EXPECT_EQ(panel.flow(), nullptr);
    EXPECT_EQ(panel.chart(), nullptr);
    EXPECT_EQ(panel.sources(), nullptr);
    EXPECT_EQ(panel.notice(), nullptr);
    ASSERT_EQ(panel.figures().size(), 3u);
    EXPECT_TRUE(panel.figures()[0]->accessibleName().endsWith(QStringLiteral("0:00")));
    EXPECT_TRUE(panel.figures()[1]->accessibleName().endsWith(QString::fromUtf8("—")));
    EXPECT_TRUE(panel.figures()[2]->accessibleName().endsWith(QString::fromUtf8("0′")));
    EXPECT_EQ(panel.figures()[1]->toolTip(), QString::fromUtf8("同一活动的连续前台记录"));
    ASSERT_EQ(panel.loadingBars().size(), 3u);
    for (QWidget* bar : panel.loadingBars()) {
        EXPECT_EQ(bar->accessibleName(), QString::fromUtf8("正在更新"));
        EXPECT_EQ(bar->height(), 40);
    }
    ASSERT_NE(panel.footer(), nullptr);
    EXPECT_TRUE(panel.footer()->labeled());
}

TEST_F(DiagnosisPanelTests, FailureWithoutAnalysisRetriesFromBothButtons) {
    DiagnosisPanel panel(stateOf(nullptr, true), calls_.actions(), nullptr, nullptr);
    EXPECT_TRUE(panel.loadingBars().empty());
    ASSERT_NE(panel.placeholderRetry(), nullptr);
    ASSERT_NE(panel.headerRetry(), nullptr);
    EXPECT_EQ(panel.headerRetry()->text(), QString::fromUtf8("重试"));
    EXPECT_TRUE(diagnosisPanelHas(diagnosisPanelNames(panel), "更新失败"));
    panel.placeholderRetry()->click();
    panel.headerRetry()->click();
    EXPECT_EQ(calls_.retry, 2);
}

TEST_F(DiagnosisPanelTests, ResultShowsFlowChartAndSources) {
    const FocusAnalysis::Result empty = dayWith({});
    DiagnosisPanel panel(stateOf(&empty), calls_.actions(), nullptr, nullptr);
    EXPECT_EQ(panel.flow(), nullptr);
    EXPECT_TRUE(diagnosisPanelHas(diagnosisPanelNames(panel), "今天还没有深度任务的尝试"));
    EXPECT_TRUE(panel.titleRow()->accessibleName().startsWith(QString::fromUtf8("0 次进入深度工作")));
    EXPECT_TRUE(panel.titleRow()->accessibleName().contains(QString::fromUtf8("截至 11:00")));
    ASSERT_NE(panel.chart(), nullptr);
    ASSERT_NE(panel.sources(), nullptr);
    EXPECT_TRUE(panel.loadingBars().empty());

    for (Outcome outcome : {Outcome::shallow, Outcome::interrupted}) {
        const FocusAnalysis::Result one = dayWith({outcome});
        panel.setState(stateOf(&one));
        ASSERT_NE(panel.flow(), nullptr);
        EXPECT_DOUBLE_EQ(panel.flow()->layoutWidth(), 374);
        EXPECT_FALSE(panel.model().noAttempts);
    }
    // The last result's departure is the table's only source, limited to three lines.
    ASSERT_NE(panel.sources(), nullptr);
    EXPECT_EQ(panel.sources()->model().lines.size(), 1u);
    EXPECT_EQ(panel.sources()->model().title, "打断来源");

    panel.chart()->activate();
    EXPECT_EQ(calls_.openReview, 1);
}

TEST_F(DiagnosisPanelTests, NoticeViewOnlyWithANotice) {
    const FocusAnalysis::Result result = dayWith({Outcome::deepWork});
    DiagnosisPanel panel(stateOf(&result, false, "需要授权辅助功能。"), calls_.actions(), nullptr, nullptr);
    ASSERT_NE(panel.notice(), nullptr);
    EXPECT_EQ(panel.notice()->accessibleName(), QString::fromUtf8("需要授权辅助功能。"));
    panel.notice()->click();
    EXPECT_EQ(calls_.resolveNotice, 1);
    const int before = panel.height();
    panel.setState(stateOf(&result));
    EXPECT_EQ(panel.notice(), nullptr);
    EXPECT_LT(panel.height(), before);
}

// Content rebuilt while the panel is on screen is measured whole at once, before any event runs:
// each shape is exactly as tall as the same shape built off screen, every section shown.
TEST_F(DiagnosisPanelTests, ARebuildWhileShownTakesTheWholeContentsHeight) {
    const FocusAnalysis::Result empty = dayWith({});
    const FocusAnalysis::Result day = dayWith({Outcome::deepWork, Outcome::interrupted});
    struct Shape {
        const char* name;
        DiagnosisPanel::State state;
    };
    const Shape shapes[] = {
        {"an empty day", stateOf(&empty)},
        {"a day with a notice", stateOf(&day, false, "需要授权辅助功能。")},
        {"a failure", stateOf(nullptr, true)},
        {"a day", stateOf(&day)},
        {"loading again", stateOf(nullptr)},
    };
    DiagnosisPanel shown(stateOf(nullptr), calls_.actions(), nullptr, nullptr);
    shown.setAttribute(Qt::WA_DontShowOnScreen);
    shown.show();
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        shown.setState(shape.state);
        const DiagnosisPanel offScreen(shape.state, calls_.actions(), nullptr, nullptr);
        EXPECT_EQ(shown.height(), offScreen.height());
        EXPECT_EQ(shown.sizeHint(), offScreen.sizeHint());
        EXPECT_EQ(shown.sizeHint(), QSize(420, offScreen.height()));
        for (const QWidget* section : shown.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            EXPECT_FALSE(section->isHidden()) << section->metaObject()->className();
    }
}

TEST_F(DiagnosisPanelTests, EqualStateRepaintsWithoutRebuilding) {
    const FocusAnalysis::Result result = dayWith({Outcome::deepWork, Outcome::interrupted});
    DiagnosisPanel panel(stateOf(&result), calls_.actions(), nullptr, nullptr);
    EXPECT_EQ(panel.builds(), 1);
    const FocusAnalysis::Result again = dayWith({Outcome::deepWork, Outcome::interrupted});
    panel.setState(stateOf(&again));
    EXPECT_EQ(panel.builds(), 1);
    DiagnosisPanel::State stale = stateOf(&again);
    stale.stale = true;
    panel.setState(stale);
    EXPECT_EQ(panel.builds(), 2);
    EXPECT_TRUE(panel.titleRow()->accessibleName().contains(QString::fromUtf8("正在更新")));
    // A footer change alone leaves the content as it is.
    DiagnosisPanel::State stopped = stale;
    stopped.footer.running = false;
    panel.setState(stopped);
    EXPECT_EQ(panel.builds(), 2);
    EXPECT_EQ(panel.footer()->recording()->accessibleName(), QString::fromUtf8("未在记录"));
    panel.footer()->menuButton()->click();
    EXPECT_EQ(calls_.showMenu, 1);
}

// A heavy day: 20,000 spans projected at its analysis instant.
const FocusAnalysis::Result& heavyDay() {
    static const FocusAnalysis::Result result =
        FocusAnalysis::project(Domain::AnalysisTesting::heavyDay(20000), std::nullopt, true);
    return result;
}

TEST_F(DiagnosisPanelTests, Renders) {
    struct Sheet {
        const char* name;
        const FocusAnalysis::Result* value;
        bool failed;
        std::optional<std::string> notice;
        bool dark;
    };
    // A morning of seven attempts, four of them ended by a switch elsewhere.
    const FocusAnalysis::Result interrupted =
        dayWith({Outcome::deepWork, Outcome::interrupted, Outcome::short_, Outcome::interrupted, Outcome::interrupted,
                 Outcome::away, Outcome::interrupted});
    const std::vector<Sheet> sheets = {
        {"DiagnosisPanelHeavyDay", &heavyDay(), false, std::nullopt, false},
        {"DiagnosisPanelHeavyDayDark", &heavyDay(), false, "Disk I/O error", true},
        {"DiagnosisPanelInterruptedDay", &interrupted, false, std::nullopt, false},
        {"DiagnosisPanelNoResult", nullptr, false, std::nullopt, false},
        {"DiagnosisPanelFailure", nullptr, true, std::nullopt, false},
    };
    for (const Sheet& sheet : sheets) {
        for (Localization::Language language :
             {Localization::Language::english, Localization::Language::simplifiedChinese}) {
            SCOPED_TRACE(std::string(sheet.name) + " " + std::string(language.rawValue()));
            const ::Testing::WidgetRender render =
                ::Testing::renderWidget("MacHost", sheet.name, language, [&]() -> std::unique_ptr<QWidget> {
                    DiagnosisPanel::State state = stateOf(sheet.value, sheet.failed, sheet.notice);
                    state.calendar = Platform::Calendar("UTC");
                    auto panel = std::make_unique<DiagnosisPanel>(state, DiagnosisPanel::Actions{}, nullptr, nullptr);
                    if (sheet.dark) {
                        // The kit's cards follow the palette, the panel's own views the forced scheme.
                        QPalette palette = panel->palette();
                        palette.setColor(QPalette::Window, QColor(0x1c, 0x1c, 0x1e));
                        palette.setColor(QPalette::WindowText, QColor(0xf2, 0xf2, 0xf2));
                        panel->setPalette(palette);
                        PanelStyle::forceDark(*panel, true);
                    }
                    return panel;
                });
            EXPECT_TRUE(render.complete()) << render.problems();
        }
    }
}

}  // namespace
}  // namespace MacHost

namespace MacHost {
namespace {

// The runtime's failure text carries tokens with no place to break: a path, a hash, a URL.
std::string hexToken() {
    std::string token;
    for (int i = 0; i < 96; ++i) token += "0123456789abcdef"[(i * 7 + 3) % 16];
    return token;
}

std::string noticeWithToken(Localization::Language language) {
    return (language == Localization::Language::english ? "The store failed its check: " : "数据库校验失败：") +
           hexToken();
}

// How much ink an image holds: the sum of its pixels' opacity.
double inkOf(const QImage& image) {
    double ink = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) ink += qAlpha(image.pixel(x, y)) / 255.0;
    return ink;
}

TEST_F(DiagnosisPanelTests, ANoticeWithALongTokenIsPaintedWholeInsideItsLabel) {
    for (const Localization::Language language :
         {Localization::Language::english, Localization::Language::simplifiedChinese}) {
        LanguageScope scope(language);
        const QString text = QString::fromStdString(noticeWithToken(language));
        DiagnosisPanel panel(stateOf(nullptr, false, noticeWithToken(language)), calls_.actions(), nullptr, nullptr);
        panel.setAttribute(Qt::WA_DontShowOnScreen);
        panel.show();
        ASSERT_NE(panel.notice(), nullptr);
        QWidget* label = nullptr;
        for (QWidget* child : panel.notice()->findChildren<QWidget*>())
            if (child->accessibleName() == text) label = child;
        ASSERT_NE(label, nullptr);
        SCOPED_TRACE(std::string(language.rawValue()));
        // The label's own paint, without the warning triangle at its leading edge.
        QImage painted(label->size(), QImage::Format_ARGB32_Premultiplied);
        painted.fill(Qt::transparent);
        label->render(&painted, QPoint(), QRegion(), QWidget::DrawChildren);
        constexpr int textLeft = 11 + 6;
        const QImage inside = painted.copy(textLeft, 0, painted.width() - textLeft, painted.height());
        // The same text on one line with room to spare.
        const QFont font = panelType(11, QFont::Normal, 17.6).font;
        const QFontMetricsF metrics(font);
        QImage whole(static_cast<int>(metrics.horizontalAdvance(text)) + 40, static_cast<int>(metrics.height()) + 8,
                     QImage::Format_ARGB32_Premultiplied);
        whole.fill(Qt::transparent);
        {
            QPainter painter(&whole);
            painter.setRenderHint(QPainter::TextAntialiasing);
            painter.setFont(font);
            painter.setPen(Qt::black);
            painter.drawText(QPointF(20, 4 + metrics.ascent()), text);
        }
        ASSERT_GT(whole.width(), label->width()) << "the token must need more than one line";
        // Every character is inside: the label holds (almost) as much ink as the whole text; a
        // token cut at the right edge loses more than half of it.
        EXPECT_NEAR(inkOf(inside) / inkOf(whole), 1.0, 0.08);
        // And the token's tail is on the label's last line: the bottom line has ink.
        const double line = panelType(11, QFont::Normal, 17.6).lineHeight;
        const QImage last = inside.copy(0, static_cast<int>(inside.height() - line), inside.width(),
                                        static_cast<int>(line));
        EXPECT_GT(inkOf(last), 10.0);
    }
}

TEST_F(DiagnosisPanelTests, ANoticeWithALongTokenRendersInBothSchemes) {
    for (const bool dark : {false, true}) {
        for (const Localization::Language language :
             {Localization::Language::english, Localization::Language::simplifiedChinese}) {
            const ::Testing::WidgetRender render = ::Testing::renderWidget(
                "MacHost", dark ? "DiagnosisPanelLongNoticeDark" : "DiagnosisPanelLongNotice", language,
                [&]() -> std::unique_ptr<QWidget> {
                    auto panel = std::make_unique<DiagnosisPanel>(
                        stateOf(nullptr, false, noticeWithToken(language)), DiagnosisPanel::Actions{}, nullptr, nullptr);
                    if (dark) {
                        QPalette palette = panel->palette();
                        palette.setColor(QPalette::Window, QColor(0x1c, 0x1c, 0x1e));
                        palette.setColor(QPalette::WindowText, QColor(0xf2, 0xf2, 0xf2));
                        panel->setPalette(palette);
                        PanelStyle::forceDark(*panel, true);
                    }
                    return panel;
                });
            EXPECT_TRUE(render.complete()) << render.problems();
        }
    }
}

}  // namespace
}  // namespace MacHost
