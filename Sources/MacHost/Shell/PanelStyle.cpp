#include "MacHost/Shell/PanelStyle.hpp"
#include "MacHost/Shell/PanelFont.hpp"

#include <QApplication>
#include <QEvent>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QScreen>
#include <QLayout>
#include <QVBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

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

QColor panelStyleRgb(std::uint32_t value, double alpha) {
    return QColor::fromRgbF(static_cast<float>(((value >> 16) & 0xFF) / 255.0),
                            static_cast<float>(((value >> 8) & 0xFF) / 255.0),
                            static_cast<float>((value & 0xFF) / 255.0), static_cast<float>(alpha));
}

// The property that forces a widget's scheme: true dark, false light.
constexpr const char* forcedDarkProperty = "tolvi.forcedDark";

QPainterPath panelStyleRoundedRect(const QRectF& rect, double radius) {
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

}  // namespace

QColor AdaptiveColor::resolve(bool isDark) const {
    return isDark ? panelStyleRgb(dark, darkAlpha) : panelStyleRgb(light, lightAlpha);
}

AdaptiveColor AdaptiveColor::withOpacity(double factor) const {
    return {light, dark, lightAlpha * factor, darkAlpha * factor};
}

namespace PanelStyle {

AdaptiveColor adaptive(std::uint32_t light, std::uint32_t dark, double lightAlpha, double darkAlpha) {
    return {light & 0xFFFFFF, dark & 0xFFFFFF, lightAlpha, darkAlpha};
}

QColor accent(const QPalette& palette) { return palette.color(QPalette::Active, QPalette::Highlight); }

QColor onAccent(const QPalette& palette) { return palette.color(QPalette::Active, QPalette::HighlightedText); }

QColor paper(const QPalette& palette) { return palette.color(QPalette::Active, QPalette::Base); }

QColor selected(const QPalette& palette) {
    QColor color = accent(palette);
    color.setAlphaF(static_cast<float>(0.14 * color.alphaF()));
    return color;
}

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

bool isDark(const QWidget& widget) {
    for (const QWidget* w = &widget; w; w = w->parentWidget()) {
        const QVariant forced = w->property(forcedDarkProperty);
        if (forced.isValid()) return forced.toBool();
    }
    return isDark(widget.palette());
}

void forceDark(QWidget& widget, std::optional<bool> dark) {
    widget.setProperty(forcedDarkProperty, dark ? QVariant(*dark) : QVariant());
    widget.update();
    for (QWidget* child : widget.findChildren<QWidget*>()) child->update();
}

QColor resolve(const AdaptiveColor& color, const QWidget& widget) { return color.resolve(isDark(widget)); }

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
    static const AdaptiveColor color = PanelStyle::adaptive(0x242426, 0xF0F0F2);
    return color;
}

const AdaptiveColor& secondary() {
    static const AdaptiveColor color = PanelStyle::adaptive(0x68686D, 0xB3B3BA);
    return color;
}

}  // namespace PanelInk

QFont panelFont(double size, QFont::Weight weight) {
    // Sizes are in points of the interface, which Qt calls device-independent pixels: the font's
    // em is `size` of them on every screen.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
    QFont font;
    font.setPointSizeF(size * 72.0 / dpi);
    font.setWeight(weight);
    return font;
}

namespace {

struct LineMetricsCache {
    PanelLineMetrics::Measure measure;
    std::map<std::pair<double, int>, double> heights;
};

LineMetricsCache& lineMetricsCache() {
    static LineMetricsCache cache;
    return cache;
}

}  // namespace

namespace PanelLineMetrics {

double measure(double size, QFont::Weight weight) {
    // One laid-out line: its height covers every font the line falls back to, the CJK one included.
    QTextLayout layout(QStringLiteral("国Ag"), panelFont(size, weight));
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLeadingIncluded(false);
    line.setLineWidth(1e6);
    layout.endLayout();
    // Unrounded: QTextLine::height() rounds up to whole pixels.
    return line.isValid() ? line.ascent() + line.descent() : QFontMetricsF(panelFont(size, weight)).height();
}

double height(double size, QFont::Weight weight) {
    LineMetricsCache& cache = lineMetricsCache();
    const std::pair<double, int> key{size, static_cast<int>(weight)};
    if (const auto found = cache.heights.find(key); found != cache.heights.end()) return found->second;
    const double value = cache.measure ? cache.measure(size, weight) : measure(size, weight);
    cache.heights.emplace(key, value);
    return value;
}

void setMeasure(Measure measure) {
    LineMetricsCache& cache = lineMetricsCache();
    cache.measure = std::move(measure);
    cache.heights.clear();
}

std::size_t cached() { return lineMetricsCache().heights.size(); }

}  // namespace PanelLineMetrics

double lineBoxHeight(double height, double lineHeight, double leading) {
    if (height <= 0) return height;
    if (!(lineHeight > 0)) return height;
    // std::round takes halves away from zero.
    return lineHeight * std::max(std::round((leading + height) / lineHeight), 1.0);
}

double PanelType::naturalHeight() const { return PanelLineMetrics::height(size, weight); }

double PanelType::leading() const { return std::max(0.0, lineHeight - naturalHeight()); }

double PanelType::boxHeight(double height) const { return lineBoxHeight(height, lineHeight, leading()); }

PanelType panelType(double size, QFont::Weight weight, std::optional<double> lineHeight) {
    return {panelFont(size, weight), size, lineHeight ? *lineHeight : size * 1.6, weight};
}

QFont panelMonospaced(double size, QFont::Weight weight) {
    QFont font = panelFont(size, weight);
    font.setFamilies(QFontDatabase::systemFont(QFontDatabase::FixedFont).families());
    font.setStyleHint(QFont::Monospace);
    return font;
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
    if (underMouse()) return PanelStyle::resolve(PanelStyle::hover(), *this);
    return PanelStyle::paper(palette());
}

void PanelActionButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = PanelStyle::isDark(*this);
    painter.setOpacity(opacity());
    const QRectF bounds = QRectF(rect());
    const QPainterPath shape = panelStyleRoundedRect(bounds, 6);
    painter.fillPath(shape, background());
    if (!prominent_) {
        // Stroked inside the edge.
        painter.setPen(QPen(PanelStyle::line().resolve(dark), 1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
        painter.drawPath(panelStyleRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), 5.5));
    }
    const PanelType type = panelType(11, prominent_ ? QFont::Medium : QFont::Normal, 17.6);
    painter.setPen(prominent_ ? PanelStyle::onAccent(palette()) : PanelInk::primary().resolve(dark));
    const double horizontal = prominent_ ? 11 : 9;
    drawPanelText(painter, type, text(), horizontal, 5, bounds.width() - 2 * horizontal);
}

bool PanelActionButton::hitButton(const QPoint& position) const {
    return panelStyleRoundedRect(QRectF(rect()), 6).contains(QPointF(position));
}

void PanelActionButton::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange) update();
    QAbstractButton::changeEvent(event);
}

namespace PanelHover {

std::optional<QColor> background(const QWidget& widget, bool menu, bool hovering, bool pressed) {
    if (menu) {
        if (hovering || pressed) return PanelStyle::accent(widget.palette());
        return std::nullopt;
    }
    if (pressed) return PanelStyle::selected(widget.palette());
    if (hovering) return PanelStyle::resolve(PanelStyle::hover(), widget);
    return std::nullopt;
}

QColor foreground(const QWidget& widget, bool menu, bool hovering, bool pressed) {
    if (menu && (hovering || pressed)) return PanelStyle::onAccent(widget.palette());
    return PanelStyle::resolve(PanelInk::primary(), widget);
}

}  // namespace PanelHover

PanelRowButton::PanelRowButton(double radius, QWidget* parent, bool menu)
    : QAbstractButton(parent), radius_(radius), menu_(menu) {
    setAttribute(Qt::WA_Hover);
    applyForeground();
}

std::optional<QColor> PanelRowButton::fill() const { return PanelHover::background(*this, menu_, underMouse(), isDown()); }

QColor PanelRowButton::foreground() const { return PanelHover::foreground(*this, menu_, underMouse(), isDown()); }

void PanelRowButton::applyForeground() {
    const QColor color = foreground();
    QPalette own = palette();
    if (own.color(QPalette::WindowText) == color && own.color(QPalette::Text) == color
        && own.color(QPalette::ButtonText) == color)
        return;
    // Setting the palette sends a palette change, which comes back here.
    applying_ = true;
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        own.setColor(role, color);
    setPalette(own);
    applying_ = false;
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
    // A new desktop scheme repaints without a palette change: the text colour follows on the next
    // turn of the event loop.
    if (foreground() != palette().color(QPalette::WindowText))
        QMetaObject::invokeMethod(this, [this] { applyForeground(); }, Qt::QueuedConnection);
    const std::optional<QColor> color = fill();
    if (!color) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(panelStyleRoundedRect(QRectF(rect()), radius_), *color);
}

bool PanelRowButton::hitButton(const QPoint& position) const {
    return panelStyleRoundedRect(QRectF(rect()), radius_).contains(QPointF(position));
}

void PanelRowButton::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange) {
        if (!applying_) applyForeground();
        update();
    }
    QAbstractButton::changeEvent(event);
}

bool PanelRowButton::event(QEvent* event) {
    const bool handled = QAbstractButton::event(event);
    switch (event->type()) {
    case QEvent::HoverEnter:
    case QEvent::HoverLeave:
    case QEvent::Enter:
    case QEvent::Leave:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::FocusOut:
        applyForeground();
        update();
        break;
    default: break;
    }
    return handled;
}

// PanelSurface

PanelSurface::PanelSurface(QWidget* content, QWidget* parent) : QWidget(parent), content_(content) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (content_) layout->addWidget(content_);
    readAccent();
    // Application palette changes reach every widget; this one listens where the application hears it.
    qApp->installEventFilter(this);
}

bool PanelSurface::eventFilter(QObject* watched, QEvent* event) {
    if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange) readAccent();
    return QWidget::eventFilter(watched, event);
}

void PanelSurface::readAccent() {
    accent_ = PanelStyle::accent(QGuiApplication::palette());
    QPalette own = palette();
    if (own.color(QPalette::Highlight) == accent_ && testAttribute(Qt::WA_SetPalette)) return;
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        own.setColor(group, QPalette::Highlight, accent_);
    setPalette(own);
}

// PanelLineBox

PanelLineBox::PanelLineBox(double lineHeight, double leading, QWidget* parent)
    : QWidget(parent), lineHeight_(lineHeight), leading_(leading) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void PanelLineBox::setChild(QWidget* child) {
    if (child_ || !child) return;
    child_ = child;
    child_->setParent(this);
    child_->show();
    updateGeometry();
    place();
}

namespace {

// A widget's preferred size within its own minimum and maximum, as layouts take it.
QSize preferredSize(const QWidget& widget) {
    QSize hint = widget.sizeHint();
    if (hint.width() < 0) hint.setWidth(widget.minimumWidth());
    if (hint.height() < 0) hint.setHeight(widget.minimumHeight());
    return hint.expandedTo(widget.minimumSize()).boundedTo(widget.maximumSize());
}

}  // namespace

int PanelLineBox::childHeight(int width) const {
    if (!child_) return 0;
    if (child_->hasHeightForWidth() && width >= 0) return child_->heightForWidth(width);
    return preferredSize(*child_).height();
}

QSize PanelLineBox::sizeHint() const {
    if (!child_) return {0, 0};
    const QSize hint = preferredSize(*child_);
    const int h = childHeight(hint.width());
    return {hint.width(), static_cast<int>(std::ceil(boxHeight(h)))};
}

bool PanelLineBox::hasHeightForWidth() const { return child_ && child_->hasHeightForWidth(); }

int PanelLineBox::heightForWidth(int width) const {
    if (!child_) return 0;
    return static_cast<int>(std::ceil(boxHeight(childHeight(width))));
}

double PanelLineBox::baseline(double childBaseline) const {
    return childBaseline + lineBoxOffset(height(), childHeight(width()));
}

void PanelLineBox::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

bool PanelLineBox::event(QEvent* event) {
    if (event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        place();
    }
    return QWidget::event(event);
}

void PanelLineBox::place() {
    if (!child_) return;
    const int h = childHeight(width());
    child_->setGeometry(0, static_cast<int>(std::lround(lineBoxOffset(height(), h))), width(), h);
}

// CloseGlyph

CloseGlyph::CloseGlyph(QWidget* parent) : QWidget(parent) {
    setFixedSize(10, 10);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(QString());
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QPainterPath CloseGlyph::path() {
    QPainterPath path;
    path.moveTo(1.5, 1.5);
    path.lineTo(8.5, 8.5);
    path.moveTo(8.5, 1.5);
    path.lineTo(1.5, 8.5);
    return path;
}

void CloseGlyph::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(palette().color(foregroundRole()), 1.5, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    painter.setPen(pen);
    // The 10 × 10 drawing centred in whatever the widget was given.
    painter.translate((width() - 10) / 2.0, (height() - 10) / 2.0);
    painter.drawPath(path());
}

// PanelRule

PanelRule::PanelRule(QWidget* parent) : PanelRule(PanelStyle::line(), parent) {}

PanelRule::PanelRule(const AdaptiveColor& ink, QWidget* parent) : QWidget(parent), ink_(&ink) {
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(QString());
}

PanelRule* PanelRule::upright(const AdaptiveColor& ink, QWidget* parent) {
    auto* rule = new PanelRule(ink, parent);
    rule->setMinimumHeight(0);
    rule->setMaximumHeight(QWIDGETSIZE_MAX);
    rule->setFixedWidth(1);
    rule->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    return rule;
}

void PanelRule::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), PanelStyle::resolve(*ink_, *this));
}

void PanelRule::changeEvent(QEvent* event) {
    if (paletteChanged(event)) update();
    QWidget::changeEvent(event);
}

}  // namespace MacHost
