#include "MacHost/Shell/PanelStyle.hpp"

#include <QApplication>
#include <QEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QScreen>
#include <QLayout>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace MacHost {

namespace {

struct AppearanceSlot {
    std::shared_ptr<Platform::Appearance> appearance;
    Platform::NotificationCenter::Token observation = 0;
};

AppearanceSlot& appearanceSlot() {
    static AppearanceSlot slot;
    return slot;
}

QColor rgb(std::uint32_t value, double alpha) {
    return QColor::fromRgbF(static_cast<float>(((value >> 16) & 0xFF) / 255.0),
                            static_cast<float>(((value >> 8) & 0xFF) / 255.0),
                            static_cast<float>((value & 0xFF) / 255.0), static_cast<float>(alpha));
}

QPainterPath roundedRect(const QRectF& rect, double radius) {
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

}  // namespace

QColor AdaptiveColor::resolve(bool isDark) const {
    return isDark ? rgb(dark, darkAlpha) : rgb(light, lightAlpha);
}

AdaptiveColor AdaptiveColor::withOpacity(double factor) const {
    return {light, dark, lightAlpha * factor, darkAlpha * factor};
}

namespace PanelStyle {

AdaptiveColor adaptive(std::uint32_t light, std::uint32_t dark, double lightAlpha, double darkAlpha) {
    return {light & 0xFFFFFF, dark & 0xFFFFFF, lightAlpha, darkAlpha};
}

QColor accent(const QPalette& palette) { return palette.color(QPalette::Active, QPalette::Highlight); }

void setAppearance(std::shared_ptr<Platform::Appearance> appearance) {
    AppearanceSlot& slot = appearanceSlot();
    if (slot.appearance) slot.appearance->center().remove(slot.observation);
    slot = {std::move(appearance), 0};
    if (!slot.appearance) return;
    // A new scheme changes no palette: every widget draws again by itself.
    slot.observation = slot.appearance->center().add(Platform::AppearanceNotification::colorSchemeChanged, [] {
        if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
        for (QWidget* widget : QApplication::allWidgets()) widget->update();
    });
}

std::shared_ptr<Platform::Appearance> appearance() { return appearanceSlot().appearance; }

bool isDark(const QPalette& palette) {
    if (const auto& settings = appearanceSlot().appearance) {
        switch (settings->colorScheme()) {
        case Platform::ColorScheme::dark: return true;
        case Platform::ColorScheme::light: return false;
        case Platform::ColorScheme::unknown: break;
        }
    }
    return palette.color(QPalette::Window).lightnessF() < 0.5;
}

QColor resolve(const AdaptiveColor& color, const QWidget& widget) { return color.resolve(isDark(widget.palette())); }

const AdaptiveColor& hover() {
    static const AdaptiveColor color = adaptive(0x000000, 0xFFFFFF, 6.0 / 255, 9.0 / 255);
    return color;
}

const AdaptiveColor& line() {
    static const AdaptiveColor color = adaptive(0x000000, 0xFFFFFF, 22.0 / 255, 32.0 / 255);
    return color;
}

}  // namespace PanelStyle

namespace PanelInk {

const AdaptiveColor& primary() {
    static const AdaptiveColor color = PanelStyle::adaptive(0x000000, 0xFFFFFF, 0.85, 0.88);
    return color;
}

const AdaptiveColor& secondary() {
    static const AdaptiveColor color = PanelStyle::adaptive(0x000000, 0xFFFFFF, 0.50, 0.55);
    return color;
}

}  // namespace PanelInk

double PanelType::naturalHeight() const { return QFontMetricsF(font).height(); }

double PanelType::leading() const { return std::max(0.0, lineHeight - naturalHeight()); }

double PanelType::boxHeight(double height) const {
    if (height <= 0) return height;
    if (!(lineHeight > 0)) return height;
    return lineHeight * std::max(std::round((leading() + height) / lineHeight), 1.0);
}

PanelType panelType(double size, QFont::Weight weight, std::optional<double> lineHeight) {
    // Sizes are in points of the interface, which Qt calls device-independent pixels: the font's
    // em is `size` of them on every screen.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
    QFont font;
    font.setPointSizeF(size * 72.0 / dpi);
    font.setWeight(weight);
    return {font, size, lineHeight ? *lineHeight : size * 1.6};
}

void drawPanelText(QPainter& painter, const PanelType& type, const QString& text, double left, double top,
                   double width) {
    painter.setFont(type.font);
    const QFontMetricsF metrics(type.font);
    const double box = type.boxHeight(metrics.height());
    const double y = top + (box - metrics.height()) / 2 + metrics.ascent();
    painter.drawText(QPointF(left, y), metrics.elidedText(text, Qt::ElideRight, width));
}

PanelActionButton::PanelActionButton(const QString& text, bool prominent, QWidget* parent)
    : QAbstractButton(parent), prominent_(prominent) {
    setText(text);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::ArrowCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize PanelActionButton::sizeHint() const {
    const PanelType type = panelType(11, prominent_ ? QFont::Medium : QFont::Normal, 17.6);
    const double width = QFontMetricsF(type.font).horizontalAdvance(text());
    const double horizontal = prominent_ ? 11 : 9;
    return QSize(static_cast<int>(std::ceil(width + 2 * horizontal)),
                 static_cast<int>(std::ceil(type.boxHeight(type.naturalHeight()) + 2 * 5)));
}

QColor PanelActionButton::background() const {
    if (prominent_) return PanelStyle::accent(palette());
    if (underMouse()) return PanelStyle::hover().resolve(PanelStyle::isDark(palette()));
    return palette().color(QPalette::Base);
}

void PanelActionButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = PanelStyle::isDark(palette());
    painter.setOpacity(opacity());
    const QRectF bounds = QRectF(rect());
    const QPainterPath shape = roundedRect(bounds, 6);
    painter.fillPath(shape, background());
    if (!prominent_) {
        painter.setPen(QPen(PanelStyle::line().resolve(dark), 1));
        painter.drawPath(roundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), 5.5));
    }
    const PanelType type = panelType(11, prominent_ ? QFont::Medium : QFont::Normal, 17.6);
    painter.setPen(prominent_ ? palette().color(QPalette::HighlightedText) : PanelInk::primary().resolve(dark));
    const double horizontal = prominent_ ? 11 : 9;
    drawPanelText(painter, type, text(), horizontal, 5, bounds.width() - 2 * horizontal);
}

bool PanelActionButton::hitButton(const QPoint& position) const {
    return roundedRect(QRectF(rect()), 6).contains(QPointF(position));
}

void PanelActionButton::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange) update();
    QAbstractButton::changeEvent(event);
}

PanelRowButton::PanelRowButton(double radius, QWidget* parent) : QAbstractButton(parent), radius_(radius) {
    setAttribute(Qt::WA_Hover);
}

std::optional<QColor> PanelRowButton::fill() const {
    const bool dark = PanelStyle::isDark(palette());
    if (isDown()) {
        QColor selected = PanelStyle::accent(palette());
        selected.setAlphaF(static_cast<float>(0.14 * selected.alphaF()));
        return selected;
    }
    if (underMouse()) return PanelStyle::hover().resolve(dark);
    return std::nullopt;
}

QSize PanelRowButton::sizeHint() const {
    if (layout()) return layout()->sizeHint();
    return QAbstractButton::sizeHint();
}

QSize PanelRowButton::minimumSizeHint() const {
    if (layout()) return layout()->minimumSize();
    return QAbstractButton::minimumSizeHint();
}

void PanelRowButton::paintEvent(QPaintEvent*) {
    const std::optional<QColor> color = fill();
    if (!color) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(roundedRect(QRectF(rect()), radius_), *color);
}

bool PanelRowButton::hitButton(const QPoint& position) const {
    return roundedRect(QRectF(rect()), radius_).contains(QPointF(position));
}

void PanelRowButton::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange) update();
    QAbstractButton::changeEvent(event);
}

}  // namespace MacHost
