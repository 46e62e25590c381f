#include "MacHost/FocusReview/SourceTable.hpp"

#include "MacHost/FocusReview/ActivityLogViews.hpp"
#include "MacHost/FocusReview/AttemptDrawing.hpp"
#include "MacHost/FocusReview/DiagnosisCard.hpp"
#include "MacHost/FocusReview/DiagnosisInk.hpp"
#include "MacHost/FocusReview/SourceIconView.hpp"
#include "MacHost/PageKit/SiteIcons.hpp"
#include "MacHost/Shell/PanelStyle.hpp"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <array>
#include <cmath>
#include <utility>

namespace MacHost {
namespace {

using namespace AttemptDrawing;

// The left edges of the five cells of a line `width` wide.
std::array<double, 5> cellLefts(const std::array<double, 5>& widths) {
    std::array<double, 5> lefts{};
    double left = 0;
    for (std::size_t i = 0; i < widths.size(); ++i) {
        lefts[i] = left;
        left += widths[i] + SourceTableModel::cellSpacing;
    }
    return lefts;
}

// Draws `text` on one line in `font`, its box's right edge at `right`, centred on `middle`.
void drawTrailing(QPainter& painter, const QFont& font, const QString& text, double right, double width,
                  double middle) {
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    const QString shown = metrics.elidedText(text, Qt::ElideRight, width);
    const double textWidth = metrics.horizontalAdvance(shown);
    painter.drawText(QPointF(right - textWidth, middle + (metrics.ascent() - metrics.descent()) / 2), shown);
}

// The header line: "来源", nothing over the bars, "次数", "平均断点" and "最近", in the system font
// size 10 medium.
class SourceTableHeader final : public QWidget {
public:
    explicit SourceTableHeader(std::array<std::string, 5> texts) : texts_(std::move(texts)) {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFixedHeight(whole(QFontMetricsF(font()).height()));
        setAccessibleName(qt(texts_[0]));
    }

    QSize sizeHint() const override { return {whole(minimumLine()), height()}; }
    QSize minimumSizeHint() const override { return {0, height()}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setPen(PanelStyle::resolve(DiagnosisInk::muted(), *this));
        const auto widths = SourceTableModel::cellWidths(width());
        const auto lefts = cellLefts(widths);
        const QFont font = headerFont();
        const double middle = height() / 2.0;
        painter.setFont(font);
        const QFontMetricsF metrics(font);
        painter.drawText(QPointF(lefts[0], middle + (metrics.ascent() - metrics.descent()) / 2),
                         metrics.elidedText(qt(texts_[0]), Qt::ElideRight, widths[0]));
        for (std::size_t i = 2; i < texts_.size(); ++i) {
            drawTrailing(painter, font, qt(texts_[i]), lefts[i] + widths[i], widths[i], middle);
        }
    }
    void changeEvent(QEvent* event) override {
        if (paletteChanged(event)) update();
        QWidget::changeEvent(event);
    }

private:
    static QFont headerFont() { return systemFont(10, QFont::Medium); }
    double minimumLine() const {
        double total = SourceTableModel::cellSpacing * 4;
        for (double width : SourceTableModel::fixedCells) total += width;
        return total;
    }
    QFont font() const { return headerFont(); }

    std::array<std::string, 5> texts_;
};

}  // namespace

// SourceTableLine

SourceTableLine::SourceTableLine(SourceTableModel::Line line, const std::shared_ptr<SiteIcons>& sites,
                                 const std::shared_ptr<SourceIcon>& icons, QWidget* parent)
    : QWidget(parent), line_(std::move(line)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(static_cast<int>(SourceTableModel::lineHeight));
    icon_ = makeIconView(line_.icon, sites, icons, this);
    icon_->setGeometry(0, static_cast<int>((SourceTableModel::lineHeight - SourceTableModel::iconSize) / 2),
                       static_cast<int>(SourceTableModel::iconSize), static_cast<int>(SourceTableModel::iconSize));
    setAccessibleName(qt(line_.name + ", " + line_.countText + ", " + line_.meanText + ", " + line_.latestText));
}

QRectF SourceTableLine::barRect() const {
    const auto widths = SourceTableModel::cellWidths(width());
    const auto lefts = cellLefts(widths);
    const double barWidth = SourceTableModel::barWidth(widths[1], line_.share);
    return {lefts[1], (height() - SourceTableModel::barHeight) / 2, barWidth, SourceTableModel::barHeight};
}

const AdaptiveColor& SourceTableLine::barColor() const {
    return line_.ink == SourceTableModel::BarInk::coral ? DiagnosisInk::coral() : DiagnosisInk::away();
}

QSize SourceTableLine::sizeHint() const {
    double total = SourceTableModel::cellSpacing * 4;
    for (double width : SourceTableModel::fixedCells) total += width;
    return {whole(total), height()};
}

QSize SourceTableLine::minimumSizeHint() const { return {0, height()}; }

void SourceTableLine::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const auto widths = SourceTableModel::cellWidths(width());
    const auto lefts = cellLefts(widths);
    const double middle = height() / 2.0;

    painter.setPen(PanelStyle::resolve(DiagnosisInk::ink(), *this));
    const QFont nameFont = systemFont(12, QFont::Medium);
    painter.setFont(nameFont);
    const QFontMetricsF nameMetrics(nameFont);
    const double nameLeft = SourceTableModel::iconSize + SourceTableModel::iconSpacing;
    painter.drawText(QPointF(nameLeft, middle + (nameMetrics.ascent() - nameMetrics.descent()) / 2),
                     nameMetrics.elidedText(qt(line_.name), Qt::ElideMiddle, std::max(0.0, widths[0] - nameLeft)));

    const QRectF bar = barRect();
    QPainterPath capsule;
    capsule.addRoundedRect(bar, bar.height() / 2, bar.height() / 2);
    painter.fillPath(capsule, PanelStyle::resolve(barColor(), *this));

    drawTrailing(painter, panelMonospaced(12, QFont::DemiBold), qt(line_.countText), lefts[2] + widths[2], widths[2], middle);
    drawTrailing(painter, panelMonospaced(12, QFont::Normal), qt(line_.meanText), lefts[3] + widths[3], widths[3], middle);
    drawTrailing(painter, panelMonospaced(12, QFont::Normal), qt(line_.latestText), lefts[4] + widths[4], widths[4],
                 middle);
}

void SourceTableLine::changeEvent(QEvent* event) {
    if (paletteChanged(event)) update();
    QWidget::changeEvent(event);
}

// SourceTable

SourceTable::SourceTable(const SourceTableModel::Fields& fields, std::shared_ptr<SiteIcons> sites,
                         std::shared_ptr<SourceIcon> icons, QWidget* parent)
    : QWidget(parent), model_(fields) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    auto* card = new DiagnosisCard(padding, 0);
    frame->addWidget(card);

    card->add(new CardTitle({.symbol = "bolt.fill",
                             .title = qt(model_.title),
                             .tint = DiagnosisInk::coral(),
                             .badge = std::nullopt,
                             .badgeColor = DiagnosisInk::muted()}));
    card->stack()->addSpacing(6);
    if (model_.empty) {
        card->add(new PanelTextLine(qt(model_.emptyText), panelType(11, QFont::Normal, 17.6), DiagnosisInk::muted()));
        card->stack()->addSpacing(4);
    } else {
        header_ = new SourceTableHeader(model_.header);
        card->add(header_);
        card->stack()->addSpacing(4);
        rule_ = new PanelRule(DiagnosisInk::cardLine());
        card->add(rule_);
        for (const SourceTableModel::Line& line : model_.lines) {
            auto* view = new SourceTableLine(line, sites, icons);
            lines_.push_back(view);
            card->add(view);
        }
    }
    card->stack()->addSpacing(4);
    card->add(new PanelTextLine(qt(model_.footnote), panelType(10, QFont::Normal, 13), DiagnosisInk::faint()));
}

SourceTable::SourceTable(const SourceTableModel::Fields& fields, std::shared_ptr<SourceIcon> icons, QWidget* parent)
    : SourceTable(fields, SiteIcons::shared(), std::move(icons), parent) {}

}  // namespace MacHost
