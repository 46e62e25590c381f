#include "WidgetExtension/Painter.hpp"

#include "WidgetExtension/FocusWidgetStyle.hpp"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPathStroker>
#include <QRadialGradient>
#include <QTextOption>

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <limits>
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

// Wide strokes, covered by area and composed off the raster engine.
//
// The raster engine draws a stroke wider than one device pixel by filling its outline, and for
// many short antialiased curves (the glass ink draws 90 paths of 24) that fill is slow: each path
// is rasterized through cell lists that grow with the path, and its spans are handed to a thread
// pool in small batches. Strokes wider than a device pixel are therefore outlined here with
// QPainterPathStroker, the same outline the engine fills, flattened finely, and covered exactly by
// area with the non-zero rule; consecutive strokes are composed in order onto one transparent
// image that is drawn once, which gives the same picture as drawing them one by one. Thinner
// strokes stay with the engine, whose fast hairline path draws them differently.
class StrokeBatch {
public:
    // `device`: the pixels of the painter's device.
    explicit StrokeBatch(QRect device) : device_(device) {}

    // Whether a stroke `width` points wide under `toDevice` is drawn here.
    static bool takes(double width, const QTransform& toDevice) {
        return width * deviceScale(toDevice) > 1 && toDevice.isAffine();
    }

    // Adds the outline of `path` stroked with `pen`, to be drawn in the pen's colour.
    void add(const QPainterPath& path, const QPen& pen, const QTransform& toDevice) {
        const QPainterPathStroker stroker(pen);
        Outline outline;
        outline.colour = qPremultiply(pen.color().rgba());
        flatten(stroker.createStroke(path), toDevice, outline);
        if (outline.points.empty() || qAlpha(outline.colour) == 0) return;
        const QRect bounds = outline.bounds.intersected(device_);
        if (bounds.isEmpty()) return;
        bounds_ = bounds_.united(bounds);
        outlines_.push_back(std::move(outline));
    }

    // Draws the strokes added since the last call onto `painter` and forgets them.
    void draw(QPainter& painter, double ratio) {
        if (outlines_.empty()) return;
        QImage image(bounds_.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        for (const Outline& outline : outlines_) compose(outline, image);
        outlines_.clear();
        image.setDevicePixelRatio(ratio);
        painter.save();
        painter.resetTransform();
        painter.drawImage(QPointF(bounds_.x() / ratio, bounds_.y() / ratio), image);
        painter.restore();
        bounds_ = QRect();
    }

private:
    // How far a flattened curve may stray from the curve, in device pixels.
    static constexpr double flatTolerance = 0.05;

    struct Outline {
        // Closed polygons one after the other in device pixels: polygon i ends before ends[i]
        // and lies within the pixels boxes[i].
        std::vector<QPointF> points;
        std::vector<std::size_t> ends;
        std::vector<QRect> boxes;
        QRect bounds;
        QRgb colour = 0;
    };

    static double deviceScale(const QTransform& toDevice) { return std::sqrt(std::abs(toDevice.determinant())); }

    static void flatten(const QPainterPath& outline, const QTransform& toDevice, Outline& out) {
        const auto close = [&] {
            if (out.ends.empty() ? !out.points.empty() : out.ends.back() != out.points.size())
                out.ends.push_back(out.points.size());
        };
        QPointF current;
        for (int i = 0; i < outline.elementCount(); ++i) {
            const QPainterPath::Element& element = outline.elementAt(i);
            const QPointF point = toDevice.map(QPointF(element.x, element.y));
            switch (element.type) {
                case QPainterPath::MoveToElement:
                    close();
                    out.points.push_back(point);
                    break;
                case QPainterPath::LineToElement:
                    out.points.push_back(point);
                    break;
                case QPainterPath::CurveToElement: {
                    if (i + 2 >= outline.elementCount()) return;
                    const QPointF c2 = toDevice.map(QPointF(outline.elementAt(i + 1).x, outline.elementAt(i + 1).y));
                    const QPointF end = toDevice.map(QPointF(outline.elementAt(i + 2).x, outline.elementAt(i + 2).y));
                    addCubic(current, point, c2, end, out.points);
                    i += 2;
                    current = end;
                    continue;
                }
                case QPainterPath::CurveToDataElement:
                    break;
            }
            current = point;
        }
        close();
        std::size_t begin = 0;
        for (std::size_t end : out.ends) {
            double left = std::numeric_limits<double>::max(), top = left, right = -left, bottom = -left;
            for (std::size_t i = begin; i < end; ++i) {
                left = std::min(left, out.points[i].x());
                right = std::max(right, out.points[i].x());
                top = std::min(top, out.points[i].y());
                bottom = std::max(bottom, out.points[i].y());
            }
            if (!std::isfinite(left + right + top + bottom)) {
                out.points.clear();
                out.ends.clear();
                out.boxes.clear();
                return;
            }
            // Clamped well outside any device, so the integer bounds cannot overflow.
            const auto edge = [](double value) { return static_cast<int>(std::clamp(value, -1e6, 1e6)); };
            out.boxes.emplace_back(QPoint(edge(std::floor(left)), edge(std::floor(top))),
                                   QPoint(edge(std::ceil(right)) - 1, edge(std::ceil(bottom)) - 1));
            out.bounds = out.bounds.united(out.boxes.back());
            begin = end;
        }
    }

    static void addCubic(QPointF p0, QPointF p1, QPointF p2, QPointF p3, std::vector<QPointF>& points) {
        // Uniform steps; the chord error of a cubic is at most 3/4 of its largest second
        // difference over the square of the step count.
        const QPointF d1 = p0 - 2 * p1 + p2, d2 = p1 - 2 * p2 + p3;
        const double dd = std::sqrt(std::max(QPointF::dotProduct(d1, d1), QPointF::dotProduct(d2, d2)));
        const double wanted = std::ceil(std::sqrt(0.75 * dd / flatTolerance));
        const int steps = wanted < 256 ? std::max(1, static_cast<int>(wanted)) : 256;  // 256 for NaN too
        for (int step = 1; step <= steps; ++step) {
            const double t = static_cast<double>(step) / steps, u = 1 - t;
            points.push_back(u * u * u * p0 + 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t * p3);
        }
    }

    // Adds the signed area that the edge from `a` to `b` (relative to the cover's origin, x within
    // 0 to `width`) leaves to the right of it, row by row.
    void accumulate(QPointF a, QPointF b, int width, int height) {
        if (a.y() == b.y()) return;
        double direction = 1;
        if (a.y() > b.y()) {
            std::swap(a, b);
            direction = -1;
        }
        const double dxdy = (b.x() - a.x()) / (b.y() - a.y());
        double y0 = a.y(), x = a.x();
        if (y0 < 0) {
            x = std::clamp(x - y0 * dxdy, 0.0, static_cast<double>(width));
            y0 = 0;
        }
        const double y1 = std::min(b.y(), static_cast<double>(height));
        if (y0 >= y1) return;
        const std::size_t stride = static_cast<std::size_t>(width) + 2;
        const int lastRow = static_cast<int>(std::ceil(y1));
        for (int y = static_cast<int>(y0); y < lastRow; ++y) {
            const double dy = std::min(y + 1.0, y1) - std::max(static_cast<double>(y), y0);
            const double next = std::clamp(x + dxdy * dy, 0.0, static_cast<double>(width));
            const double d = dy * direction;
            float* line = cover_.data() + stride * static_cast<std::size_t>(y);
            const double low = std::min(x, next), high = std::max(x, next);
            // Both are at least 0, where truncation rounds down.
            const int lowIndex = static_cast<int>(low);
            const int highIndex = static_cast<int>(high) + (high > static_cast<int>(high) ? 1 : 0);
            const double lowFloor = lowIndex, highCeil = highIndex;
            Span& touched = touched_[static_cast<std::size_t>(y)];
            touched.first = std::min(touched.first, lowIndex);
            touched.last = std::max(touched.last, std::max(lowIndex + 1, highIndex));
            if (highIndex <= lowIndex + 1) {
                const double middle = 0.5 * (x + next) - lowFloor;
                line[lowIndex] += static_cast<float>(d - d * middle);
                line[lowIndex + 1] += static_cast<float>(d * middle);
            } else {
                const double s = 1 / (high - low);
                const double lowFraction = low - lowFloor;
                const double first = 0.5 * s * (1 - lowFraction) * (1 - lowFraction);
                const double highFraction = high - highCeil + 1;
                const double last = 0.5 * s * highFraction * highFraction;
                line[lowIndex] += static_cast<float>(d * first);
                if (highIndex == lowIndex + 2) {
                    line[lowIndex + 1] += static_cast<float>(d * (1 - first - last));
                } else {
                    const double second = s * (1.5 - lowFraction);
                    line[lowIndex + 1] += static_cast<float>(d * (second - first));
                    for (int column = lowIndex + 2; column < highIndex - 1; ++column) line[column] += static_cast<float>(d * s);
                    const double beforeLast = second + (highIndex - lowIndex - 3) * s;
                    line[highIndex - 1] += static_cast<float>(d * (1 - beforeLast - last));
                }
                line[highIndex] += static_cast<float>(d * last);
            }
            x = next;
        }
    }

    // The edge from `a` to `b` cut at the cover's left and right sides; what lies outside runs
    // along the side it is beyond, where it still turns the winding of everything to its right.
    void addEdge(QPointF a, QPointF b, int width, int height) {
        std::array<double, 4> cuts{0, 0, 0, 0};
        std::size_t count = 1;
        const double dx = b.x() - a.x();
        if (dx != 0) {
            for (double side : {0.0, static_cast<double>(width)}) {
                const double t = (side - a.x()) / dx;
                if (t > 0 && t < 1) cuts[count++] = t;
            }
        }
        if (count == 3 && cuts[1] > cuts[2]) std::swap(cuts[1], cuts[2]);
        cuts[count++] = 1;
        const auto at = [&](double t) {
            const QPointF point = a + (b - a) * t;
            return QPointF(std::clamp(point.x(), 0.0, static_cast<double>(width)), point.y());
        };
        for (std::size_t i = 0; i + 1 < count; ++i) accumulate(at(cuts[i]), at(cuts[i + 1]), width, height);
    }

    // Covers `outline` and lays it over `image` (which starts at `bounds_`' corner). Polygons that
    // share no pixel are covered apart, each group on its own small cover: the same picture, as
    // no pixel takes coverage from two groups. Outlines of many polygons (long dashed lines) are
    // covered whole, as pairing their polygons would cost more than it saves.
    void compose(const Outline& outline, QImage& image) {
        constexpr std::size_t mostPolygonsToGroup = 64;
        const std::size_t count = outline.boxes.size();
        const bool grouped = count <= mostPolygonsToGroup;
        group_.resize(count);
        for (std::size_t i = 0; i < count; ++i) group_[i] = grouped ? i : 0;
        const auto root = [&](std::size_t i) {
            while (group_[i] != i) i = group_[i] = group_[group_[i]];
            return i;
        };
        for (std::size_t i = 0; grouped && i < count; ++i)
            for (std::size_t j = i + 1; j < count; ++j)
                if (outline.boxes[i].intersects(outline.boxes[j])) {
                    // The smallest index stays the root, so a group's polygons follow its root.
                    const std::size_t a = root(i), b = root(j);
                    group_[std::max(a, b)] = std::min(a, b);
                }
        for (std::size_t first = 0; first < count; ++first) {
            if (root(first) != first) continue;
            QRect box;
            for (std::size_t i = first; i < count; ++i)
                if (root(i) == first) box = box.united(outline.boxes[i]);
            const QRect area = box.intersected(bounds_);
            if (area.isEmpty()) continue;
            const int width = area.width(), height = area.height();
            const std::size_t stride = static_cast<std::size_t>(width) + 2;
            // The cover is left all zero by the previous group's scan.
            if (cover_.size() < stride * static_cast<std::size_t>(height)) cover_.resize(stride * static_cast<std::size_t>(height));
            touched_.assign(static_cast<std::size_t>(height), Span{});
            const QPointF origin = area.topLeft();
            for (std::size_t polygon = first; polygon < count; ++polygon) {
                if (root(polygon) != first) continue;
                const std::size_t begin = polygon == 0 ? 0 : outline.ends[polygon - 1], end = outline.ends[polygon];
                for (std::size_t i = begin; i < end; ++i) {
                    const std::size_t j = i + 1 < end ? i + 1 : begin;  // closed
                    addEdge(outline.points[i] - origin, outline.points[j] - origin, width, height);
                }
            }
            const QPoint offset = area.topLeft() - bounds_.topLeft();
            for (int y = 0; y < height; ++y) {
                // Left of the first touched cell the winding is nought, and after the last it is
                // back to nought, as every polygon is closed.
                const Span touched = touched_[static_cast<std::size_t>(y)];
                float* line = cover_.data() + stride * static_cast<std::size_t>(y);
                auto* pixels = reinterpret_cast<QRgb*>(image.scanLine(y + offset.y())) + offset.x();
                float winding = 0;
                for (int x = touched.first; x <= touched.last; ++x) {
                    winding += line[x];
                    line[x] = 0;
                    const int coverage = static_cast<int>(std::min(std::abs(winding), 1.0f) * 255 + 0.5f);
                    if (coverage == 0 || x >= width) continue;
                    const QRgb source = coverage == 255 ? outline.colour : byteMultiply(outline.colour, coverage);
                    pixels[x] = source + byteMultiply(pixels[x], 255 - qAlpha(source));
                }
            }
        }
    }

    // Each 8-bit channel of `pixel` times `factor` / 255, rounded.
    static QRgb byteMultiply(QRgb pixel, int factor) {
        const auto f = static_cast<quint32>(factor);
        quint32 t = (pixel & 0xff00ff) * f;
        t = (t + ((t >> 8) & 0xff00ff) + 0x800080) >> 8;
        t &= 0xff00ff;
        quint32 u = ((pixel >> 8) & 0xff00ff) * f;
        u = (u + ((u >> 8) & 0xff00ff) + 0x800080);
        u &= 0xff00ff00;
        return t | u;
    }

    QRect device_;
    QRect bounds_;
    std::vector<Outline> outlines_;
    // The columns of one cover row that edges touched; none while first > last.
    struct Span {
        int first = std::numeric_limits<int>::max();
        int last = -1;
    };

    std::vector<float> cover_;
    std::vector<Span> touched_;
    std::vector<std::size_t> group_;
};

class ScenePainter {
public:
    ScenePainter(const QPalette& palette, bool redact) : palette_(palette), redact_(redact) {}

    void draw(QPainter& painter, const std::vector<SceneItem>& items, QSizeF size, double ratio) const {
        const QTransform toDevice = painter.deviceTransform();
        StrokeBatch batch(QRect(0, 0, static_cast<int>(std::ceil(size.width() * ratio)),
                                static_cast<int>(std::ceil(size.height() * ratio))));
        for (const SceneItem& item : items) {
            if (const Stroke* stroke = std::get_if<Stroke>(&item.content);
                stroke && StrokeBatch::takes(stroke->width, toDevice)) {
                if (stroke->paint.opacity > 0) batch.add(stroke->path, pen(*stroke), toDevice);
                continue;
            }
            batch.draw(painter, ratio);
            std::visit([&](const auto& content) { drawItem(painter, content, size, ratio); }, item.content);
        }
        batch.draw(painter, ratio);
    }

private:
    QColor colour(const Paint& paint) const { return FocusWidgetStyle::resolve(paint, palette_); }

    void drawItem(QPainter& painter, const Fill& fill, QSizeF, double) const {
        if (fill.paint.opacity <= 0) return;
        painter.fillPath(fill.path, colour(fill.paint));
    }

    QPen pen(const Stroke& stroke) const {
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
        return pen;
    }

    void drawItem(QPainter& painter, const Stroke& stroke, QSizeF, double) const {
        if (stroke.paint.opacity <= 0) return;
        painter.strokePath(stroke.path, pen(stroke));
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
    // A premultiplied image is adjusted in its own format, each pixel that is not opaque taken out
    // of and back into premultiplied form around the adjustment, as converting the whole image
    // back and forth would, without the two passes over it.
    const bool premultiplied = image.format() == QImage::Format_ARGB32_Premultiplied;
    QImage result = premultiplied ? image.copy() : image.convertToFormat(QImage::Format_ARGB32);
    const auto clamp = [](double value) { return std::clamp(value, 0.0, 1.0); };
    // Each level as a fraction and its share of the luma, worked out once per call.
    std::array<double, 256> level{}, redLuma{}, greenLuma{}, blueLuma{};
    for (std::size_t i = 0; i < level.size(); ++i) {
        level[i] = static_cast<double>(i) / 255.0;
        redLuma[i] = 0.2126 * level[i];
        greenLuma[i] = 0.7152 * level[i];
        blueLuma[i] = 0.0722 * level[i];
    }
    const int width = result.width(), height = result.height();
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const bool translucent = premultiplied && qAlpha(line[x]) != 255;
            const QRgb pixel = translucent ? qUnpremultiply(line[x]) : line[x];
            const auto red = static_cast<std::size_t>(qRed(pixel)), green = static_cast<std::size_t>(qGreen(pixel)),
                       blue = static_cast<std::size_t>(qBlue(pixel));
            const double r = level[red], g = level[green], b = level[blue];
            const double luma = redLuma[red] + greenLuma[green] + blueLuma[blue];
            const auto channel = [&](double c) {
                return static_cast<int>(clamp(luma + saturation * (c - luma) + brightness) * 255.0 + 0.5);
            };
            const QRgb changed = qRgba(channel(r), channel(g), channel(b), qAlpha(pixel));
            line[x] = translucent ? qPremultiply(changed) : changed;
        }
    }
    return result;
}

}  // namespace WidgetExtension
