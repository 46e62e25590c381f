#include "MacHost/FocusReview/AttemptChart.hpp"

#include "Localization/Localized.hpp"
#include "MacHost/FocusReview/AttemptDrawing.hpp"
#include "MacHost/FocusReview/AttemptRow.hpp"
#include "MacHost/FocusReview/AttemptTimeline.hpp"
#include "MacHost/FocusReview/CardText.hpp"
#include "MacHost/FocusReview/DiagnosisCard.hpp"
#include "MacHost/FocusReview/DiagnosisInk.hpp"
#include "MacHost/Shell/PanelStyle.hpp"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

namespace MacHost {
namespace {

using namespace AttemptDrawing;

// The header row: the arrow, the title, the badge of the number of attempts at the right and the
// chevron, whose colour follows the chart's hover.
class ChartHeader final : public QWidget {
public:
    ChartHeader(QString title, QString badge, std::function<AdaptiveColor()> chevron)
        : title_(std::move(title)), badge_(std::move(badge)), chevron_(std::move(chevron)) {
        setAccessibleName(title_);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFixedHeight(whole(Badge::height));
    }

    QSize sizeHint() const override {
        const double content = arrow.size + spacing + advance(titleType().font, title_) + spacing + 4 + spacing +
                               Badge::width(badge_, *fontTextWidths()) + spacing + chevron.size;
        return {whole(content), height()};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        const bool dark = PanelStyle::isDark(palette());
        const double middle = height() / 2.0;
        drawSymbol(painter, arrow, 0, middle, DiagnosisInk::muted().resolve(dark));
        const PanelType type = titleType();
        const double badgeWidth = Badge::width(badge_, *fontTextWidths());
        const double chevronLeft = width() - chevron.size;
        const double badgeLeft = chevronLeft - spacing - badgeWidth;
        const double titleLeft = arrow.size + spacing;
        painter.setPen(DiagnosisInk::ink().resolve(dark));
        drawPanelText(painter, type, title_, titleLeft, middle - type.lineHeight / 2,
                      std::max(0.0, badgeLeft - spacing - 4 - titleLeft));
        Badge::paint(painter, QRectF(badgeLeft, (height() - Badge::height) / 2, badgeWidth, Badge::height), badge_,
                     DiagnosisInk::muted().resolve(dark), dark);
        drawSymbol(painter, chevron, chevronLeft, middle, chevron_().resolve(dark));
    }
    void changeEvent(QEvent* event) override {
        if (paletteChanged(event)) update();
        QWidget::changeEvent(event);
    }

private:
    static PanelType titleType() { return panelType(13, QFont::DemiBold, 18); }
    static constexpr double spacing = 8;
    static inline const AttemptSymbol arrow{"arrow.right", 13, AttemptSymbol::Weight::semibold};
    static inline const AttemptSymbol chevron{"chevron.right", 10, AttemptSymbol::Weight::semibold};

    QString title_;
    QString badge_;
    std::function<AdaptiveColor()> chevron_;
};

// The hover ring over the whole card, stroked inside its border; lets the pointer through.
class ChartRing final : public QWidget {
public:
    explicit ChartRing(std::function<AdaptiveColor()> color) : color_(std::move(color)) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const QColor color = color_().resolve(PanelStyle::isDark(palette()));
        if (color.alpha() == 0) return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(color, 1));
        painter.setBrush(Qt::NoBrush);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), AttemptChart::radius - 0.5,
                            AttemptChart::radius - 0.5);
        painter.drawPath(path);
    }

private:
    std::function<AdaptiveColor()> color_;
};

QString localizedText(std::string_view key) { return QString::fromStdString(Localization::localized(key)); }

// The chart to assistive technologies: a button whose one action, "打开复盘", opens the review.
class AttemptChartAccessible final : public QAccessibleWidget {
public:
    explicit AttemptChartAccessible(AttemptChart* chart) : QAccessibleWidget(chart, QAccessible::Button) {}

    QStringList actionNames() const override { return {localizedText("打开复盘")}; }
    void doAction(const QString& name) override {
        if (name == localizedText("打开复盘") || name == pressAction()) static_cast<AttemptChart*>(widget())->activate();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
};

QAccessibleInterface* chartAccessible(const QString&, QObject* object) {
    if (auto* chart = dynamic_cast<AttemptChart*>(object)) return new AttemptChartAccessible(chart);
    return nullptr;
}

}  // namespace

AttemptChart::AttemptChart(Fields fields, std::shared_ptr<SiteIcons> sites, std::shared_ptr<SourceIcon> icons,
                           QWidget* parent)
    : QAbstractButton(parent), fields_(std::move(fields)), model_(fields_.diagnosis, fields_.tasks) {
    static const bool accessible = (QAccessible::installFactory(chartAccessible), true);
    (void)accessible;
    setObjectName(QString::fromLatin1(identifier));
    setToolTip(localizedText("打开复盘"));
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    QObject::connect(this, &QAbstractButton::clicked, this, [this] { activate(); });

    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    card_ = new DiagnosisCard(padding, 0);
    frame->addWidget(card_);

    header_ = new ChartHeader(QString::fromStdString(model_.title), QString::fromStdString(model_.badge),
                              [this] { return chevronColor(); });
    card_->add(header_);
    card_->add(new CardText({.text = QString::fromStdString(model_.caption),
                             .type = panelType(10, QFont::Normal, 13),
                              .color = DiagnosisInk::muted(),
                              .below = 4}));
    if (model_.empty()) {
        card_->add(new CardText({.text = QString::fromStdString(model_.emptyText),
                                  .type = panelType(11, QFont::Normal, 17.6),
                                  .color = DiagnosisInk::muted(),
                                  .minimumHeight = 30,
                                  .centred = true}));
    } else {
        timeline_ = new AttemptTimeline(
            {.attempts = model_.shown,
             .marked = model_.marked,
             .now = fields_.now,
             .calendar = fields_.calendar,
             .departure = [this](const Diagnosis::Attempt& attempt) { return model_.departureTask(attempt); },
             .live = true},
            sites, icons);
        card_->add(timeline_);
        card_->stack()->addSpacing(4);
        for (const Diagnosis::Attempt& attempt : model_.recent) {
            card_->add(new PanelRule(DiagnosisInk::cardLine()));
            auto* row = new AttemptRow({.attempt = attempt,
                                        .task = model_.task(attempt),
                                        .departure = model_.departureTask(attempt),
                                        .calendar = fields_.calendar},
                                       sites, icons);
            rows_.push_back(row);
            card_->add(row);
        }
        if (model_.earlier) {
            card_->add(new CardText({.text = QString::fromStdString(*model_.earlier),
                                      .type = panelType(10, QFont::Normal, 13),
                                      .color = DiagnosisInk::muted(),
                                      .above = 3}));
        }
    }

    ring_ = new ChartRing([this] { return ringColor(); });
    ring_->setParent(this);
    ring_->raise();
    setFixedHeight(sizeHint().height());
}

AttemptChart::AttemptChart(Fields fields, std::shared_ptr<SourceIcon> icons, QWidget* parent)
    : AttemptChart(std::move(fields), SiteIcons::shared(), std::move(icons), parent) {}

AdaptiveColor AttemptChart::ringColor() const {
    return DiagnosisInk::ink().withOpacity(hovering_ ? ringOpacity : 0);
}

AdaptiveColor AttemptChart::chevronColor() const { return hovering_ ? DiagnosisInk::ink() : DiagnosisInk::faint(); }

void AttemptChart::activate() {
    if (fields_.open) fields_.open();
}

void AttemptChart::setHovering(bool hovering) {
    if (hovering_ == hovering) return;
    hovering_ = hovering;
    header_->update();
    ring_->update();
}

void AttemptChart::paintEvent(QPaintEvent*) {}

void AttemptChart::resizeEvent(QResizeEvent* event) {
    QAbstractButton::resizeEvent(event);
    ring_->setGeometry(rect());
}

void AttemptChart::enterEvent(QEnterEvent* event) {
    setHovering(true);
    QAbstractButton::enterEvent(event);
}

void AttemptChart::leaveEvent(QEvent* event) {
    setHovering(false);
    QAbstractButton::leaveEvent(event);
}

}  // namespace MacHost
