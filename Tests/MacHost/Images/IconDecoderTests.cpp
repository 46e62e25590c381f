#include "MacHost/Images/IconDecoder.hpp"

#include "MacHost/Images/IconSamples.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace MacHost::IconSamples;

namespace {

TEST(IconDecoderTests, DecodesOnlyIconFormatsWithinBounds) {
    const struct {
        std::string name;
        std::string bytes;
        std::optional<QSize> size;
    } cases[] = {
        {"png", png(16, 16), QSize(16, 16)},
        {"ico", encoded(solid(32, 32), "ICO"), QSize(32, 32)},
        {"jpeg", encoded(solid(20, 10), "JPEG"), QSize(20, 10)},
        {"gif", gif1x1, QSize(1, 1)},
        {"webp", encoded(solid(24, 24), "WEBP"), QSize(24, 24)},
        {"svg", svg(48, 24), QSize(48, 24)},
        {"large png scaled", png(1024, 512), QSize(256, 128)},
        {"large svg scaled", svg(600, 1200), QSize(128, 256)},
        {"bmp", encoded(solid(16, 16), "BMP"), std::nullopt},
        {"empty", "", std::nullopt},
        {"text", "<html><body>not an image</body></html>", std::nullopt},
        {"truncated png", png(16, 16).substr(0, 60), std::nullopt},
        {"a png claiming 30000 x 30000", pngClaiming(30000, 30000), std::nullopt},
    };
    for (const auto& c : cases) {
        const auto decoded = MacHost::decodeIcon(c.bytes);
        EXPECT_EQ(decoded ? std::optional(QSize(decoded->width, decoded->height)) : std::nullopt, c.size) << c.name;
        if (decoded) {
            EXPECT_EQ(decoded->pixels.size(), static_cast<std::size_t>(decoded->width * decoded->height)) << c.name;
        }
    }
}

TEST(IconDecoderTests, GivesPremultipliedPixelsFromTheTop) {
    QImage image(2, 2, QImage::Format_ARGB32);
    image.setPixel(0, 0, qRgba(255, 0, 0, 255));
    image.setPixel(1, 0, qRgba(0, 255, 0, 255));
    image.setPixel(0, 1, qRgba(0, 0, 255, 255));
    image.setPixel(1, 1, qRgba(200, 100, 50, 128));
    const auto decoded = MacHost::decodeIcon(encoded(image, "PNG"));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->pixels, (std::vector<std::uint32_t>{0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0x80643219u}));
}

}  // namespace
