#include "MacHost/FocusReview/AttemptTimeline.hpp"

#include "Localization/Localized.hpp"
#include "MacHost/FocusReview/AttemptDrawing.hpp"
#include "MacHost/FocusReview/DiagnosisInk.hpp"
#include "MacHost/FocusReview/SourceIconView.hpp"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <utility>

namespace MacHost {
namespace {

using Model = AttemptTimelineModel;
using namespace AttemptDrawing;

QFont hourFont() { return panelMonospaced(10, QFont::Normal); }
QFont attemptTimelineMinutesFont() { return panelMonospaced(10, QFont::DemiBold); }
QFont nowFont() { return systemFont(9, QFont::Medium); }

// The height of a label's stack: its glyph and its text, centred on one another.
double labelHeight(const Model::Label& label) {
    const double text = QFontMetricsF(attemptTimelineMinutesFont()).height();
    return label.glyph ? std::max(text, glyphWidth(*label.glyph)) : text;
}

QColor symbolColor(Model::Outcome outcome, bool dark) {
    return (outcome == Model::Outcome::away ? DiagnosisInk::away() : DiagnosisInk::progress()).resolve(dark);
}

}  // namespace

AttemptTimeline::AttemptTimeline(Fields fields, std::shared_ptr<SiteIcons> sites, std::shared_ptr<SourceIcon> icons,
                                 QWidget* parent)
    : QWidget(parent), fields_(std::move(fields)), sites_(std::move(sites)), icons_(std::move(icons)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(static_cast<int>(chartHeight));
    setAccessibleName(QString::fromStdString(model().accessibilityLabel));
    setAccessibleDescription(QString::fromStdString(model().accessibilityValue));
    for (const Model::Attempt& attempt : fields_.attempts) {
        if (!fields_.marked.contains(attempt.id)) continue;
        const std::optional<AttemptGlyph> glyph = Model::glyph(attempt, fields_.departure);
        if (!glyph || !std::holds_alternative<AttemptSource>(*glyph)) continue;
        iconViews_.emplace_back(attempt.id, makeIconView(std::get<AttemptSource>(*glyph), sites_, icons_, this));
    }
    placeIcons();
}

AttemptTimeline::AttemptTimeline(Fields fields, std::shared_ptr<SourceIcon> icons, QWidget* parent)
    : AttemptTimeline(std::move(fields), SiteIcons::shared(), std::move(icons), parent) {}

const AttemptTimelineModel& AttemptTimeline::model() const {
    if (!model_ || modelWidth_ != width()) {
        model_.emplace(fields_, width());
        modelWidth_ = width();
    }
    return *model_;
}

QSize AttemptTimeline::sizeHint() const { return {0, static_cast<int>(chartHeight)}; }

void AttemptTimeline::placeIcons() {
    if (iconViews_.empty()) return;
    const Model& timeline = model();
    for (auto& [id, view] : iconViews_) {
        const auto bar = std::find_if(timeline.bars.begin(), timeline.bars.end(),
                                      [&](const Model::Bar& candidate) { return candidate.id == id; });
        if (bar == timeline.bars.end() || !bar->label) {
            view->hide();
            continue;
        }
        const Model::Label& label = *bar->label;
        const double size = view->fields().size;
        view->move(static_cast<int>(std::lround(label.x)),
                   static_cast<int>(std::lround(label.y + (labelHeight(label) - size) / 2)));
    }
}

void AttemptTimeline::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeIcons();
}

void AttemptTimeline::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const bool dark = PanelStyle::isDark(palette());
    const Model& timeline = model();
    const QColor muted = DiagnosisInk::muted().resolve(dark);

    const QFont hours = hourFont();
    const QFontMetricsF hourMetrics(hours);
    painter.setFont(hours);
    for (const Model::Tick& tick : timeline.ticks) {
        painter.fillRect(QRectF(tick.x, Model::axisTop, 1, Model::ruleHeight), DiagnosisInk::cardLine().resolve(dark));
        painter.setPen(muted);
        painter.drawText(QPointF(tick.labelX, hourMetrics.ascent()), QString::fromStdString(tick.label));
    }

    if (timeline.marker) {
        QPen pen(muted, 1, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
        pen.setDashPattern({2, 2});
        painter.setPen(pen);
        painter.drawLine(QPointF(timeline.marker->x, Model::axisTop), QPointF(timeline.marker->x, Model::markerBottom));
        const QFont font = nowFont();
        const QFontMetricsF metrics(font);
        const QString text = QString::fromStdString(Localization::localized("现在"));
        const QRectF box(timeline.marker->labelX, Model::markerLabelY, metrics.horizontalAdvance(text) + 6,
                         metrics.height());
        painter.fillRect(box, DiagnosisInk::card().resolve(dark));
        painter.setFont(font);
        painter.setPen(muted);
        painter.drawText(QPointF(box.left() + 3, box.top() + metrics.ascent()), text);
    }

    const QFont minutes = attemptTimelineMinutesFont();
    const QFontMetricsF minuteMetrics(minutes);
    for (const Model::Bar& bar : timeline.bars) {
        QPainterPath capsule;
        capsule.addRoundedRect(QRectF(bar.start, bar.y, bar.width(), Model::barHeight), Model::barHeight / 2,
                               Model::barHeight / 2);
        painter.fillPath(capsule, DiagnosisInk::color(bar.outcome).withOpacity(bar.opacity).resolve(dark));
        if (!bar.label) continue;
        const Model::Label& label = *bar.label;
        const double stack = labelHeight(label);
        double x = label.x;
        if (label.glyph) {
            if (const auto* symbol = std::get_if<AttemptSymbol>(&*label.glyph)) {
                drawSymbol(painter, *symbol, x, label.y + stack / 2, symbolColor(bar.outcome, dark));
            }
            x += glyphWidth(*label.glyph) + 3;
        }
        painter.setFont(minutes);
        painter.setPen(DiagnosisInk::ink().resolve(dark));
        painter.drawText(QPointF(x, label.y + (stack - minuteMetrics.height()) / 2 + minuteMetrics.ascent()),
                         QString::fromStdString(label.minutes));
    }
}

void AttemptTimeline::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) update();
    QWidget::changeEvent(event);
}

}  // namespace MacHost
