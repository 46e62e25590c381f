#include "MacHost/Images/IconDecoder.hpp"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

#include <cstring>

namespace MacHost {

namespace {

// The format of icon bytes from their first bytes: one of the formats icons come in, or none.
std::optional<QByteArray> iconFormat(std::string_view bytes) {
    const auto startsWith = [bytes](std::string_view prefix) { return bytes.substr(0, prefix.size()) == prefix; };
    if (startsWith("\x89PNG\r\n\x1a\n")) return QByteArray("png");
    if (startsWith("GIF87a") || startsWith("GIF89a")) return QByteArray("gif");
    if (startsWith("\xFF\xD8\xFF")) return QByteArray("jpeg");
    if (startsWith(std::string_view("\0\0\1\0", 4))) return QByteArray("ico");
    if (startsWith("RIFF") && bytes.size() >= 12 && bytes.substr(8, 4) == "WEBP") return QByteArray("webp");
    std::string_view text = bytes.substr(0, 4096);
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first != std::string_view::npos && text[first] == '<' && text.find("<svg") != std::string_view::npos) {
        return QByteArray("svg");
    }
    return std::nullopt;
}

}  // namespace

std::optional<IconImage> decodeIcon(std::string_view bytes) {
    const std::optional<QByteArray> format = iconFormat(bytes);
    if (!format) return std::nullopt;
    QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    if (!buffer.open(QIODevice::ReadOnly)) return std::nullopt;
    QImageReader reader(&buffer, *format);
    reader.setAutoDetectImageFormat(false);
    const QSize size = reader.size();
    if (!size.isValid() || size.width() <= 0 || size.height() <= 0) return std::nullopt;
    if (*format != "svg" && static_cast<long long>(size.width()) * size.height() * 4 > largestDecodedIconBytes) {
        return std::nullopt;
    }
    if (size.width() > largestIconSide || size.height() > largestIconSide) {
        reader.setScaledSize(size.scaled(largestIconSide, largestIconSide, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    }
    const QImage decoded = reader.read();
    if (decoded.isNull() || decoded.width() <= 0 || decoded.height() <= 0) return std::nullopt;
    const QImage pixels = decoded.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    IconImage image{.width = pixels.width(), .height = pixels.height(), .pixels = {}};
    image.pixels.resize(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height));
    for (int y = 0; y < image.height; ++y) {
        std::memcpy(image.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width),
                    pixels.constScanLine(y), static_cast<std::size_t>(image.width) * sizeof(std::uint32_t));
    }
    return image;
}

}  // namespace MacHost
