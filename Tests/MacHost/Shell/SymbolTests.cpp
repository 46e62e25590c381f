#include "MacHost/Shell/Symbol.hpp"

#include <QImage>

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <set>
#include <string>

namespace MacHost {
namespace {

// How many pixels are drawn, and whether every drawn pixel has the colour `rgb`.
struct Coverage {
    int drawn = 0;
    bool tinted = true;
};

Coverage coverage(const QPixmap& pixmap, QRgb rgb) {
    Coverage result;
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (qAlpha(pixel) == 0) continue;
            ++result.drawn;
            // Unpremultiplied edges round a little.
            if (qAlpha(pixel) > 64 && (std::abs(qRed(pixel) - qRed(rgb)) > 3 || std::abs(qGreen(pixel) - qGreen(rgb)) > 3 ||
                                       std::abs(qBlue(pixel) - qBlue(rgb)) > 3))
                result.tinted = false;
        }
    return result;
}

TEST(SymbolTests, EveryNameOfThePagesDrawsInItsTint) {
    const std::set<std::string> expected{
        "square.stack.3d.up", "folder", "tray", "magnifyingglass", "arrow.right", "chevron.left", "chevron.right",
        "app.dashed", "checkmark", "figure.walk", "dot.radiowaves.left.and.right", "ellipsis", "hourglass",
        "eye.slash", "bolt.fill", "accessibility", "cpu", "record.circle", "gearshape",
        "exclamationmark.triangle.fill", "point.3.connected.trianglepath.dotted", "checkmark.seal",
        "chart.line.uptrend.xyaxis", "timer", "chart.bar", "calendar", "scissors", "xmark.circle.fill",
        "globe", "power", "square.grid.2x2", "arrow.down.circle", "internaldrive", "clock.arrow.circlepath",
        "paintpalette", "hand.raised", "menubar.rectangle"};
    std::set<std::string> names;
    for (std::string_view name : Symbol::names()) names.emplace(name);
    EXPECT_EQ(names, expected);

    const QColor tint(0x8A, 0x8B, 0x62);
    for (std::string_view name : Symbol::names()) {
        SCOPED_TRACE(std::string(name));
        const QPixmap pixmap = Symbol::pixmap(name, 16, tint, 2);
        ASSERT_FALSE(pixmap.isNull());
        EXPECT_EQ(pixmap.size(), QSize(32, 32));
        EXPECT_EQ(pixmap.devicePixelRatio(), 2);
        const Coverage drawn = coverage(pixmap, tint.rgb());
        // Something, and not a filled square.
        EXPECT_GT(drawn.drawn, 20);
        EXPECT_LT(drawn.drawn, 32 * 32 * 9 / 10);
        EXPECT_TRUE(drawn.tinted);
    }
}

TEST(SymbolTests, UnknownNamesAndUnusableSizesDrawNothing) {
    EXPECT_TRUE(Symbol::pixmap("no.such.symbol", 16, Qt::black, 2).isNull());
    EXPECT_TRUE(Symbol::pixmap("../folder", 16, Qt::black, 2).isNull());
    EXPECT_TRUE(Symbol::pixmap("folder", 0, Qt::black, 2).isNull());
    EXPECT_TRUE(Symbol::pixmap("folder", -4, Qt::black, 2).isNull());
    EXPECT_TRUE(Symbol::pixmap("folder", 16, Qt::black, 0).isNull());
    EXPECT_TRUE(Symbol::pixmap("folder", std::numeric_limits<double>::infinity(), Qt::black, 1).isNull());
    EXPECT_TRUE(Symbol::pixmap("folder", 1e6, Qt::black, 1).isNull());
}

TEST(SymbolTests, TintedPixmapsAreKeptByNameSizeColourAndRatio) {
    const QPixmap first = Symbol::pixmap("timer", 13, Qt::red, 2);
    EXPECT_EQ(Symbol::pixmap("timer", 13, Qt::red, 2).cacheKey(), first.cacheKey());
    EXPECT_NE(Symbol::pixmap("timer", 13, Qt::blue, 2).cacheKey(), first.cacheKey());
    EXPECT_NE(Symbol::pixmap("timer", 14, Qt::red, 2).cacheKey(), first.cacheKey());
    EXPECT_NE(Symbol::pixmap("timer", 13, Qt::red, 1).cacheKey(), first.cacheKey());
    EXPECT_NE(Symbol::pixmap("calendar", 13, Qt::red, 2).cacheKey(), first.cacheKey());
    EXPECT_EQ(Symbol::pixmap("timer", 13, Qt::red, 1).size(), QSize(13, 13));
    EXPECT_LE(Symbol::cached(), Symbol::cacheLimit);
}

}  // namespace
}  // namespace MacHost
