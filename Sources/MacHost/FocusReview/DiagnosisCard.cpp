#include "MacHost/FocusReview/DiagnosisCard.hpp"

#include "MacHost/FocusReview/DiagnosisInk.hpp"
#include "MacHost/Shell/Symbol.hpp"
#include "MacHost/Shell/PanelStyle.hpp"

#include <QEvent>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace MacHost {

namespace {

QPainterPath diagnosisCardRounded(const QRectF& rect, double radius) {
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

void diagnosisCardRepaintOnPaletteChange(QWidget& widget, QEvent* event) {
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) widget.update();
}

}  // namespace

DiagnosisCard::DiagnosisCard(double padding, double spacing, QWidget* parent)
    : QWidget(parent), stack_(new QVBoxLayout(this)) {
    const int margin = static_cast<int>(std::lround(padding));
    // One point below for the shadow.
    stack_->setContentsMargins(margin, margin, margin, margin + 1);
    stack_->setSpacing(static_cast<int>(std::lround(spacing)));
    stack_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void DiagnosisCard::add(QWidget* content) {
    // Views that grow take the card's width (a title row's badge sits at its end); others keep theirs.
    const bool grows = content->sizePolicy().horizontalPolicy() & QSizePolicy::ExpandFlag;
    stack_->addWidget(content, 0, grows ? Qt::Alignment() : Qt::AlignLeft);
}

namespace {

// The shadow, the fill and the border of a card over `rect`.
void drawBackground(QPainter& card, const QRectF& rect, bool dark) {
    card.setRenderHint(QPainter::Antialiasing);
    const QRectF body = rect.adjusted(0, 0, 0, -1);
    // A soft shadow one point down: black at 0.06, spread over about two points.
    for (int step = 0; step < 3; ++step) {
        const double grow = 0.5 * step;
        card.fillPath(diagnosisCardRounded(body.translated(0, 1).adjusted(-grow, -grow, grow, grow), 11 + grow),
                      QColor::fromRgbF(0, 0, 0, static_cast<float>(0.06 / 3)));
    }
    // The body replaces the shadow under it, so the shadow never shows through the translucent card.
    card.setCompositionMode(QPainter::CompositionMode_Source);
    card.fillPath(diagnosisCardRounded(body, 11), DiagnosisInk::card().resolve(dark));
    card.setCompositionMode(QPainter::CompositionMode_SourceOver);
    card.setPen(QPen(DiagnosisInk::cardLine().resolve(dark), 1));
    card.setBrush(Qt::NoBrush);
    card.drawPath(diagnosisCardRounded(body.adjusted(0.5, 0.5, -0.5, -0.5), 10.5));
}

// Taller cards (a long list) draw their background in each paint, over a layer of the painted part
// only, rather than keeping an image of their whole height.
constexpr int tallestKept = 1600;

}  // namespace

void DiagnosisCard::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const bool dark = PanelStyle::isDark(palette());
    if (height() > tallestKept) {
        background_ = QImage();
        backgroundKey_.reset();
        // The shadow must not show through the translucent body: draw both into a layer of the
        // exposed part, then lay it over what is below.
        const QRect exposed = event->rect().intersected(rect());
        if (exposed.isEmpty()) return;
        const QTransform device = painter.deviceTransform();
        const double pixelRatio =
            std::max(painter.device()->devicePixelRatioF(), std::hypot(device.m11(), device.m12()));
        QImage layer(QSize(whole(exposed.width() * pixelRatio), whole(exposed.height() * pixelRatio)),
                     QImage::Format_ARGB32_Premultiplied);
        layer.setDevicePixelRatio(pixelRatio);
        layer.fill(Qt::transparent);
        QPainter card(&layer);
        card.translate(-exposed.topLeft());
        drawBackground(card, QRectF(rect()), dark);
        card.end();
        painter.drawImage(QPointF(exposed.topLeft()), layer);
        return;
    }
    // The device's scale: a widget rendered into an image of pixel ratio 2 reports ratio 1 for its
    // own device but paints through a transform of scale 2.
    const QTransform device = painter.deviceTransform();
    const double pixelRatio = std::max(painter.device()->devicePixelRatioF(), std::hypot(device.m11(), device.m12()));
    const BackgroundKey key{size(), dark, pixelRatio};
    if (backgroundKey_ != key) {
        background_ = QImage(QSize(whole(width() * pixelRatio), whole(height() * pixelRatio)),
                             QImage::Format_ARGB32_Premultiplied);
        background_.setDevicePixelRatio(pixelRatio);
        background_.fill(Qt::transparent);
        QPainter card(&background_);
        drawBackground(card, QRectF(rect()), dark);
        backgroundKey_ = key;
    }
    // Drawn once per size, appearance and scale; every later paint lays the kept image over what is below.
    painter.drawImage(QPointF(0, 0), background_);
}

void DiagnosisCard::changeEvent(QEvent* event) {
    diagnosisCardRepaintOnPaletteChange(*this, event);
    QWidget::changeEvent(event);
}

Badge::Badge(QString text, AdaptiveColor color, QWidget* parent)
    : QWidget(parent), text_(std::move(text)), color_(color) {
    setAccessibleName(text_);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

PanelType Badge::type() { return panelType(10, QFont::Medium, 14); }

double Badge::width(const QString& text, const TextWidths& widths) { return widths.width(text, type().font) + 2 * 7; }

QSize Badge::sizeHint() const { return QSize(whole(width(text_, *fontTextWidths())), whole(height)); }

void Badge::paint(QPainter& painter, const QRectF& rect, const QString& text, const QColor& color, bool dark) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const double radius = rect.height() / 2;
    painter.fillPath(diagnosisCardRounded(rect, radius), DiagnosisInk::chip().resolve(dark));
    painter.setPen(QPen(DiagnosisInk::cardLine().resolve(dark), 0.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(diagnosisCardRounded(rect.adjusted(0.25, 0.25, -0.25, -0.25), radius - 0.25));
    painter.setPen(color);
    drawPanelText(painter, type(), text, rect.left() + 7, rect.top() + 3, rect.width() - 14);
    painter.restore();
}

void Badge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const bool dark = PanelStyle::isDark(palette());
    paint(painter, QRectF(rect()), text_, color_.resolve(dark), dark);
}

void Badge::changeEvent(QEvent* event) {
    diagnosisCardRepaintOnPaletteChange(*this, event);
    QWidget::changeEvent(event);
}

CardTitle::CardTitle(Fields fields, QWidget* parent, std::shared_ptr<const TextWidths> widths)
    : QWidget(parent), fields_(std::move(fields)), widths_(std::move(widths)) {
    setAccessibleName(fields_.title);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

PanelType CardTitle::titleType() { return panelType(13, QFont::DemiBold, 18); }

double CardTitle::rowWidth(bool badge) const {
    double width = symbolWidth + spacing + widths_->width(fields_.title, titleType().font) + spacing + 4;
    if (badge && fields_.badge) width += spacing + Badge::width(*fields_.badge, *widths_);
    return width;
}

bool CardTitle::showsBadge() const { return fields_.badge.has_value() && rowWidth(true) <= width(); }

QSize CardTitle::sizeHint() const { return QSize(whole(rowWidth(true)), whole(height)); }

QSize CardTitle::minimumSizeHint() const { return QSize(whole(rowWidth(false)), whole(height)); }

void CardTitle::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = PanelStyle::isDark(palette());
    const double middle = height / 2;
    // The symbol at the size of a 13-point semibold glyph, centred in its 16-point frame.
    const double glyph = 13;
    Symbol::draw(painter, fields_.symbol, QRectF((symbolWidth - glyph) / 2, middle - glyph / 2, glyph, glyph),
                 fields_.tint.resolve(dark));
    const double titleLeft = symbolWidth + spacing;
    painter.setPen(DiagnosisInk::ink().resolve(dark));
    drawPanelText(painter, titleType(), fields_.title, titleLeft, (height - lineHeight) / 2, std::max(0.0, width() - titleLeft));
    if (showsBadge()) {
        const double badgeWidth = Badge::width(*fields_.badge, *widths_);
        const QRectF area(width() - badgeWidth, middle - Badge::height / 2, badgeWidth, Badge::height);
        Badge::paint(painter, area, *fields_.badge, fields_.badgeColor.resolve(dark), dark);
    }
}

void CardTitle::changeEvent(QEvent* event) {
    diagnosisCardRepaintOnPaletteChange(*this, event);
    QWidget::changeEvent(event);
}

}  // namespace MacHost
