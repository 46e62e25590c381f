#include "WidgetExtension/Painter.hpp"

#include "WidgetExtension/FocusWidgetStyle.hpp"
#include "WidgetExtension/GlassWidgetView.hpp"
#include "WidgetExtension/WidgetViewTestSupport.hpp"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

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

    // A premultiplied image keeps its format; opaque and translucent pixels come out as its
    // straight form adjusted and premultiplied again.
    QImage straight(3, 1, QImage::Format_ARGB32);
    straight.setPixel(0, 0, qRgba(200, 120, 40, 255));
    straight.setPixel(1, 0, qRgba(200, 120, 40, 128));
    straight.setPixel(2, 0, qRgba(0, 0, 0, 0));
    const QImage premultiplied = straight.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage result = adjusted(premultiplied, 0.4, -0.2);
    EXPECT_EQ(result.format(), QImage::Format_ARGB32_Premultiplied);
    const QImage expected = adjusted(premultiplied.convertToFormat(QImage::Format_ARGB32), 0.4, -0.2)
                                .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int x = 0; x < 3; ++x) EXPECT_EQ(result.pixel(x, 0), expected.pixel(x, 0)) << x;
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

// The strokes of `items` drawn one by one by the raster engine, the way a painter without its own
// stroke drawing would draw them.
QImage strokedByTheEngine(const std::vector<SceneItem>& items, QSizeF size, double ratio, std::optional<QRectF> clip) {
    QImage image(QSize(static_cast<int>(std::ceil(size.width() * ratio)), static_cast<int>(std::ceil(size.height() * ratio))),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    if (clip) painter.setClipRect(*clip);
    for (const SceneItem& item : items) {
        const Stroke& stroke = std::get<Stroke>(item.content);
        QColor colour = stroke.paint.color;
        colour.setAlphaF(static_cast<float>(stroke.paint.opacity));
        QPen pen(colour);
        pen.setWidthF(stroke.width);
        pen.setCapStyle(stroke.cap);
        pen.setJoinStyle(stroke.join);
        pen.setMiterLimit(stroke.miterLimit);
        if (!stroke.dashes.empty()) {
            QList<qreal> pattern;
            for (double dash : stroke.dashes) pattern.append(dash / stroke.width);
            pen.setDashPattern(pattern);
        }
        painter.strokePath(stroke.path, pen);
    }
    return image;
}

struct Difference {
    // Mean absolute difference of the channels, in levels of 255: over the whole image, and over
    // the pixels that either image inks.
    double overall = 0;
    double inked = 0;
};

Difference difference(const QImage& a, const QImage& b) {
    double sum = 0;
    long inkedPixels = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if (qAlpha(p) == 0 && qAlpha(q) == 0) continue;
            ++inkedPixels;
            for (int shift : {0, 8, 16, 24}) sum += std::abs(static_cast<int>((p >> shift) & 0xff) - static_cast<int>((q >> shift) & 0xff));
        }
    }
    const double pixels = static_cast<double>(a.width()) * a.height();
    return {sum / (4 * pixels), inkedPixels > 0 ? sum / (4.0 * inkedPixels) : 0};
}

// Strokes wider than a device pixel are drawn by the painter itself; they must look as the raster
// engine draws them: same outline (caps, joins, dashes), same coverage, same composition in
// drawing order, on any ratio, clipped the same and cut cleanly at the image's edges.
TEST(PainterTests, WideStrokesLookAsTheEngineDrawsThem) {
    Testing::ZoneScope zone("UTC");
    FocusWidgets::Artwork glass;
    glass.day = Testing::iso("2026-12-12T00:00:00Z");
    glass.updatedAt = glass.day;
    glass.debt = glass.peak = glass.capacity = 90;
    const WidgetScene full = GlassWidgetView(glass, Testing::iso("2026-12-12T12:00:00Z")).scene({344, 160});
    std::vector<SceneItem> ink;
    for (const SceneItem* item : full.find("ink.stroke")) ink.push_back(*item);
    ASSERT_EQ(ink.size(), 90u);

    QPainterPath corners;
    corners.moveTo(-20, 10);
    corners.lineTo(60, 70);
    corners.lineTo(90, 20);
    corners.lineTo(130, -10);
    Stroke dashed{corners, Paint::rgb(0.8, 0.2, 0.1, 0.6), 6, Qt::FlatCap, Qt::MiterJoin, 10, {8, 4}};
    QPainterPath across;
    across.moveTo(-15, 30);
    across.cubicTo(40, -40, 80, 120, 140, 25);
    across.moveTo(60, -5);
    across.quadTo(70, 30, 55, 70);
    Stroke curve{across, Paint::rgb(0.1, 0.3, 0.9, 0.8), 4, Qt::RoundCap, Qt::RoundJoin, 10, {}};
    Stroke thick{corners, Paint::rgb(0.2, 0.6, 0.2, 0.5), 12, Qt::SquareCap, Qt::BevelJoin, 10, {}};
    Stroke fine{corners, Paint::rgb(0.3, 0.1, 0.5, 0.7), 2.5, Qt::FlatCap, Qt::MiterJoin, 10, {1, 1.5}};
    QPainterPath far;
    far.moveTo(-5000, -2000);
    far.lineTo(5000, 2060);
    far.moveTo(9000, 30);
    far.lineTo(-9000, 31);
    Stroke beyond{far, Paint::rgb(0.9, 0.6, 0.1, 0.9), 3, Qt::RoundCap, Qt::MiterJoin, 10, {}};

    struct Case {
        const char* name;
        const char* file;
        std::vector<SceneItem> strokes;
        QSizeF size;
        double ratio;
        std::optional<QRectF> clip;
    };
    const std::vector<Case> cases{
        {"glass ink at ratio 2", "glass-2", ink, full.size, 2, std::nullopt},
        {"glass ink at ratio 3", "glass-3", ink, full.size, 3, std::nullopt},
        {"glass ink at ratio 1.75, clipped", "glass-clipped", ink, full.size, 1.75, QRectF(40.3, 20.7, 200, 90)},
        {"dashes, corners and edges", "dashes", {{"a", dashed}, {"b", thick}, {"c", curve}}, {120, 60}, 2, std::nullopt},
        {"curves across every edge at ratio 1.25", "curves", {{"c", curve}, {"a", dashed}}, {120, 60}, 1.25, std::nullopt},
        {"lines reaching far beyond the image", "beyond", {{"d", beyond}}, {120, 60}, 2, std::nullopt},
        {"a hundred dashes", "fine-dashes", {{"b", thick}, {"f", fine}}, {120, 60}, 2, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WidgetScene scene;
        scene.size = c.size;
        if (c.clip) {
            scene.items.push_back({"layer", Layer{c.strokes, c.clip, std::nullopt}});
        } else {
            scene.items = c.strokes;
        }
        const QImage drawn = render(scene, c.size, c.ratio);
        const QImage expected = strokedByTheEngine(c.strokes, c.size, c.ratio, c.clip);
        ASSERT_EQ(drawn.size(), expected.size());
        const std::string name = std::string("wide-strokes-") + c.file;
        drawn.save(QString::fromStdString((Testing::rendersFolder() / (name + ".png")).string()));
        expected.save(QString::fromStdString((Testing::rendersFolder() / (name + "-engine.png")).string()));
        const Difference diff = difference(drawn, expected);
        // A third of a device pixel off, or a few hairs missing, is well above these.
        EXPECT_LT(diff.overall, 0.5);
        EXPECT_LT(diff.inked, 1.75);
    }
}

TEST(PainterTests, TextureIsDecodedOnce) {
    const QImage& first = glassTexture();
    EXPECT_FALSE(first.isNull());
    EXPECT_GT(first.width(), 8);  // the resource, not the grey stand-in
    EXPECT_EQ(&first, &glassTexture());
}

}  // namespace
}  // namespace WidgetExtension
