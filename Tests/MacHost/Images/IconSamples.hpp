#pragma once

// Icon bytes for the tests of the icon decoder and the website icons, made with Qt's own writers.

#include <QBuffer>
#include <QColor>
#include <QImage>

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <string>

namespace MacHost::IconSamples {

inline std::string encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, format)) ADD_FAILURE() << "Qt cannot write " << format;
    return bytes.toStdString();
}

inline QImage solid(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(QColor(200, 40, 40));
    return image;
}

inline std::string png(int width = 16, int height = 16) { return encoded(solid(width, height), "PNG"); }

// A PNG of noise, too large to squeeze: `side` × `side` pixels take about 4 × side² bytes.
inline std::string noisyPng(int side) {
    QImage image(side, side, QImage::Format_ARGB32);
    std::mt19937 random(7);
    for (int y = 0; y < side; ++y) {
        auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
        for (int x = 0; x < side; ++x) line[x] = random();
    }
    return encoded(image, "PNG");
}

// A PNG whose header claims `width` × `height` pixels, with a correct checksum.
inline std::string pngClaiming(std::uint32_t width, std::uint32_t height) {
    std::string bytes = png(1, 1);
    for (int i = 0; i < 4; ++i) {
        bytes[16 + i] = static_cast<char>(width >> (24 - 8 * i));
        bytes[20 + i] = static_cast<char>(height >> (24 - 8 * i));
    }
    const auto crc = static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(bytes.data() + 12), 17));
    for (int i = 0; i < 4; ++i) bytes[29 + i] = static_cast<char>(crc >> (24 - 8 * i));
    return bytes;
}

inline const std::string gif1x1("GIF89a\x01\x00\x01\x00\x80\x00\x00\xFF\xFF\xFF\x00\x00\x00!\xF9\x04\x01\x00\x00\x00\x00,"
                         "\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;",
                         43);

inline std::string svg(int width, int height) {
    return "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) +
           "\" height=\"" + std::to_string(height) + "\"><rect width=\"100%\" height=\"100%\" fill=\"red\"/></svg>";
}

}  // namespace MacHost::IconSamples
