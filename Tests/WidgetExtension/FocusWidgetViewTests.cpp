#include "WidgetExtension/FocusWidgetView.hpp"

#include "WidgetExtension/Painter.hpp"
#include "WidgetExtension/WidgetViewTestSupport.hpp"

#include <QGuiApplication>
#include <QPainter>
#include <QPalette>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace WidgetExtension {
namespace {

using Domain::TimeRange;
using FocusWidgets::ChartSnapshot;
using FocusWidgets::FocusWidgetKind;
using Localization::Language;
using Platform::Instant;
using Testing::iso;
using ::LanguageScope;
using Testing::ZoneScope;

// The view keeps a reference to its measure: one that lives as long as the program.
const FixedTextMeasure fixedMeasure;

// 2026-12-12 in Shanghai (UTC+8): midnight is 16:00 UTC the day before.
const Instant midnight = iso("2026-12-11T16:00:00Z");
Instant at(double hours) { return midnight + hours * 3600; }

ChartSnapshot day(double asOfHours = 12) {
    ChartSnapshot charts;
    charts.day = TimeRange(midnight, at(24));
    charts.asOf = at(asOfHours);
    charts.timeZoneIdentifier = "Asia/Shanghai";
    return charts;
}

QRectF bounds(const SceneItem* item) {
    if (const Fill* fill = std::get_if<Fill>(&item->content)) return fill->path.boundingRect();
    if (const Stroke* stroke = std::get_if<Stroke>(&item->content)) return stroke->path.boundingRect();
    return {};
}

std::vector<QRectF> boxes(const WidgetScene& scene, std::string_view role) {
    std::vector<QRectF> result;
    for (const SceneItem* item : scene.find(role)) result.push_back(bounds(item));
    return result;
}

void expectRect(const QRectF& actual, QRectF expected) {
    EXPECT_NEAR(actual.x(), expected.x(), 1e-9);
    EXPECT_NEAR(actual.y(), expected.y(), 1e-9);
    EXPECT_NEAR(actual.width(), expected.width(), 1e-9);
    EXPECT_NEAR(actual.height(), expected.height(), 1e-9);
}

TEST(FocusWidgetViewTests, HeaderShowsTheNoticeOrTheDate) {
    ZoneScope zone("UTC");
    ChartSnapshot charts = day();
    charts.asOf = at(14 + 5.0 / 60);
    const FixedTextMeasure measure;
    struct Case {
        Language language;
        const char* date;
    };
    for (const Case& c : {Case{Language::english, "Dec 12 · As of 14:05"}, Case{Language::simplifiedChinese, "12月12日 · 截至 14:05"}}) {
        LanguageScope scope(c.language);
        const FocusWidgetView plain(FocusWidgetKind::timeline, charts, false, std::nullopt, measure);
        EXPECT_EQ(plain.date(), c.date);
        const WidgetScene header = plain.header(QRectF(0, 0, 312, 40));
        EXPECT_EQ(header.texts("date"), std::vector<std::string>{c.date});
        EXPECT_TRUE(header.find("notice").empty());

        const FocusWidgetView noticed(FocusWidgetKind::timeline, charts, false, "Open Tolvi", measure);
        const WidgetScene withNotice = noticed.header(QRectF(0, 0, 312, 40));
        EXPECT_TRUE(withNotice.find("date").empty());
        const Text* notice = withNotice.first<Text>("notice");
        ASSERT_NE(notice, nullptr);
        EXPECT_EQ(notice->text, "Open Tolvi");
        EXPECT_EQ(notice->lineLimit, 2);
        EXPECT_EQ(notice->paint.role, ColorRole::notice);
    }
}

TEST(FocusWidgetViewTests, ChartZoneFallsBackToTheCurrentOne) {
    ZoneScope zone("Europe/Berlin");
    ChartSnapshot charts = day();
    EXPECT_EQ(FocusWidgetView(FocusWidgetKind::visits, charts, false).timeZone(), "Asia/Shanghai");
    charts.timeZoneIdentifier = "Nowhere/Atlantis";
    EXPECT_EQ(FocusWidgetView(FocusWidgetKind::visits, charts, false).timeZone(), "Europe/Berlin");
}

TEST(FocusWidgetViewTests, SummariesPerKind) {
    ZoneScope zone("UTC");
    LanguageScope scope(Language::simplifiedChinese);
    ChartSnapshot none = day();
    none.visits.bins = {0, 0, 0, 0};
    ChartSnapshot foreground = none;
    foreground.timeline.foreground = {TimeRange(at(6), at(7))};
    ChartSnapshot busy = foreground;
    busy.timeline.deepWork = {TimeRange(at(6), at(6.5))};
    busy.activityCount = 5;
    busy.visits.bins = {3, 1, 0, 6};
    busy.reasons.deepWork = 2;
    busy.reasons.unentered = 4;
    struct Case {
        FocusWidgetKind kind;
        const ChartSnapshot* charts;
        const char *label, *value;
    };
    const std::vector<Case> cases{
        {FocusWidgetKind::timeline, &none, "深度工作", "—"},
        {FocusWidgetKind::timeline, &foreground, "深度工作", "暂无"},
        {FocusWidgetKind::timeline, &busy, "深度工作", "30分"},
        {FocusWidgetKind::allocation, &none, "活动", "—"},
        {FocusWidgetKind::allocation, &busy, "活动", "5个"},
        {FocusWidgetKind::visits, &none, "访问", "—"},
        {FocusWidgetKind::visits, &busy, "访问", "10次"},
        {FocusWidgetKind::reasons, &none, "总数", "—"},
        {FocusWidgetKind::reasons, &busy, "总数", "6 次"},
    };
    for (const Case& c : cases) {
        const FocusWidgetView::Summary summary = FocusWidgetView(c.kind, *c.charts, true).summary();
        EXPECT_EQ(summary.label, c.label) << c.kind.rawValue();
        EXPECT_EQ(summary.value, c.value) << c.kind.rawValue();
    }
}

TEST(FocusWidgetViewTests, DetailTrackGeometry) {
    ZoneScope zone("UTC");
    LanguageScope scope(Language::english);
    ChartSnapshot charts = day(12);
    charts.timeline.foreground = {TimeRange(at(6), at(9)), TimeRange(at(-1), at(1)), TimeRange(at(-2), at(0))};
    FixedTextMeasure measure(0.5, 9);  // widths given at 9 pt
    measure.set("Foreground", 60);
    measure.set("Deep Work", 40);
    measure.set("Playback", 40);
    const FocusWidgetView view(FocusWidgetKind::timeline, charts, false, std::nullopt, measure);
    const WidgetScene track = view.track(charts.day, false, QRectF(0, 0, 357, 78));

    const std::vector<const SceneItem*> labels = track.find("row.label");
    ASSERT_EQ(labels.size(), 3u);
    const double rows[] = {10, 30, 50};
    for (std::size_t i = 0; i < 3; ++i) {
        const Text& text = std::get<Text>(labels[i]->content);
        EXPECT_DOUBLE_EQ(text.position.y(), rows[i]);
        EXPECT_EQ(text.anchor, Anchor::leading);
    }
    // 60 wide at 9 pt shrinks to 7.95 pt (53 wide); 40 wide stays at 9 pt.
    EXPECT_NEAR(std::get<Text>(labels[0]->content).size, 7.95, 1e-12);
    EXPECT_EQ(std::get<Text>(labels[1]->content).size, 9);
    EXPECT_EQ(std::get<Text>(labels[2]->content).size, 9);

    const std::vector<QRectF> hatches = boxes(track, "hatch");
    ASSERT_EQ(hatches.size(), 36u);
    EXPECT_DOUBLE_EQ(hatches.front().left(), 147);
    EXPECT_DOUBLE_EQ(hatches.back().left(), 357);
    const Layer* future = track.first<Layer>("future");
    ASSERT_NE(future, nullptr);
    ASSERT_TRUE(future->clip.has_value());
    expectRect(*future->clip, QRectF(207, 0, 150, 60));

    const std::vector<QRectF> bars = boxes(track, "bar.0");
    ASSERT_EQ(bars.size(), 2u);  // the touching range draws nothing
    expectRect(bars[0], QRectF(132, 7, 37.5, 6));
    expectRect(bars[1], QRectF(57, 7, 12.5, 6));

    const std::vector<const SceneItem*> hours = track.find("hour");
    ASSERT_EQ(hours.size(), 3u);
    const char* texts[] = {"00:00", "12:00", "24:00"};
    const double xs[] = {57, 207, 357};
    for (std::size_t k = 0; k < 3; ++k) {
        const Text& text = std::get<Text>(hours[k]->content);
        EXPECT_EQ(text.text, texts[k]);
        EXPECT_DOUBLE_EQ(text.position.x(), xs[k]);
        EXPECT_DOUBLE_EQ(text.position.y(), 72);
    }
    EXPECT_EQ(track.accessibility.value, "Foreground 7h 0m, Deep Work —, Playback —");
}

TEST(FocusWidgetViewTests, HatchingFollowsAsOf) {
    ZoneScope zone("UTC");
    struct Case {
        double asOf;
        double clipLeft;
        bool hatched;
    };
    for (const Case& c : {Case{0, 57, true}, Case{-3, 57, true}, Case{24, 357, false}, Case{30, 357, false}}) {
        ChartSnapshot charts = day(12);
        charts.asOf = at(c.asOf);
        const FocusWidgetView view(FocusWidgetKind::timeline, charts, false, std::nullopt, fixedMeasure);
        const WidgetScene track = view.track(charts.day, false, QRectF(0, 0, 357, 78));
        EXPECT_EQ(!track.find("hatch").empty(), c.hatched) << c.asOf;
        EXPECT_DOUBLE_EQ(track.first<Layer>("future")->clip->left(), c.clipLeft) << c.asOf;
    }
}

TEST(FocusWidgetViewTests, OverviewTrackDrawsTwoRowsOnOneLineAndTheWindow) {
    ZoneScope zone("UTC");
    ChartSnapshot charts = day(12);
    charts.timeline.foreground = {TimeRange(at(6), at(9))};
    charts.timeline.deepWork = {TimeRange(at(7), at(8))};
    charts.timeline.playback = {TimeRange(at(10), at(11))};
    const FocusWidgetView view(FocusWidgetKind::timeline, charts, true, std::nullopt, fixedMeasure);
    const WidgetScene track = view.track(charts.day, true, QRectF(0, 0, 300, 50));
    const double b = 32;
    EXPECT_DOUBLE_EQ(boxes(track, "bar.0").at(0).center().y(), b / 2);
    EXPECT_DOUBLE_EQ(boxes(track, "bar.1").at(0).center().y(), b / 2);
    EXPECT_TRUE(track.find("bar.2").empty());
    EXPECT_TRUE(track.find("row.label").empty());
    const Stroke* window = track.first<Stroke>("window");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->dashes, (std::vector<double>{2, 2}));
    EXPECT_EQ(window->paint.role, ColorRole::secondary);
    const TimeRange recent = charts.recentWindow();
    expectRect(window->path.boundingRect(),
               QRectF(300 * (recent.start - midnight) / 86400, 0, 300 * recent.seconds() / 86400, b));
}

TEST(FocusWidgetViewTests, HourLabelsOnAShortDay) {
    ZoneScope zone("UTC");
    ChartSnapshot charts;
    charts.timeZoneIdentifier = "Europe/Berlin";
    const Instant start = iso("2026-03-29T00:00:00+01:00");
    charts.day = TimeRange(start, iso("2026-03-30T00:00:00+02:00"));
    charts.asOf = start + 3600;
    const FocusWidgetView view(FocusWidgetKind::timeline, charts, false, std::nullopt, fixedMeasure);
    EXPECT_EQ(view.track(charts.day, false, QRectF(0, 0, 357, 78)).texts("hour"),
              (std::vector<std::string>{"00:00", "12:30", "24:00"}));
    // A window that ends before the day's end prints its end; its middle skips the missing hour.
    EXPECT_EQ(view.track(TimeRange(start, start + 4 * 3600), false, QRectF(0, 0, 357, 78)).texts("hour"),
              (std::vector<std::string>{"00:00", "03:00", "05:00"}));
}

TEST(FocusWidgetViewTests, VisitColumns) {
    ZoneScope zone("UTC");
    LanguageScope scope(Language::english);
    struct Case {
        std::vector<std::int64_t> bins;
        double height;
        std::vector<double> bars;
        std::vector<std::string> counts;
    };
    const std::vector<Case> cases{
        {{3, 1, 0, 6}, 120, {40, 80.0 / 6, 80}, {"3", "1", "0", "6"}},
        {{0, 0, 0, 0}, 120, {}, {"—", "—", "—", "—"}},
        {{3, 1, 0, 6}, 39, {}, {"3", "1", "0", "6"}},
    };
    for (const Case& c : cases) {
        ChartSnapshot charts = day();
        charts.visits.bins = c.bins;
        const FocusWidgetView view(FocusWidgetKind::visits, charts, true, std::nullopt, fixedMeasure);
        const WidgetScene columns = view.visitColumns(QRectF(0, 0, 312, c.height));
        EXPECT_EQ(columns.texts("visit.count"), c.counts);
        const std::vector<QRectF> bars = boxes(columns, "visit.bar");
        ASSERT_EQ(bars.size(), c.bars.size());
        for (std::size_t i = 0; i < bars.size(); ++i) {
            EXPECT_NEAR(bars[i].height(), c.bars[i], 1e-9);
            EXPECT_NEAR(bars[i].width(), 51, 1e-9);
        }
        EXPECT_EQ(columns.find("visit.baseline").size(), 4u);
        EXPECT_EQ(columns.texts("visit.label"), (std::vector<std::string>{"≤15m", "(15,30]m", "(30,60]m", ">60m"}));
    }
}

TEST(FocusWidgetViewTests, AllocationScaleBarsAndAxis) {
    ZoneScope zone("UTC");
    struct Case {
        std::vector<ChartSnapshot::Allocation> rows;
        Language language;
        std::vector<double> bars;
        std::vector<std::string> axis;
        bool empty;
    };
    const ChartSnapshot::Allocation longest{"Editor", "main.cpp", false, 1801, 0, 0};
    const ChartSnapshot::Allocation full{"Browser", "docs", false, 3600, 600, 0};
    const std::vector<Case> cases{
        {{longest}, Language::simplifiedChinese, {312 * 1801.0 / 3600}, {"0", "30", "60分"}, false},
        {{longest}, Language::english, {312 * 1801.0 / 3600}, {"0", "30", "60m"}, false},
        {{full, longest}, Language::english, {312, 312 * 1801.0 / 3600}, {"0", "30", "60m"}, false},
        {{}, Language::simplifiedChinese, {}, {"0", "15", "30分"}, true},
    };
    for (const Case& c : cases) {
        LanguageScope scope(c.language);
        ChartSnapshot charts = day();
        charts.allocation = c.rows;
        const FocusWidgetView view(FocusWidgetKind::allocation, charts, true, std::nullopt, fixedMeasure);
        const WidgetScene chart = view.allocation(QRectF(0, 0, 312, 260));
        EXPECT_EQ(chart.texts("axis"), c.axis);
        const std::vector<QRectF> bars = boxes(chart, "row.bar");
        ASSERT_EQ(bars.size(), c.bars.size());
        for (std::size_t i = 0; i < bars.size(); ++i) EXPECT_NEAR(bars[i].width(), c.bars[i], 1e-9);
        EXPECT_EQ(chart.find("empty").size(), c.empty ? 1u : 0u);
        if (c.empty) {
            EXPECT_EQ(chart.texts("empty"), std::vector<std::string>{"暂无活动记录"});
        }
        std::vector<std::string> labels;
        for (const auto& row : c.rows) labels.push_back(row.label());
        EXPECT_EQ(chart.texts("row.label"), labels);
        for (const SceneItem* item : chart.find("row.label")) EXPECT_TRUE(std::get<Text>(item->content).isPrivate);
        for (const SceneItem* item : chart.find("row.source")) EXPECT_TRUE(std::get<Text>(item->content).isPrivate);
        // Deep-work text and bar only for the row that has deep work.
        const std::size_t deep = static_cast<std::size_t>(
            std::count_if(c.rows.begin(), c.rows.end(), [](const auto& row) { return row.deepWorkSeconds > 0; }));
        EXPECT_EQ(chart.find("row.deepWork").size(), deep);
        EXPECT_EQ(chart.find("row.deepWorkBar").size(), deep);
    }
}

TEST(FocusWidgetViewTests, ReasonsTilesCausesConnectorAndContinuity) {
    ZoneScope zone("UTC");
    ChartSnapshot charts = day();
    charts.reasons.deepWork = 2;
    charts.reasons.pending = 1;
    charts.reasons.judging = 1;
    charts.reasons.unentered = 4;
    charts.reasons.unconfirmed = 0;
    charts.reasons.causes = {3, 1, 0};
    charts.reasons.confirmedSeconds = 1200;
    charts.reasons.unconfirmedSeconds = 2400;
    charts.timeline.foreground = {TimeRange(at(6), at(7))};
    const double width = 312;
    {
        LanguageScope scope(Language::simplifiedChinese);
        const WidgetScene chart =
            FocusWidgetView(FocusWidgetKind::reasons, charts, true, std::nullopt, fixedMeasure).reasons(QRectF(0, 0, width, 300));
        EXPECT_EQ(chart.texts("tile.count"), (std::vector<std::string>{"2 次", "4 次", "2 次", "0 次"}));
        EXPECT_EQ(chart.texts("causes.heading"), std::vector<std::string>{"未进入 · 4 次"});
        EXPECT_EQ(chart.texts("cause.label"), (std::vector<std::string>{"未满 30 分", "被打断", "浅层任务", "离开电脑"}));
        EXPECT_EQ(chart.texts("cause.count"), (std::vector<std::string>{"3", "1", "0", "0"}));
        // Scale 4: the first cause fills three quarters of its track; zero counts draw no bar.
        const std::vector<QRectF> tracks = boxes(chart, "cause.track");
        const std::vector<QRectF> bars = boxes(chart, "cause.bar");
        ASSERT_EQ(tracks.size(), 4u);
        ASSERT_EQ(bars.size(), 2u);
        EXPECT_NEAR(bars[0].width(), tracks[0].width() * 3 / 4, 1e-9);
        EXPECT_NEAR(bars[1].width(), tracks[1].width() / 4, 1e-9);

        const Stroke* connector = chart.first<Stroke>("connector");
        ASSERT_NE(connector, nullptr);
        ASSERT_EQ(connector->path.elementCount(), 4);
        const double top = connector->path.elementAt(0).y;
        const QPointF expected[] = {{0.375 * width, 0}, {0.375 * width, 4}, {8, 4}, {8, 8}};
        for (int i = 0; i < 4; ++i) {
            EXPECT_DOUBLE_EQ(connector->path.elementAt(i).x, expected[i].x());
            EXPECT_DOUBLE_EQ(connector->path.elementAt(i).y - top, expected[i].y());
        }
        const std::vector<QRectF> continuity = boxes(chart, "continuity.bar");
        ASSERT_EQ(continuity.size(), 1u);
        EXPECT_NEAR(continuity[0].width(), width * 1200 / 3600, 1e-9);
    }
    {
        LanguageScope scope(Language::english);
        const WidgetScene chart =
            FocusWidgetView(FocusWidgetKind::reasons, charts, true, std::nullopt, fixedMeasure).reasons(QRectF(0, 0, width, 300));
        EXPECT_EQ(chart.texts("tile.count"), (std::vector<std::string>{"2", "4", "2", "0"}));
    }
    {
        LanguageScope scope(Language::simplifiedChinese);
        ChartSnapshot quiet = day();
        quiet.reasons.causes = {0, 0, 0, 0};
        const WidgetScene chart =
            FocusWidgetView(FocusWidgetKind::reasons, quiet, true, std::nullopt, fixedMeasure).reasons(QRectF(0, 0, width, 300));
        EXPECT_EQ(chart.texts("tile.count"), (std::vector<std::string>{"—", "—", "—", "—"}));
        EXPECT_EQ(chart.texts("causes.heading"), std::vector<std::string>{"未进入 · —"});
        EXPECT_EQ(chart.texts("cause.count"), (std::vector<std::string>{"—", "—", "—", "—"}));
        EXPECT_TRUE(chart.find("cause.bar").empty());
        EXPECT_TRUE(chart.find("continuity.heading").empty());
        EXPECT_TRUE(chart.find("continuity.bar").empty());
    }
}

// A day whose titles mix CJK, Latin and an emoji.
ChartSnapshot mixedDay() {
    ChartSnapshot charts = day(15.5);
    charts.timeline.foreground = {TimeRange(at(8), at(10.5)), TimeRange(at(11), at(12.25)), TimeRange(at(13), at(15.4))};
    charts.timeline.deepWork = {TimeRange(at(8.5), at(10)), TimeRange(at(13.2), at(14.1))};
    charts.timeline.playback = {TimeRange(at(12.3), at(12.9))};
    charts.allocation = {{"设计评审 Design review 🎨", "Figma — 会议", false, 7200, 3600, 0},
                         {"main.cpp — Tolvi 🚀", "Code", false, 5400, 2400, 0},
                         {"メール Inbox 📬", "Mail", true, 1200, 0, 0},
                         {"", "", false, 600, 0, 3}};
    charts.activityCount = 6;
    charts.visits.bins = {7, 4, 2, 1};
    charts.reasons.deepWork = 2;
    charts.reasons.pending = 1;
    charts.reasons.unentered = 3;
    charts.reasons.unconfirmed = 1;
    charts.reasons.causes = {2, 1, 0, 1};
    charts.reasons.confirmedSeconds = 5400;
    charts.reasons.unconfirmedSeconds = 1800;
    return charts;
}

TEST(FocusWidgetViewTests, RendersForPeopleToLookAt) {
    ZoneScope zone("UTC");
    const ChartSnapshot charts = mixedDay();
    struct Look {
        const char* name;
        QColor window, text;
    };
    const std::vector<Look> looks{{"light", QColor(236, 236, 236), Qt::black}, {"dark", QColor(40, 40, 40), Qt::white}};
    const auto draw = [&](FocusWidgetKind kind, bool large, const Look& look, bool redact, const std::string& name) {
        const QSizeF size(344, large ? 360 : 160);
        QPalette palette = QGuiApplication::palette();
        palette.setColor(QPalette::Window, look.window);
        palette.setColor(QPalette::WindowText, look.text);
        const WidgetScene scene = FocusWidgetView(kind, charts, large).body(size);
        EXPECT_EQ(scene.accessibility.label, kind.title());
        QImage image(QSize(688, large ? 720 : 320), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        image.fill(look.window);
        {
            const QImage drawn = render(scene, size, 2, RenderOptions{palette, redact});
            QPainter painter(&image);
            painter.drawImage(0, 0, drawn);
        }
        EXPECT_TRUE(Testing::hasMoreThanOneColour(image)) << name;
        const auto path = Testing::rendersFolder() / (name + ".png");
        EXPECT_TRUE(image.save(QString::fromStdString(path.string()))) << path;
        EXPECT_EQ(QImage(QString::fromStdString(path.string())).size(), image.size()) << name;
    };
    for (Language language : {Language::simplifiedChinese, Language::english, Language::japanese}) {
        LanguageScope scope(language);
        for (const Look& look : looks) {
            for (FocusWidgetKind kind : FocusWidgetKind::allCases()) {
                for (bool large : {false, true}) {
                    if (!large && !kind.supportsMedium()) continue;
                    draw(kind, large, look, false,
                         "chart-" + std::string(kind.rawValue()) + (large ? "-large-" : "-medium-") +
                             std::string(language.rawValue()) + "-" + look.name);
                }
            }
        }
    }
    LanguageScope scope(Language::english);
    draw(FocusWidgetKind::allocation, true, looks[0], true, "chart-allocation-large-en-light-redacted");
}

}  // namespace
}  // namespace WidgetExtension
