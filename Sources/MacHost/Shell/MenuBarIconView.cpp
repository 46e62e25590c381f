#include "MacHost/Shell/MenuBarIconView.hpp"

#include "MacHost/Composition/Avatar.hpp"
#include "MacHost/Composition/GlyphPath.hpp"
#include "MacHost/Composition/GuiThread.hpp"
#include "MacHost/Shell/PanelStyle.hpp"

#include <QEvent>
#include <QPainter>
#include <QPainterPathStroker>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <variant>

namespace MacHost {

namespace {

constexpr double outlineWidth = 1.6;
constexpr double crossWidth = 1.25;
constexpr double bracketWidth = 1.5;

QTransform qtTransform(const Affine& t) { return QTransform(t.a, t.b, t.c, t.d, t.tx, t.ty); }

QPointF qtPoint(Point p) { return {p.x, p.y}; }

QPainterPath qtPath(const GlyphPath& glyph) {
    QPainterPath path;
    for (const GlyphPath::Segment& segment : glyph.segments) {
        std::visit(
            [&path](const auto& s) {
                using S = std::decay_t<decltype(s)>;
                if constexpr (std::is_same_v<S, GlyphPath::Move>) {
                    path.moveTo(qtPoint(s.to));
                } else if constexpr (std::is_same_v<S, GlyphPath::Line>) {
                    path.lineTo(qtPoint(s.to));
                } else if constexpr (std::is_same_v<S, GlyphPath::Quad>) {
                    path.quadTo(qtPoint(s.control), qtPoint(s.to));
                } else if constexpr (std::is_same_v<S, GlyphPath::Cubic>) {
                    path.cubicTo(qtPoint(s.control1), qtPoint(s.control2), qtPoint(s.to));
                } else if constexpr (std::is_same_v<S, GlyphPath::Ellipse>) {
                    QPainterPath ellipse;
                    ellipse.addEllipse(QRectF(s.origin.x, s.origin.y, s.width, s.height));
                    path.addPath(qtTransform(s.transform).map(ellipse));
                } else {
                    path.closeSubpath();
                }
            },
            segment);
    }
    return path;
}

// The outline of `path` stroked `width` wide with round caps and joins, as a shape to fill.
QPainterPath strokeOutline(const QPainterPath& path, double width) {
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    stroker.setMiterLimit(2);
    QPainterPath outline = stroker.createStroke(path);
    // The pieces of a stroke overlap (the cross's middle): every covered point is inside.
    outline.setFillRule(Qt::WindingFill);
    return outline;
}

}  // namespace

QtMascotTimer::QtMascotTimer() {
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::CoarseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
        if (handler_) handler_();
    });
}

void QtMascotTimer::setHandler(std::function<void()> handler) { handler_ = std::move(handler); }

void QtMascotTimer::arm(double seconds, double) {
    // A coarse timer may fire up to 5 % late, within the tolerance asked for.
    timer_.start(std::max(1, static_cast<int>(std::lround(seconds * 1000))));
}

void QtMascotTimer::disarm() { timer_.stop(); }

QPainterPath eyePath(const TolviEyeSample& eye) {
    QPainterPath shape;
    if (eye.inward) {
        // A bracket opening towards the middle: the left eye's opens to the right.
        const double m = eye.right ? -1 : 1;
        QPainterPath bracket;
        bracket.moveTo(1.15 * m, 2.2);
        bracket.lineTo(0.35 * m, 2.2);
        bracket.quadTo(-1.15 * m, 2.2, -1.15 * m, 0.7);
        bracket.lineTo(-1.15 * m, -0.7);
        bracket.quadTo(-1.15 * m, -2.2, 0.35 * m, -2.2);
        bracket.lineTo(1.15 * m, -2.2);
        shape = strokeOutline(bracket, bracketWidth);
    } else if (eye.cross) {
        QPainterPath cross;
        cross.moveTo(-1.2, -1.5);
        cross.lineTo(1.2, 1.5);
        cross.moveTo(1.2, -1.5);
        cross.lineTo(-1.2, 1.5);
        shape = strokeOutline(cross, crossWidth);
    } else {
        const double radius = std::min(eye.height / 2, 0.6);
        shape.addRoundedRect(QRectF(-eye.width / 2, -eye.height / 2, eye.width, eye.height), radius, radius);
    }
    QPainterPath placed = qtTransform(eye.transform).map(shape);
    placed.setFillRule(Qt::WindingFill);
    return placed;
}

QColor mascotColor(const AppTheme& theme, const QPalette& palette) {
    const Rgb rgb = theme.visibleColor(PanelStyle::isDark(palette) ? Appearance::dark : Appearance::light);
    return QColor::fromRgbF(static_cast<float>(rgb.red), static_cast<float>(rgb.green), static_cast<float>(rgb.blue));
}

namespace {

// Places the y-up glyph box in `rect`, flipped back to y down and scaled about the rectangle's centre.
void placeGlyphBox(QPainter& painter, const QRectF& rect) {
    const double scale = std::min(rect.width(), rect.height()) / 18;
    painter.setRenderHint(QPainter::Antialiasing);
    QTransform transform;
    transform.translate(rect.center().x(), rect.center().y());
    transform.scale(scale, scale);
    transform.translate(-9, -9);
    painter.setTransform(qtTransform(Avatar::webToQuartz) * transform, true);
}

}  // namespace

void MascotPicture::paint(QPainter& painter, const QRectF& rect, const AppTheme& theme, const TolviFrame& frame,
                          const QColor& color) {
    paintOutline(painter, rect, theme.shape, color);
    paintEyes(painter, rect, frame, color);
}

void MascotPicture::paintOutline(QPainter& painter, const QRectF& rect, TolviShape shape, const QColor& color) {
    if (shape_ != shape) {
        shape_ = shape;
        outline_ = qtPath(Avatar::body(shape));
    }
    painter.save();
    placeGlyphBox(painter, rect);
    painter.setPen(QPen(color, outlineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(outline_);
    painter.restore();
}

void MascotPicture::paintEyes(QPainter& painter, const QRectF& rect, const TolviFrame& frame,
                              const QColor& color) const {
    paintEyes(painter, rect, eyePaths(frame), color);
}

void MascotPicture::paintEyes(QPainter& painter, const QRectF& rect, const std::vector<QPainterPath>& eyes,
                              const QColor& color) const {
    painter.save();
    placeGlyphBox(painter, rect);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    for (const QPainterPath& eye : eyes) painter.drawPath(eye);
    painter.restore();
}

std::vector<QPainterPath> MascotPicture::eyePaths(const TolviFrame& frame) {
    std::vector<QPainterPath> paths;
    paths.reserve(frame.eyes.size());
    for (const TolviEyeSample& eye : frame.eyes) paths.push_back(eyePath(eye));
    return paths;
}

MenuBarIconView::MenuBarIconView(QWidget* parent)
    : MenuBarIconView(std::make_unique<QtMascotTimer>(), Platform::systemClock(), parent) {}

MenuBarIconView::MenuBarIconView(std::unique_ptr<MascotTimerSource> timer, std::shared_ptr<Platform::Clock> clock,
                                 QWidget* parent)
    : QWidget(parent), animator_(std::move(timer), std::move(clock)) {
    // Clicks go to whatever lies underneath (the status item); the picture says nothing to assistive
    // technology.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(QString());
    animator_.setChanged([this] { update(); });
}

MenuBarIconView::~MenuBarIconView() { animator_.setChanged({}); }

void MenuBarIconView::observe(Platform::NotificationCenter& lifecycle, Platform::Appearance& appearance) {
    animator_.observe(GuiThread::shared(), lifecycle, appearance);
}

QColor MenuBarIconView::color() const {
    const Rgb rgb = animator_.theme().visibleColor(PanelStyle::isDark(*this) ? Appearance::dark : Appearance::light);
    return QColor::fromRgbF(static_cast<float>(rgb.red), static_cast<float>(rgb.green), static_cast<float>(rgb.blue));
}

void MenuBarIconView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    picture_.paint(painter, QRectF(rect()), animator_.theme(), animator_.frame(), color());
}

void MenuBarIconView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    animator_.setHasWindow(isVisible());
}

void MenuBarIconView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    animator_.setHasWindow(false);
}

void MenuBarIconView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) update();
}

}  // namespace MacHost
