#include "WidgetExtension/Layout.hpp"

#include "WidgetExtension/Painter.hpp"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QString>

#include <algorithm>

namespace WidgetExtension {

namespace {

QFont systemFont(double size, int weight) {
    QFont font;
    font.setPointSizeF(size);
    font.setWeight(static_cast<QFont::Weight>(weight));
    return font;
}

// Metrics at 72 dots per inch, as the painter draws (one point is one logical pixel).
const QPaintDevice* onePointDevice() {
    static const QImage device = [] {
        QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
        useOnePointPerPixel(image);
        return image;
    }();
    return &device;
}

std::size_t codePoints(std::string_view text) {
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

}  // namespace

double QtTextMeasure::width(std::string_view text, double size, int weight) const {
    const QFontMetricsF metrics(systemFont(size, weight), onePointDevice());
    return metrics.horizontalAdvance(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

double QtTextMeasure::lineHeight(double size, int weight) const {
    return QFontMetricsF(systemFont(size, weight), onePointDevice()).height();
}

double FixedTextMeasure::width(std::string_view text, double size, int) const {
    if (auto found = widths_.find(text); found != widths_.end()) return found->second * size / referenceSize_;
    return perCharacter_ * size * static_cast<double>(codePoints(text));
}

double FixedTextMeasure::lineHeight(double size, int) const { return 1.2 * size; }

const TextMeasure& systemTextMeasure() {
    static const QtTextMeasure measure;
    return measure;
}

double fittingSize(const TextMeasure& measure, std::string_view text, double size, int weight, double width,
                   double minimumScale) {
    const double natural = measure.width(text, size, weight);
    if (natural <= width) return size;
    if (natural <= 0) return size;
    // Widths grow in proportion to the size.
    return std::max(size * minimumScale, size * width / natural);
}

QRectF inset(const QRectF& rect, const Insets& insets) {
    return QRectF(rect.x() + insets.leading, rect.y() + insets.top,
                  std::max(0.0, rect.width() - insets.leading - insets.trailing),
                  std::max(0.0, rect.height() - insets.top - insets.bottom));
}

QSizeF outset(const QSizeF& size, const Insets& insets) {
    return QSizeF(size.width() + insets.leading + insets.trailing, size.height() + insets.top + insets.bottom);
}

QRectF align(const QRectF& frame, const QSizeF& size, Alignment alignment) {
    const int index = static_cast<int>(alignment);
    const int column = index % 3, row = index / 3;
    const double x = frame.x() + (frame.width() - size.width()) * column / 2.0;
    const double y = frame.y() + (frame.height() - size.height()) * row / 2.0;
    return QRectF(x, y, size.width(), size.height());
}

std::vector<QRectF> stack(const QRectF& frame, Axis axis, const std::vector<StackItem>& items, double spacing) {
    const bool horizontal = axis == Axis::horizontal;
    const double total = horizontal ? frame.width() : frame.height();
    double used = items.empty() ? 0 : spacing * static_cast<double>(items.size() - 1);
    int flexible = 0;
    for (const StackItem& item : items) {
        used += item.length;
        if (item.flexible) ++flexible;
    }
    const double share = flexible > 0 ? std::max(0.0, total - used) / flexible : 0;
    std::vector<QRectF> result;
    double at = horizontal ? frame.x() : frame.y();
    for (const StackItem& item : items) {
        const double length = item.length + (item.flexible ? share : 0);
        result.push_back(horizontal ? QRectF(at, frame.y(), length, frame.height())
                                    : QRectF(frame.x(), at, frame.width(), length));
        at += length + spacing;
    }
    return result;
}

}  // namespace WidgetExtension
