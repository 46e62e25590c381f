#include "MacHost/FocusReview/AttemptRow.hpp"

#include "MacHost/FocusReview/AttemptDrawing.hpp"
#include "MacHost/FocusReview/DiagnosisInk.hpp"
#include "MacHost/FocusReview/SourceIconView.hpp"

#include <QEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <utility>

namespace MacHost {
namespace {

using namespace AttemptDrawing;

constexpr double taskIconSize = 16;
constexpr double taskSpacing = 6;
constexpr double resultSpacing = 4;
const AttemptSymbol arrow{"arrow.right", 9, AttemptSymbol::Weight::semibold};

QFont timeFont() { return panelMonospaced(11, QFont::Normal); }
QFont titleFont() { return systemFont(12, QFont::Medium); }
QFont minutesFont() { return panelMonospaced(11, QFont::DemiBold); }
QFont resultFont() { return systemFont(11, QFont::DemiBold); }

// Draws `text` on one line with its middle at `centreY`.
void drawLine(QPainter& painter, const QFont& font, const QString& text, double left, double centreY) {
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    painter.drawText(QPointF(left, centreY - metrics.height() / 2 + metrics.ascent()), text);
}

}  // namespace

AttemptRow::AttemptRow(Fields fields, std::shared_ptr<SiteIcons> sites, std::shared_ptr<SourceIcon> icons,
                       QWidget* parent)
    : QWidget(parent), model_(fields) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(static_cast<int>(rowHeight));
    setToolTip(QString::fromStdString(model_.toolTip));
    setAccessibleName(QString::fromStdString(model_.accessibilityLabel));
    setAccessibleDescription(QString::fromStdString(model_.accessibilityValue));
    taskIcon_ = makeIconView(model_.taskIcon, sites, icons, this);
    if (const auto* source = std::get_if<AttemptSource>(&model_.resultIcon)) {
        resultIcon_ = makeIconView(*source, sites, icons, this);
    }
    placeIcons();
}

AttemptRow::AttemptRow(Fields fields, std::shared_ptr<SourceIcon> icons, QWidget* parent)
    : AttemptRow(std::move(fields), SiteIcons::shared(), std::move(icons), parent) {}

AttemptRow::Geometry AttemptRow::geometry() const {
    Geometry g;
    g.timeWidth = advance(timeFont(), QString::fromStdString(model_.startTime));
    g.taskLeft = g.timeWidth + spacing;
    const double fixed = spacing + minutesWidth + spacing + arrow.size + spacing + resultWidth;
    g.taskRight = std::max(g.taskLeft, width() - fixed);
    g.minutesLeft = g.taskRight + spacing;
    g.arrowLeft = g.minutesLeft + minutesWidth + spacing;
    g.resultLeft = g.arrowLeft + arrow.size + spacing;
    return g;
}

QSize AttemptRow::sizeHint() const {
    const double fixed = spacing + minutesWidth + spacing + arrow.size + spacing + resultWidth;
    const double title = taskIconSize + taskSpacing + advance(titleFont(), QString::fromStdString(model_.title));
    const double time = advance(timeFont(), QString::fromStdString(model_.startTime));
    return {static_cast<int>(std::ceil(time + spacing + title + fixed)), static_cast<int>(rowHeight)};
}

void AttemptRow::placeIcons() {
    const Geometry g = geometry();
    taskIcon_->move(static_cast<int>(std::lround(g.taskLeft)),
                    static_cast<int>(std::lround((rowHeight - taskIconSize) / 2)));
    if (resultIcon_) {
        const double size = resultIcon_->fields().size;
        resultIcon_->move(static_cast<int>(std::lround(g.resultLeft)), static_cast<int>(std::lround((rowHeight - size) / 2)));
    }
}

void AttemptRow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeIcons();
}

void AttemptRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const bool dark = PanelStyle::isDark(palette());
    const Geometry g = geometry();
    const double middle = rowHeight / 2;

    painter.setPen(DiagnosisInk::muted().resolve(dark));
    drawLine(painter, timeFont(), QString::fromStdString(model_.startTime), 0, middle);

    const double titleLeft = g.taskLeft + taskIconSize + taskSpacing;
    const QFont title = titleFont();
    painter.setPen(DiagnosisInk::ink().resolve(dark));
    drawLine(painter, title,
             QFontMetricsF(title).elidedText(QString::fromStdString(model_.title), Qt::ElideMiddle,
                                             std::max(0.0, g.taskRight - titleLeft)),
             titleLeft, middle);

    const QFont minutes = minutesFont();
    const QString minutesText = QString::fromStdString(model_.minutes);
    drawLine(painter, minutes, minutesText, g.minutesLeft + minutesWidth - advance(minutes, minutesText), middle);

    drawSymbol(painter, arrow, g.arrowLeft, middle, DiagnosisInk::faint().resolve(dark));

    const QColor outcome = DiagnosisInk::color(model_.outcome).resolve(dark);
    double x = g.resultLeft;
    if (const auto* symbol = std::get_if<AttemptSymbol>(&model_.resultIcon)) {
        drawSymbol(painter, *symbol, x, middle, outcome);
    }
    x += glyphWidth(model_.resultIcon) + resultSpacing;
    const QFont result = resultFont();
    painter.setPen(outcome);
    drawLine(painter, result,
             QFontMetricsF(result).elidedText(QString::fromStdString(model_.resultText), Qt::ElideRight,
                                              std::max(0.0, g.resultLeft + resultWidth - x)),
             x, middle);
}

void AttemptRow::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) update();
    QWidget::changeEvent(event);
}

}  // namespace MacHost
