#include "WidgetExtension/GlassWidgetView.hpp"

#include "WidgetExtension/Painter.hpp"
#include "WidgetExtension/WidgetViewTestSupport.hpp"

#include <QGuiApplication>
#include <QPalette>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace WidgetExtension {
namespace {

using FocusWidgets::Artwork;
using Localization::Language;
using Platform::Instant;
using Testing::iso;
using ::LanguageScope;
using Testing::ZoneScope;

constexpr const char* zone = "Asia/Shanghai";

Artwork artwork(const char* day, const char* updatedAt, double debt, double peak, double capacity) {
    Artwork glass;
    glass.day = iso(day);
    glass.updatedAt = iso(updatedAt);
    glass.debt = debt;
    glass.peak = peak;
    glass.capacity = capacity;
    return glass;
}

// Today is 2026-12-12 in Shanghai (UTC+8); its midnight is 2026-12-11T16:00:00Z.
const char* const today = "2026-12-11T16:00:00Z";
const char* const yesterday = "2026-12-10T16:00:00Z";
const char* const glassWidgetViewNoon = "2026-12-12T04:00:00Z";

TEST(GlassWidgetViewTests, FiguresOfTheFiveCases) {
    ZoneScope scope(zone);
    struct Case {
        const char* name;
        Artwork glass;
        double strength, recovery, ink;
        bool inkLayer;
    };
    const std::vector<Case> cases{
        {"empty", artwork(today, glassWidgetViewNoon, 0, 0, 40), 0, 0, 0, false},
        {"an earlier day", artwork(yesterday, glassWidgetViewNoon, 30, 30, 40), 0, 0, 0, false},
        {"debt equal to peak", artwork(today, glassWidgetViewNoon, 20, 20, 40), 0.5, 0, 0.5, true},
        {"repaid in full", artwork(today, glassWidgetViewNoon, 0, 30, 40), 0, 1, 0.75, false},
        {"half repaid", artwork(today, glassWidgetViewNoon, 15, 30, 40), 0.375, 0.5, 0.75, true},
        {"debt over capacity", artwork(today, glassWidgetViewNoon, 50, 50, 40), 1, 0, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GlassWidgetView view(c.glass, iso(glassWidgetViewNoon));
        const GlassFigures figures = view.figures();
        EXPECT_DOUBLE_EQ(figures.strength, c.strength);
        EXPECT_DOUBLE_EQ(figures.recovery, c.recovery);
        EXPECT_DOUBLE_EQ(figures.ink, c.ink);
        const WidgetScene scene = view.scene({344, 160}, FixedTextMeasure());
        EXPECT_EQ(scene.first<Layer>("ink") != nullptr, c.inkLayer);
        ASSERT_NE(scene.first<Image>("glass"), nullptr);
        EXPECT_EQ(scene.first<Image>("glass")->rect, QRectF(0, 0, 344, 160));
    }
}

TEST(GlassWidgetViewTests, InkLayerCarriesTheFiguresAndTheClearingMask) {
    ZoneScope scope(zone);
    const GlassWidgetView half(artwork(today, glassWidgetViewNoon, 15, 30, 40), iso(glassWidgetViewNoon));
    const WidgetScene scene = half.scene({344, 160}, FixedTextMeasure());
    const Layer* ink = scene.first<Layer>("ink");
    ASSERT_NE(ink, nullptr);
    ASSERT_TRUE(ink->mask.has_value());
    EXPECT_DOUBLE_EQ(ink->mask->center.x(), 0.54 * 344);
    EXPECT_DOUBLE_EQ(ink->mask->center.y(), 0.47 * 160);
    EXPECT_DOUBLE_EQ(ink->mask->radius, 0.66 * 344);
    ASSERT_EQ(ink->mask->stops.size(), 2u);
    EXPECT_NEAR(ink->mask->stops[0].first, 0.36, 1e-12);
    EXPECT_EQ(ink->mask->stops[0].second, 0.0);
    EXPECT_NEAR(ink->mask->stops[1].first, 0.65, 1e-12);
    EXPECT_EQ(ink->mask->stops[1].second, 1.0);

    const Image* glass = scene.first<Image>("ink.glass");
    ASSERT_NE(glass, nullptr);
    EXPECT_DOUBLE_EQ(glass->saturation, 1 - 0.7 * 0.75);
    EXPECT_DOUBLE_EQ(glass->brightness, -0.3 * 0.75);
    const Fill* tint = scene.first<Fill>("ink.tint");
    ASSERT_NE(tint, nullptr);
    EXPECT_DOUBLE_EQ(tint->paint.opacity, 0.26 * 0.75);
    // units = 0.75 x 40 = 30: strokes 0 to 29 drawn in full, the rest hidden.
    const std::vector<const SceneItem*> strokes = scene.find("ink.stroke");
    ASSERT_EQ(strokes.size(), static_cast<std::size_t>(glassStrokeCount));
    EXPECT_DOUBLE_EQ(std::get<Stroke>(strokes[29]->content).paint.opacity, 0.755);
    EXPECT_DOUBLE_EQ(std::get<Stroke>(strokes[30]->content).paint.opacity, 0);
    EXPECT_DOUBLE_EQ(std::get<Stroke>(strokes[89]->content).paint.opacity, 0);
    EXPECT_DOUBLE_EQ(std::get<Stroke>(strokes[0]->content).width, 344.0 / 580);
    const Stroke& first = std::get<Stroke>(strokes[0]->content);
    EXPECT_EQ(first.cap, Qt::RoundCap);
    EXPECT_EQ(first.join, Qt::MiterJoin);
    EXPECT_EQ(first.miterLimit, 10);

    // Without recovery the whole layer shows.
    const GlassWidgetView full(artwork(today, glassWidgetViewNoon, 20, 20, 40), iso(glassWidgetViewNoon));
    const WidgetScene fullScene = full.scene({344, 160}, FixedTextMeasure());
    const Layer* unmasked = fullScene.first<Layer>("ink");
    ASSERT_NE(unmasked, nullptr);
    EXPECT_FALSE(unmasked->mask.has_value());
}

TEST(GlassWidgetViewTests, MaskStopsLineWidthsAndOpacities) {
    const GlassMaskStops stops = GlassMaskStops::forRecovery(0.5);
    EXPECT_NEAR(stops.clear, 0.36, 1e-12);
    EXPECT_NEAR(stops.opaque, 0.65, 1e-12);
    EXPECT_EQ(GlassMaskStops::forRecovery(0.1).clear, 0);
    EXPECT_EQ(GlassMaskStops::forRecovery(0.95).opaque, 1);

    struct Width {
        double width, line;
    };
    for (const Width& c : std::vector<Width>{{290, 0.5}, {1160, 2}, {100, 0.5}, {580, 1}})
        EXPECT_DOUBLE_EQ(glassLineWidth(c.width), c.line) << c.width;

    struct Opacity {
        double units;
        std::vector<double> first;
    };
    const std::vector<Opacity> cases{
        {2.5, {0.755, 0.755, 0.3775, 0, 0}},
        {0, {0, 0, 0}},
        {90, std::vector<double>(90, 0.755)},
    };
    for (const Opacity& c : cases) {
        for (std::size_t i = 0; i < c.first.size(); ++i)
            EXPECT_DOUBLE_EQ(glassStrokeOpacity(c.units, static_cast<int>(i)), c.first[i]) << c.units << " " << i;
    }
    for (int i = 3; i < glassStrokeCount; ++i) EXPECT_EQ(glassStrokeOpacity(2.5, i), 0) << i;
}

TEST(GlassWidgetViewTests, GeneratorAndTheFirstStroke) {
    GlassRandom random;
    EXPECT_EQ(random.next(), 0.9292691587243233);
    EXPECT_EQ(random.next(), 0.7842350479455222);
    EXPECT_EQ(random.next(), 0.8006729483981626);
    EXPECT_EQ(random.next(), 0.906593318310783);
    EXPECT_EQ(random.next(), 0.013563494156542788);
    EXPECT_EQ(random.next(), 0.6557629894400101);

    GlassRandom all;
    for (int i = 0; i < glassStrokeCount * (3 + 3 * glassHairsPerStroke); ++i) all.next();
    EXPECT_EQ(all.state(), 9379596238217896041ULL);

    const std::vector<GlassStroke> strokes = glassStrokes({344, 160}, 90);
    ASSERT_EQ(strokes.size(), 90u);
    for (const GlassStroke& stroke : strokes) {
        EXPECT_EQ(stroke.hairs.size(), 24u);
        EXPECT_GE(stroke.angle, -1);
        EXPECT_LE(stroke.angle, -0.5);
    }
    const GlassStroke& first = strokes[0];
    EXPECT_NEAR(first.angle, -0.5996635258009186, 1e-15);
    EXPECT_NEAR(first.hairs[0].start.x(), 344.8448489, 1e-7);
    EXPECT_NEAR(first.hairs[0].start.y(), 103.6852522, 1e-7);
    EXPECT_NEAR(first.hairs[0].control.x(), 349.2350315, 1e-7);
    EXPECT_NEAR(first.hairs[0].control.y(), 100.0967205, 1e-7);
    EXPECT_NEAR(first.hairs[0].end.x(), 354.3887241, 1e-7);
    EXPECT_NEAR(first.hairs[0].end.y(), 97.1606491, 1e-7);
    // The picture does not depend on the ink: more ink only reveals more of the same strokes.
    EXPECT_EQ(glassStrokes({344, 160}, 3)[7].hairs[5].end, strokes[7].hairs[5].end);
}

TEST(GlassWidgetViewTests, UpdateBadgeFromAnHourOn) {
    ZoneScope scope(zone);
    LanguageScope english(Language::english);
    // Updated at 14:05 Shanghai time.
    const Artwork glass = artwork(today, "2026-12-12T06:05:00Z", 0, 0, 40);
    const Instant updatedAt = glass.updatedAt;
    EXPECT_FALSE(GlassWidgetView(glass, updatedAt + 3599).updateBadge().has_value());
    ASSERT_TRUE(GlassWidgetView(glass, updatedAt + 3600).updateBadge().has_value());
    EXPECT_EQ(*GlassWidgetView(glass, updatedAt + 3600).updateBadge(), "Updated 14:05");

    const FixedTextMeasure measure;
    const WidgetScene late = GlassWidgetView(glass, updatedAt + 3600).scene({344, 160}, measure);
    const Text* text = late.first<Text>("update");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->size, 10);
    // Top-trailing, 10 points in, the text padded by 6.
    const Fill* capsule = late.first<Fill>("update.badge");
    ASSERT_NE(capsule, nullptr);
    const QRectF bounds = capsule->path.boundingRect();
    EXPECT_DOUBLE_EQ(bounds.right(), 334);
    EXPECT_DOUBLE_EQ(bounds.top(), 10);
    EXPECT_DOUBLE_EQ(bounds.width(), measure.width("Updated 14:05", 10, 500) + 12);
    EXPECT_TRUE(GlassWidgetView(glass, updatedAt + 3599).scene({344, 160}, measure).find("update").empty());
}

TEST(GlassWidgetViewTests, VerdictAndAccessibilityInChineseAndEnglish) {
    ZoneScope scope(zone);
    const Artwork scattered = artwork(today, glassWidgetViewNoon, 10, 10, 40);
    const Artwork empty = artwork(today, glassWidgetViewNoon, 0, 0, 40);
    const Artwork earlier = artwork(yesterday, glassWidgetViewNoon, 30, 30, 40);
    struct Case {
        Language language;
        const char *label, *verdict, *defaultValue, *hint;
    };
    const std::vector<Case> cases{
        {Language::simplifiedChinese, "专注", "注意力分散", "切换留下牵扯，专注带来深入。",
         "普通活动增加干扰，深度专注逐渐恢复色彩。"},
        {Language::english, "Focus", "Attention scattered", "Switching lingers. Focus brings depth.",
         "Ordinary activity adds interference. Deep focus gradually restores the colors."},
    };
    for (const Case& c : cases) {
        LanguageScope language(c.language);
        const GlassWidgetView withVerdict(scattered, iso(glassWidgetViewNoon));
        ASSERT_TRUE(withVerdict.verdict().has_value());
        EXPECT_EQ(*withVerdict.verdict(), c.verdict);
        const WidgetScene scene = withVerdict.scene({344, 160}, FixedTextMeasure());
        EXPECT_EQ(scene.texts("verdict"), std::vector<std::string>{c.verdict});
        EXPECT_EQ(scene.accessibility.label, c.label);
        EXPECT_EQ(scene.accessibility.value, c.verdict);
        EXPECT_EQ(scene.accessibility.hint, c.hint);
        EXPECT_TRUE(scene.accessibility.children.empty());

        for (const Artwork& quiet : {empty, earlier}) {
            const WidgetScene none = GlassWidgetView(quiet, iso(glassWidgetViewNoon)).scene({344, 160}, FixedTextMeasure());
            EXPECT_TRUE(none.find("verdict").empty());
            EXPECT_EQ(none.accessibility.value, c.defaultValue);
            EXPECT_EQ(none.accessibility.hint, c.hint);
        }
    }
}

TEST(GlassWidgetViewTests, VerdictBadgeSitsBottomLeadingAndShrinksToFit) {
    ZoneScope scope(zone);
    LanguageScope english(Language::english);
    const GlassWidgetView view(artwork(today, glassWidgetViewNoon, 30, 30, 40), iso(glassWidgetViewNoon));  // "Hard to go deeper"
    FixedTextMeasure measure;
    const WidgetScene roomy = view.scene({344, 160}, measure);
    const Text* text = roomy.first<Text>("verdict");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->size, 14);
    EXPECT_EQ(text->lineLimit, 1);
    ASSERT_NE(roomy.first<Fill>("verdict.badge"), nullptr);
    const QRectF badge = roomy.first<Fill>("verdict.badge")->path.boundingRect();
    EXPECT_DOUBLE_EQ(badge.left(), 10);
    EXPECT_DOUBLE_EQ(badge.bottom(), 150);
    EXPECT_DOUBLE_EQ(badge.height(), 1.2 * 14 + 16);
    EXPECT_DOUBLE_EQ(text->position.x(), 22);

    // 100 points at 14 pt leave 56 (100 - 20 - 24) for it: it shrinks, but not below 0.75.
    measure.set("Hard to go deeper", 40);  // 40 wide at 10 pt, 56 at 14 pt
    const auto verdictSize = [&] {
        const WidgetScene narrow = view.scene({100, 160}, measure);
        const Text* verdict = narrow.first<Text>("verdict");
        return verdict ? verdict->size : -1.0;
    };
    EXPECT_EQ(verdictSize(), 14);
    measure.set("Hard to go deeper", 50);  // 70 at 14 pt: shrinks to 11.2 pt
    EXPECT_DOUBLE_EQ(verdictSize(), 11.2);
    measure.set("Hard to go deeper", 100);  // 140 at 14 pt: held at 10.5 pt
    EXPECT_DOUBLE_EQ(verdictSize(), 10.5);
}

TEST(GlassWidgetViewTests, RendersForPeopleToLookAt) {
    ZoneScope scope(zone);
    struct Case {
        const char* name;
        Artwork glass;
    };
    const std::vector<Case> cases{
        {"empty", artwork(today, "2026-12-12T02:00:00Z", 0, 0, 40)},
        {"yesterday", artwork(yesterday, "2026-12-11T12:00:00Z", 30, 30, 40)},
        {"half", artwork(today, glassWidgetViewNoon, 15, 30, 40)},
        {"full", artwork(today, glassWidgetViewNoon, 40, 40, 40)},
    };
    struct Look {
        const char* name;
        QColor window, text;
    };
    const std::vector<Look> looks{{"light", QColor(236, 236, 236), Qt::black}, {"dark", QColor(40, 40, 40), Qt::white}};
    for (Language language : {Language::simplifiedChinese, Language::english}) {
        LanguageScope scope(language);
        for (const Look& look : looks) {
            QPalette palette = QGuiApplication::palette();
            palette.setColor(QPalette::Window, look.window);
            palette.setColor(QPalette::WindowText, look.text);
            for (const Case& c : cases) {
                const QSizeF size(344, 160);
                const WidgetScene scene = GlassWidgetView(c.glass, iso(glassWidgetViewNoon)).scene(size);
                const QImage image = render(scene, size, 2, RenderOptions{palette, false});
                EXPECT_EQ(image.size(), QSize(688, 320));
                EXPECT_TRUE(Testing::hasMoreThanOneColour(image)) << c.name;
                const auto path = Testing::rendersFolder() / ("glass-" + std::string(c.name) + "-" +
                                                              std::string(language.rawValue()) + "-" + look.name + ".png");
                EXPECT_TRUE(image.save(QString::fromStdString(path.string()))) << path;
                const QImage written(QString::fromStdString(path.string()));
                EXPECT_EQ(written.size(), QSize(688, 320));
            }
        }
    }
}

}  // namespace
}  // namespace WidgetExtension
