#include "MacHost/Settings/SettingsControls.hpp"

#include "MacHost/FocusReview/DiagnosisInk.hpp"

#include <QEnterEvent>
#include <QEvent>
#include <QFontDatabase>
#include <QLayout>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace MacHost {
namespace {

QPainterPath roundedRect(const QRectF& rect, double radius) {
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

QPen hairline(const QColor& color) {
    QPen pen(color, 1);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    pen.setMiterLimit(10);
    return pen;
}

bool paletteEvent(const QEvent* event) {
    return event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange;
}

}  // namespace

ChoiceCardLook choiceCardLook(bool selected, bool hovering) {
    if (selected) return {DiagnosisInk::progress().withOpacity(0.14), DiagnosisInk::progress()};
    if (hovering) return {DiagnosisInk::card(), DiagnosisInk::ink().withOpacity(0.2)};
    return {DiagnosisInk::card(), DiagnosisInk::cardLine()};
}

// ChoiceCard

ChoiceCard::ChoiceCard(bool selected, double radius, QWidget* parent)
    : QAbstractButton(parent), selected_(selected), radius_(radius) {
    setAttribute(Qt::WA_Hover);
    setCheckable(false);
}

void ChoiceCard::setSelected(bool selected) {
    if (selected == selected_) return;
    selected_ = selected;
    update();
}

QSize ChoiceCard::sizeHint() const { return layout() ? layout()->sizeHint() : QSize(0, 0); }

QSize ChoiceCard::minimumSizeHint() const { return layout() ? layout()->minimumSize() : QSize(0, 0); }

void ChoiceCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ChoiceCardLook shown = look();
    const QRectF bounds = QRectF(rect());
    painter.fillPath(roundedRect(bounds, radius_), PanelStyle::resolve(shown.fill, *this));
    const double inner = std::max(radius_ - 0.5, 0.0);
    painter.strokePath(roundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), inner),
                       hairline(PanelStyle::resolve(shown.border, *this)));
}

bool ChoiceCard::hitButton(const QPoint& position) const {
    return roundedRect(QRectF(rect()), radius_).contains(QPointF(position) + QPointF(0.5, 0.5));
}

void ChoiceCard::enterEvent(QEnterEvent* event) {
    hovering_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void ChoiceCard::leaveEvent(QEvent* event) {
    hovering_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void ChoiceCard::changeEvent(QEvent* event) {
    if (paletteEvent(event)) update();
    QAbstractButton::changeEvent(event);
}

// SettingsStepNumber

SettingsStepNumber::SettingsStepNumber(QString text, QWidget* parent) : QWidget(parent), text_(std::move(text)) {
    setFixedSize(20, 20);
    setAccessibleName(QString());
}

void SettingsStepNumber::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF disc(0, 0, 20, 20);
    QPainterPath circle;
    circle.addEllipse(disc);
    painter.fillPath(circle, PanelStyle::resolve(DiagnosisInk::chip(), *this));
    QPainterPath ring;
    ring.addEllipse(disc.adjusted(0.5, 0.5, -0.5, -0.5));
    painter.strokePath(ring, hairline(PanelStyle::resolve(DiagnosisInk::cardLine(), *this)));
    const QFont font = panelMonospaced(11, QFont::DemiBold);
    painter.setFont(font);
    painter.setPen(PanelStyle::resolve(DiagnosisInk::ink(), *this));
    painter.drawText(disc, Qt::AlignCenter, text_);
}

void SettingsStepNumber::changeEvent(QEvent* event) {
    if (paletteEvent(event)) update();
    QWidget::changeEvent(event);
}

}  // namespace MacHost
