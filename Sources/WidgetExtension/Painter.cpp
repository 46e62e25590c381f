#include "WidgetExtension/Painter.hpp"

#include "WidgetExtension/FocusWidgetStyle.hpp"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QRadialGradient>
#include <QTextOption>

#include <algorithm>
#include <cmath>
#include <deque>
#include <mutex>

namespace WidgetExtension {

namespace {

// 72 dots per inch in dots per metre.
constexpr int onePointPerPixelDotsPerMeter = 2835;

// `image` smoothly scaled to `pixels`; the last few results are kept, as every render of a widget
// size draws the same texture at the same size.
QImage scaledImage(const QImage& image, QSize pixels) {
    struct Entry {
        qint64 key;
        QSize pixels;
        QImage scaled;
    };
    static std::mutex lock;
    static std::deque<Entry> entries;
    const std::lock_guard guard(lock);
    for (const Entry& entry : entries)
        if (entry.key == image.cacheKey() && entry.pixels == pixels) return entry.scaled;
    QImage scaled = image.size() == pixels ? image : image.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    scaled = scaled.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    entries.push_front({image.cacheKey(), pixels, scaled});
    if (entries.size() > 8) entries.pop_back();
    return scaled;
}

class ScenePainter {
public:
    ScenePainter(const QPalette& palette, bool redact) : palette_(palette), redact_(redact) {}

    void draw(QPainter& painter, const std::vector<SceneItem>& items, QSizeF size, double ratio) const {
        for (const SceneItem& item : items) {
            std::visit([&](const auto& content) { drawItem(painter, content, size, ratio); }, item.content);
        }
    }

private:
    QColor colour(const Paint& paint) const { return FocusWidgetStyle::resolve(paint, palette_); }

    void drawItem(QPainter& painter, const Fill& fill, QSizeF, double) const {
        if (fill.paint.opacity <= 0) return;
        painter.fillPath(fill.path, colour(fill.paint));
    }

    void drawItem(QPainter& painter, const Stroke& stroke, QSizeF, double) const {
        if (stroke.paint.opacity <= 0) return;
        QPen pen(colour(stroke.paint));
        pen.setWidthF(stroke.width);
        pen.setCapStyle(stroke.cap);
        pen.setJoinStyle(stroke.join);
        pen.setMiterLimit(stroke.miterLimit);
        if (!stroke.dashes.empty() && stroke.width > 0) {
            QList<qreal> pattern;
            for (double dash : stroke.dashes) pattern.append(dash / stroke.width);
            pen.setDashPattern(pattern);
        }
        painter.strokePath(stroke.path, pen);
    }

    void drawItem(QPainter& painter, const Text& text, QSizeF, double) const {
        QFont font;
        font.setPointSizeF(std::max(text.size, 0.1));
        font.setWeight(static_cast<QFont::Weight>(text.weight));
        painter.setFont(font);
        const QFontMetricsF metrics(font, painter.device());
        const QString string = QString::fromStdString(text.text);
        const int lines = std::max(text.lineLimit, 1);
        double width = metrics.horizontalAdvance(string);
        if (text.maxWidth > 0) width = std::min(width, text.maxWidth);
        const double lineHeight = metrics.height();
        double height = lineHeight;
        if (lines > 1 && text.maxWidth > 0) {
            const QRectF bounds = metrics.boundingRect(QRectF(0, 0, text.maxWidth, lineHeight * lines),
                                                       Qt::TextWordWrap, string);
            height = std::min(bounds.height(), lineHeight * lines);
        }
        const int index = static_cast<int>(text.anchor);
        const QRectF box(text.position.x() - width * (index % 3) / 2.0,
                         text.position.y() - height * (index / 3) / 2.0, width, height);
        const QColor ink = colour(text.paint);
        if (text.isPrivate && redact_) {
            QPainterPath bar;
            bar.addRoundedRect(box.adjusted(0, lineHeight * 0.2, 0, -lineHeight * 0.2), 2, 2);
            QColor shade = ink;
            shade.setAlphaF(ink.alphaF() * 0.35f);
            painter.fillPath(bar, shade);
            return;
        }
        painter.setPen(ink);
        if (lines == 1) {
            const QString shown = text.maxWidth > 0 ? metrics.elidedText(string, Qt::ElideRight, text.maxWidth) : string;
            painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
        } else {
            // Wrapped within the full width allowed, so a line that just fits is not broken.
            const QRectF area(box.x(), box.y(), std::max(box.width(), text.maxWidth), box.height());
            painter.save();
            painter.setClipRect(area);
            painter.drawText(area, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, string);
            painter.restore();
        }
    }

    void drawItem(QPainter& painter, const Image& image, QSizeF, double ratio) const {
        if (image.image.isNull()) return;
        // Scaled once to the pixels it covers (kept for the next render of the same size), then
        // adjusted at that size and drawn unscaled.
        const QSize pixels(static_cast<int>(std::lround(image.rect.width() * ratio)),
                           static_cast<int>(std::lround(image.rect.height() * ratio)));
        if (pixels.isEmpty()) return;
        QImage source = scaledImage(image.image, pixels);
        if (image.saturation != 1 || image.brightness != 0) source = adjusted(source, image.saturation, image.brightness);
        source.setDevicePixelRatio(ratio);
        painter.drawImage(image.rect.topLeft(), source);
    }

    void drawItem(QPainter& painter, const Layer& layer, QSizeF size, double ratio) const {
        if (!layer.mask) {
            painter.save();
            if (layer.clip) painter.setClipRect(*layer.clip, Qt::IntersectClip);
            draw(painter, layer.items, size, ratio);
            painter.restore();
            return;
        }
        QImage offscreen(QSize(static_cast<int>(std::ceil(size.width() * ratio)),
                               static_cast<int>(std::ceil(size.height() * ratio))),
                         QImage::Format_ARGB32_Premultiplied);
        offscreen.setDevicePixelRatio(ratio);
        useOnePointPerPixel(offscreen);
        offscreen.fill(Qt::transparent);
        {
            QPainter inner(&offscreen);
            inner.setRenderHint(QPainter::Antialiasing);
            inner.setRenderHint(QPainter::TextAntialiasing);
            if (layer.clip) inner.setClipRect(*layer.clip);
            draw(inner, layer.items, size, ratio);
            const RadialMask& mask = *layer.mask;
            QRadialGradient gradient(mask.center, mask.radius);
            for (const auto& [offset, opacity] : mask.stops) {
                QColor stop(Qt::black);
                stop.setAlphaF(static_cast<float>(std::clamp(opacity, 0.0, 1.0)));
                gradient.setColorAt(std::clamp(offset, 0.0, 1.0), stop);
            }
            inner.setClipping(false);
            inner.setCompositionMode(QPainter::CompositionMode_DestinationIn);
            inner.fillRect(QRectF(QPointF(0, 0), size), gradient);
        }
        painter.drawImage(QRectF(QPointF(0, 0), size), offscreen);
    }

    const QPalette& palette_;
    bool redact_;
};

}  // namespace

void useOnePointPerPixel(QImage& image) {
    image.setDotsPerMeterX(onePointPerPixelDotsPerMeter);
    image.setDotsPerMeterY(onePointPerPixelDotsPerMeter);
}

QImage render(const WidgetScene& scene, QSizeF size, double devicePixelRatio, const RenderOptions& options) {
    const double ratio = devicePixelRatio > 0 ? devicePixelRatio : 1;
    QImage image(QSize(static_cast<int>(std::ceil(size.width() * ratio)),
                       static_cast<int>(std::ceil(size.height() * ratio))),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    useOnePointPerPixel(image);
    image.fill(Qt::transparent);
    const QPalette palette = options.palette ? *options.palette : QGuiApplication::palette();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    ScenePainter(palette, options.redactPrivate).draw(painter, scene.items, size, ratio);
    painter.end();
    return image;
}

QImage adjusted(const QImage& image, double saturation, double brightness) {
    QImage result = image.convertToFormat(QImage::Format_ARGB32);
    const bool premultiplied = image.format() == QImage::Format_ARGB32_Premultiplied;
    const auto clamp = [](double value) { return std::clamp(value, 0.0, 1.0); };
    for (int y = 0; y < result.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < result.width(); ++x) {
            const QRgb pixel = line[x];
            const double r = qRed(pixel) / 255.0, g = qGreen(pixel) / 255.0, b = qBlue(pixel) / 255.0;
            const double luma = 0.2126 * r + 0.7152 * g + 0.0722 * b;
            const auto channel = [&](double c) {
                return static_cast<int>(clamp(luma + saturation * (c - luma) + brightness) * 255.0 + 0.5);
            };
            line[x] = qRgba(channel(r), channel(g), channel(b), qAlpha(pixel));
        }
    }
    return premultiplied ? result.convertToFormat(QImage::Format_ARGB32_Premultiplied) : result;
}

}  // namespace WidgetExtension
