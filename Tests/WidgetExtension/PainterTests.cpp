#include "WidgetExtension/Painter.hpp"

#include "WidgetExtension/FocusWidgetStyle.hpp"
#include "WidgetExtension/GlassWidgetView.hpp"

#include <QGuiApplication>
#include <QPainterPath>

#include <gtest/gtest.h>

namespace WidgetExtension {
namespace {

TEST(PainterTests, SaturationMixesWithLumaAndBrightnessClamps) {
    QImage pixel(1, 1, QImage::Format_ARGB32);
    pixel.setPixel(0, 0, qRgb(255, 0, 0));
    // Rec. 709 luma of pure red: 0.2126.
    const QRgb grey = adjusted(pixel, 0, 0).pixel(0, 0);
    EXPECT_EQ(qRed(grey), 54);
    EXPECT_EQ(qGreen(grey), 54);
    EXPECT_EQ(qBlue(grey), 54);
    EXPECT_EQ(adjusted(pixel, 1, 0).pixel(0, 0), pixel.pixel(0, 0));
    const QRgb brighter = adjusted(pixel, 1, 0.5).pixel(0, 0);
    EXPECT_EQ(qRed(brighter), 255);  // clamped
    EXPECT_EQ(qGreen(brighter), 128);
    const QRgb darker = adjusted(pixel, 1, -0.3).pixel(0, 0);
    EXPECT_EQ(qRed(darker), 179);
    EXPECT_EQ(qGreen(darker), 0);  // clamped
}

TEST(PainterTests, StyleReadsThePalette) {
    QPalette palette;
    palette.setColor(QPalette::Highlight, QColor(10, 20, 30));
    palette.setColor(QPalette::WindowText, QColor(200, 100, 50));
    palette.setColor(QPalette::Window, QColor(1, 2, 3));
    EXPECT_EQ(FocusWidgetStyle::accent(palette), QColor(10, 20, 30));
    EXPECT_EQ(FocusWidgetStyle::background(palette), QColor(1, 2, 3));
    struct Case {
        ColorRole role;
        double alpha;
    };
    for (const Case& c : {Case{ColorRole::line, 0.12}, Case{ColorRole::foreground, 0.28}, Case{ColorRole::secondary, 0.55}}) {
        const QColor colour = FocusWidgetStyle::resolve(c.role, palette);
        EXPECT_EQ(colour.rgb(), QColor(200, 100, 50).rgb());
        EXPECT_NEAR(colour.alphaF(), c.alpha, 1e-3);
    }
    EXPECT_NEAR(FocusWidgetStyle::resolve(Paint::of(ColorRole::foreground, 0.5), palette).alphaF(), 0.14, 1e-3);
}

TEST(PainterTests, ImageHasTheSceneSizeTimesTheRatioAndRedactsPrivateTexts) {
    WidgetScene scene;
    scene.size = QSizeF(120, 40);
    QPainterPath background;
    background.addRect(0, 0, 120, 40);
    scene.items.push_back({"background", Fill{background, Paint::fixed(Qt::white)}});
    scene.items.push_back({"title", Text{"Secret window title", QPointF(4, 4), Anchor::topLeading, 12, 400,
                                         Paint::fixed(Qt::black), 110, 1, true}});
    const QImage plain = render(scene, scene.size, 2);
    EXPECT_EQ(plain.size(), QSize(240, 80));
    EXPECT_EQ(plain.deviceIndependentSize(), QSizeF(120, 40));
    const QImage redacted = render(scene, scene.size, 2, RenderOptions{std::nullopt, true});
    EXPECT_NE(plain, redacted);
    // A redacted text leaves no fully black glyph pixel, only a light bar.
    bool black = false;
    for (int y = 0; y < redacted.height(); ++y)
        for (int x = 0; x < redacted.width(); ++x)
            if (qGray(redacted.pixel(x, y)) < 100) black = true;
    EXPECT_FALSE(black);
}

TEST(PainterTests, TextureIsDecodedOnce) {
    const QImage& first = glassTexture();
    EXPECT_FALSE(first.isNull());
    EXPECT_GT(first.width(), 8);  // the resource, not the grey stand-in
    EXPECT_EQ(&first, &glassTexture());
}

}  // namespace
}  // namespace WidgetExtension
