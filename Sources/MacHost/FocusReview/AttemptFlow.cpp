#include "MacHost/FocusReview/AttemptFlow.hpp"

#include "MacHost/FocusReview/DiagnosisFormat.hpp"
#include "MacHost/FocusReview/DiagnosisInk.hpp"
#include "MacHost/Shell/PanelStyle.hpp"

#include <QEvent>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <utility>

namespace MacHost {
namespace {

using Ink = AttemptFlowModel::Ink;

QColor colorOf(Ink ink, Domain::FocusAnalysis::Attempt::Outcome outcome, double opacity, bool dark) {
    AdaptiveColor color;
    switch (ink) {
        case Ink::progress: color = DiagnosisInk::progress(); break;
        case Ink::ink: color = DiagnosisInk::ink(); break;
        case Ink::faint: color = DiagnosisInk::faint(); break;
        case Ink::outcome: color = DiagnosisInk::color(outcome); break;
    }
    return color.withOpacity(opacity).resolve(dark);
}

QFont attemptFlowSystemFont(double size, QFont::Weight weight) { return panelType(size, weight).font; }


QFont countFont() {
    QFont font = attemptFlowSystemFont(22, QFont::Bold);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

QPainterPath attemptFlowRounded(const QRectF& rect, double radius) {
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

// A card-coloured rounded box with a border stroked inside its edge.
void drawBox(QPainter& painter, const QRectF& rect, const QColor& border, bool dark) {
    painter.fillPath(attemptFlowRounded(rect, 5), DiagnosisInk::card().resolve(dark));
    painter.setPen(QPen(border, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(attemptFlowRounded(rect.adjusted(0.5, 0.5, -0.5, -0.5), 4.5));
}

double attemptFlowAdvance(const QFont& font, const QString& text) { return QFontMetricsF(font).horizontalAdvance(text); }

}  // namespace

AttemptFlow::AttemptFlow(Diagnosis diagnosis, double width, QWidget* parent)
    : QWidget(parent), diagnosis_(std::move(diagnosis)), width_(width) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(sizeHint().height());
    const AttemptFlowModel sized(diagnosis_, width_);
    setAccessibleName(QString::fromStdString(sized.accessibilityLabel));
    setAccessibleDescription(QString::fromStdString(sized.accessibilityValue));
}

QSize AttemptFlow::sizeHint() const {
    const double height = headingHeight + spacing + AttemptFlowModel::viewHeightFor(diagnosis_, width_);
    return {static_cast<int>(std::ceil(width_)), static_cast<int>(std::ceil(height))};
}

const AttemptFlowModel& AttemptFlow::model() const {
    if (!model_ || modelWidth_ != width()) {
        model_.emplace(diagnosis_, width());
        modelWidth_ = width();
    }
    return *model_;
}

void AttemptFlow::drawCanvas(QPainter& painter, const AttemptFlowModel& model, bool dark) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    for (const AttemptFlowModel::Band& band : model.bands) {
        QPainterPath path;
        for (const AttemptFlowModel::Curve& curve : band.curves) {
            path.moveTo(curve.start.x, curve.start.y);
            path.cubicTo(curve.control1.x, curve.control1.y, curve.control2.x, curve.control2.y, curve.end.x,
                         curve.end.y);
        }
        painter.setPen(QPen(colorOf(band.ink, band.outcome, band.opacity * 0.8, dark), 0.7));
        painter.drawPath(path);
    }
    if (model.dashedLine) {
        QPen pen(DiagnosisInk::faint().resolve(dark), 1, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
        pen.setDashPattern({3, 3});
        painter.setPen(pen);
        painter.drawLine(QPointF(model.dashedLine->from.x, model.dashedLine->from.y),
                         QPointF(model.dashedLine->to.x, model.dashedLine->to.y));
    }
    for (const AttemptFlowModel::Bracket& bracket : model.brackets) {
        QPainterPath path;
        path.moveTo(bracket.x + 2.5, bracket.y);
        path.lineTo(bracket.x, bracket.y);
        path.lineTo(bracket.x, bracket.y + bracket.height);
        path.lineTo(bracket.x + 2.5, bracket.y + bracket.height);
        painter.setPen(QPen(colorOf(bracket.ink, bracket.outcome, bracket.opacity, dark), 1.6, Qt::SolidLine,
                            Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(path);
    }
    if (model.placeholder) {
        QPen pen(DiagnosisInk::faint().resolve(dark), 1, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
        pen.setDashPattern({2, 2});
        painter.setPen(pen);
        const auto& box = *model.placeholder;
        painter.drawPath(attemptFlowRounded(QRectF(box.x, box.y, box.width, box.height), 3));
    }
    painter.restore();
}

void AttemptFlow::paintHeadings(QPainter& painter, const AttemptFlowModel& model, bool dark) const {
    const double w = width();
    const PanelType titleType = panelType(11, QFont::Normal, 14);
    const PanelType noteType = panelType(10, QFont::Normal, 13);
    const QFont count = countFont();
    const QFontMetricsF countMetrics(count);
    const double frames[3][2] = {{0, 0.3 * w}, {0.3 * w, 0.4 * w}, {0.7 * w, 0.3 * w}};
    for (int i = 0; i < 3; ++i) {
        const AttemptFlowModel::Stage& stage = model.stages[i];
        const QString title = QString::fromStdString(stage.title);
        const QString number = QString::fromStdString(DiagnosisFormat::count(stage.count));
        // The figure keeps its own column whatever its width; the note takes what is left of the
        // column and is shortened to it, never pushing the figure into the next column.
        const double numberWidth = attemptFlowAdvance(count, number);
        const QFontMetricsF noteMetrics(noteType.font);
        const double noteRoom = frames[i][1] - numberWidth - 4;
        const QString note = stage.note && noteRoom > 0
                                 ? noteMetrics.elidedText(QString::fromStdString(*stage.note), Qt::ElideRight, noteRoom)
                                 : QString();
        const double titleWidth = std::min(attemptFlowAdvance(titleType.font, title), frames[i][1]);
        const double rowWidth = numberWidth + (note.isEmpty() ? 0 : 4 + attemptFlowAdvance(noteType.font, note));
        const double contentWidth = std::min(std::max(titleWidth, rowWidth), frames[i][1]);
        const double left = i == 0 ? frames[i][0]
                            : i == 1 ? frames[i][0] + (frames[i][1] - contentWidth) / 2
                                     : frames[i][0] + frames[i][1] - contentWidth;
        const auto aligned = [&](double itemWidth) {
            return i == 0 ? left : i == 1 ? left + (contentWidth - itemWidth) / 2 : left + contentWidth - itemWidth;
        };
        painter.setPen(DiagnosisInk::muted().resolve(dark));
        drawPanelText(painter, titleType, title, aligned(titleWidth), 0, frames[i][1]);
        const double baseline = titleType.lineHeight + countMetrics.ascent();
        double x = aligned(rowWidth);
        painter.setFont(count);
        painter.setPen((stage.count != 0 ? DiagnosisInk::ink() : DiagnosisInk::muted()).resolve(dark));
        painter.drawText(QPointF(x, baseline), number);
        if (!note.isEmpty()) {
            x += numberWidth + 4;
            painter.setFont(noteType.font);
            painter.setPen(DiagnosisInk::progress().resolve(dark));
            painter.drawText(QPointF(x, baseline), note);
        }
    }
}

void AttemptFlow::paintPills(QPainter& painter, const AttemptFlowModel& model, double top, bool dark) const {
    const QFont font = panelMonospaced(10, QFont::DemiBold);
    const QFontMetricsF metrics(font);
    for (const AttemptFlowModel::Pill& pill : model.pills) {
        const QString text = QString::fromStdString(pill.text);
        const double w = metrics.horizontalAdvance(text) + 12;
        const double h = metrics.height() + 4;
        const QRectF rect(pill.centre.x - w / 2, top + pill.centre.y - h / 2, w, h);
        drawBox(painter, rect, DiagnosisInk::cardLine().resolve(dark), dark);
        painter.setFont(font);
        painter.setPen(DiagnosisInk::ink().resolve(dark));
        painter.drawText(QPointF(rect.left() + 6, rect.top() + 2 + metrics.ascent()), text);
    }
}

void AttemptFlow::paintCallouts(QPainter& painter, const AttemptFlowModel& model, double top, bool dark) const {
    const QFont labelFont = attemptFlowSystemFont(10, QFont::Normal);
    const QFont countFont = panelMonospaced(11, QFont::DemiBold);
    const QFont shareFont = panelMonospaced(10, QFont::Normal);
    for (const AttemptFlowModel::Callout& callout : model.callouts) {
        const double w = callout.placed.width;
        const QRectF rect(callout.centre.x - w / 2, top + callout.centre.y - 10, w, 20);
        drawBox(painter, rect, DiagnosisInk::color(callout.placed.branch.outcome).withOpacity(0.5).resolve(dark),
                dark);
        const QString parts[3] = {QString::fromStdString(callout.label), QString::fromStdString(callout.count),
                                  QString::fromStdString(callout.share)};
        const QFont* fonts[3] = {&labelFont, &countFont, &shareFont};
        double content = 2;  // the two rules
        for (int i = 0; i < 3; ++i) content += attemptFlowAdvance(*fonts[i], parts[i]) + 10;
        painter.save();
        painter.setClipRect(rect);
        double x = rect.left() + (w - content) / 2;
        for (int i = 0; i < 3; ++i) {
            const QFontMetricsF metrics(*fonts[i]);
            painter.setFont(*fonts[i]);
            painter.setPen((i == 2 ? DiagnosisInk::muted() : DiagnosisInk::ink()).resolve(dark));
            painter.drawText(QPointF(x + 5, rect.center().y() + (metrics.ascent() - metrics.descent()) / 2),
                             parts[i]);
            x += metrics.horizontalAdvance(parts[i]) + 10;
            if (i < 2) {
                painter.fillRect(QRectF(x, rect.top(), 1, rect.height()), DiagnosisInk::cardLine().resolve(dark));
                x += 1;
            }
        }
        painter.restore();
    }
}

void AttemptFlow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const bool dark = PanelStyle::isDark(palette());
    const AttemptFlowModel& flow = model();
    paintHeadings(painter, flow, dark);

    const double top = headingHeight + spacing;
    // The device's scale: a widget rendered into an image of pixel ratio 2 reports ratio 1 for its
    // own device but paints through a transform of scale 2.
    const QTransform device = painter.deviceTransform();
    const double pixelRatio = std::max(painter.device()->devicePixelRatioF(), std::hypot(device.m11(), device.m12()));
    const CacheKey key{width(), dark, pixelRatio};
    if (canvasKey_ != key) {
        const QSize pixels(static_cast<int>(std::ceil(width() * pixelRatio)),
                           static_cast<int>(std::ceil(flow.viewHeight * pixelRatio)));
        canvas_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        canvas_.setDevicePixelRatio(pixelRatio);
        canvas_.fill(Qt::transparent);
        QPainter diagram(&canvas_);
        diagram.setRenderHint(QPainter::Antialiasing);
        diagram.setRenderHint(QPainter::TextAntialiasing);
        drawCanvas(diagram, flow, dark);
        paintPills(diagram, flow, 0, dark);
        paintCallouts(diagram, flow, 0, dark);
        canvasKey_ = key;
    }
    painter.drawImage(QPointF(0, top), canvas_);
}

void AttemptFlow::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) update();
    QWidget::changeEvent(event);
}

}  // namespace MacHost
