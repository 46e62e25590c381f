#include "WidgetExtension/GlassWidgetView.hpp"

#include "Localization/DateFormatting.hpp"
#include "Localization/Localized.hpp"
#include "Platform/Log/Log.hpp"

#include <QFont>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

// The resource is compiled into the module's library; this makes sure the linker keeps it.
static void initialiseGlassResource() { Q_INIT_RESOURCE(WidgetExtensionResources); }

namespace WidgetExtension {

namespace {

constexpr double updateAge = 3600;

const Platform::Log::Logger& glassLog() {
    static const Platform::Log::Logger logger("GlassWidget");
    return logger;
}

}  // namespace

GlassFigures GlassFigures::of(const FocusWidgets::Artwork& glass, Platform::Instant date,
                              const Platform::Calendar& calendar) {
    GlassFigures figures;
    if (calendar.isSameDay(date, glass.day)) {
        const double share = glass.debt / glass.capacity;
        figures.strength = share > 0 ? std::min(share, 1.0) : 0;  // NaN and negatives give 0
    }
    if (glass.peak > 0) {
        const double value = 1 - glass.debt / glass.peak;
        if (value > 0) figures.recovery = value;
    }
    if (figures.recovery > 0) {
        const double share = glass.peak / glass.capacity;
        figures.ink = share > 0 ? std::min(share, 1.0) : 0;
    } else {
        figures.ink = figures.strength;
    }
    return figures;
}

GlassMaskStops GlassMaskStops::forRecovery(double recovery) {
    return {std::max(recovery - 0.14, 0.0), std::min(recovery + 0.15, 1.0)};
}

double glassLineWidth(double width) { return std::max(width / 580, 0.5); }

double glassStrokeOpacity(double units, int index) {
    const double left = units - index;
    return left >= 0 ? 0.755 * std::min(left, 1.0) : 0;
}

double GlassRandom::next() {
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>(state_ >> 11) * 0x1.0p-53;
}

std::vector<GlassStroke> glassStrokes(QSizeF size, double units) {
    const double w = size.width(), h = size.height();
    GlassRandom random;
    std::vector<GlassStroke> strokes;
    strokes.reserve(glassStrokeCount);
    for (int i = 0; i < glassStrokeCount; ++i) {
        GlassStroke stroke;
        const double x0 = random.next();
        const double y0 = random.next();
        const double t = random.next();
        stroke.angle = 0.5 * t - 1;
        const double cosine = std::cos(stroke.angle), sine = std::sin(stroke.angle);
        stroke.hairs.reserve(glassHairsPerStroke);
        for (int hair = 0; hair < glassHairsPerStroke; ++hair) {
            const double rx = random.next();
            const double ry = random.next();
            const double rl = random.next();
            const QPointF start(w * (x0 + (rx - 0.5) * 0.18), h * (y0 + (ry - 0.5) * 0.28));
            const double length = w * (0.01 + 0.036 * rl);
            stroke.hairs.push_back({start,
                                    QPointF(start.x() + 0.46 * length * cosine, start.y() + 0.55 * length * sine),
                                    QPointF(start.x() + length * cosine, start.y() + length * sine)});
        }
        stroke.opacity = glassStrokeOpacity(units, i);
        strokes.push_back(std::move(stroke));
    }
    return strokes;
}

const QImage& glassTexture() {
    static const QImage texture = [] {
        initialiseGlassResource();
        QImage image(QStringLiteral(":/WidgetExtension/Glass.png"));
        if (image.isNull()) {
            glassLog().error("The glass texture could not be decoded; drawing a grey pane");
            image = QImage(8, 8, QImage::Format_ARGB32);
            image.fill(QColor(200, 200, 200));
        }
        return image.convertToFormat(QImage::Format_ARGB32);
    }();
    return texture;
}

GlassFigures GlassWidgetView::figures() const {
    return GlassFigures::of(glass_, date_, Platform::Calendar::current());
}

std::optional<std::string> GlassWidgetView::verdict() const {
    const std::optional<std::string_view> label = glass_.label(date_, Platform::Calendar::current());
    if (!label) return std::nullopt;
    return Localization::localized(*label);
}

std::optional<std::string> GlassWidgetView::updateBadge() const {
    if (!(date_ - glass_.updatedAt >= updateAge)) return std::nullopt;
    const std::string time = Localization::date(glass_.updatedAt, Localization::DateTemplate{"Hm"},
                                                Platform::Calendar::current().timeZoneIdentifier());
    return Localization::localized("%@ 更新", time);
}

AccessNode GlassWidgetView::accessibility() const {
    std::optional<std::string> value = verdict();
    return AccessNode{Localization::localized("专注"),
                      value ? *value : Localization::localized("切换留下牵扯，专注带来深入。"),
                      Localization::localized("普通活动增加干扰，深度专注逐渐恢复色彩。"),
                      {}};
}

WidgetScene GlassWidgetView::scene(QSizeF size, const TextMeasure& measure) const {
    WidgetScene scene;
    scene.size = size;
    const QRectF frame(QPointF(0, 0), size);
    const double w = size.width(), h = size.height();
    const GlassFigures figures = this->figures();

    scene.items.push_back({"glass", Image{glassTexture(), frame}});

    if (figures.strength > 0) {
        Layer ink;
        ink.clip = frame;
        ink.items.push_back({"ink.glass", Image{glassTexture(), frame, 1 - 0.7 * figures.ink, -0.3 * figures.ink}});
        QPainterPath whole;
        whole.addRect(frame);
        ink.items.push_back({"ink.tint", Fill{whole, Paint::rgb(0.045, 0.08, 0.16, 0.26 * figures.ink)}});
        const double units = figures.ink * glass_.capacity;
        const double lineWidth = glassLineWidth(w);
        for (const GlassStroke& stroke : glassStrokes(size, units)) {
            QPainterPath path;
            for (const GlassHair& hair : stroke.hairs) {
                path.moveTo(hair.start);
                path.quadTo(hair.control, hair.end);
            }
            ink.items.push_back({"ink.stroke", Stroke{std::move(path), Paint::rgb(0.035, 0.065, 0.15, stroke.opacity),
                                                      lineWidth, Qt::RoundCap, Qt::MiterJoin, 10, {}}});
        }
        if (figures.recovery > 0) {
            const GlassMaskStops stops = GlassMaskStops::forRecovery(figures.recovery);
            ink.mask = RadialMask{QPointF(0.54 * w, 0.47 * h), 0.66 * w, {{stops.clear, 0.0}, {stops.opaque, 1.0}}};
        }
        scene.items.push_back({"ink", std::move(ink)});
    }

    if (std::optional<std::string> text = verdict()) {
        constexpr double size14 = 14;
        const int weight = QFont::DemiBold;
        const Insets padding = Insets::symmetric(12, 8);
        const double available = std::max(0.0, w - 20 - padding.leading - padding.trailing);
        const double fontSize = fittingSize(measure, *text, size14, weight, available, 0.75);
        const double textWidth = std::min(measure.width(*text, fontSize, weight), available);
        const QSizeF badge = outset(QSizeF(textWidth, measure.lineHeight(fontSize, weight)), padding);
        const QRectF rect = align(inset(frame, Insets::all(10)), badge, Alignment::bottomLeading);
        QPainterPath shape;
        shape.addRoundedRect(rect, 12, 12);
        scene.items.push_back({"verdict.badge", Fill{shape, Paint::rgb(0.035, 0.055, 0.1, 0.8)}});
        scene.items.push_back({"verdict", Text{*text, inset(rect, padding).topLeft(), Anchor::topLeading, fontSize, weight,
                                               Paint::fixed(Qt::white), available, 1, false}});
    }

    if (std::optional<std::string> text = updateBadge()) {
        const int weight = QFont::Medium;
        const QSizeF textSize(measure.width(*text, 10, weight), measure.lineHeight(10, weight));
        const QSizeF badge = outset(textSize, Insets::all(6));
        const QRectF rect = align(inset(frame, Insets::all(10)), badge, Alignment::topTrailing);
        QPainterPath capsule;
        capsule.addRoundedRect(rect, badge.height() / 2, badge.height() / 2);
        scene.items.push_back({"update.badge", Fill{capsule, Paint::fixed(Qt::black, 0.7)}});
        scene.items.push_back({"update", Text{*text, inset(rect, Insets::all(6)).topLeft(), Anchor::topLeading, 10,
                                              weight, Paint::fixed(Qt::white), 0, 1, false}});
    }

    scene.accessibility = accessibility();
    return scene;
}

}  // namespace WidgetExtension
