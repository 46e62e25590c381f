#include "MacHost/FocusReview/StatusFooter.hpp"

#include "MacHost/FocusReview/ActivityLogViews.hpp"
#include "MacHost/FocusReview/AttemptDrawing.hpp"
#include "MacHost/FocusReview/DiagnosisInk.hpp"
#include "MacHost/Shell/Symbol.hpp"
#include "MacHost/Shell/PanelStyle.hpp"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>

#include <cmath>
#include <utility>

namespace MacHost {
namespace {

constexpr double left = 6, right = 6, top = 3, bottom = 1;

// The gear: the "gearshape" symbol at 12 points in `muted`; runs the menu action when there is one.
class FooterMenuButton final : public QAbstractButton {
public:
    explicit FooterMenuButton(std::function<void()> menu) : menu_(std::move(menu)) {
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::ArrowCursor);
        QObject::connect(this, &QAbstractButton::clicked, this, [this] {
            if (menu_) menu_();
        });
    }

    QSize sizeHint() const override { return {whole(StatusFooter::gearSize), whole(StatusFooter::gearSize)}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor color = PanelStyle::resolve(DiagnosisInk::muted(), *this);
        if (isDown()) color.setAlphaF(color.alphaF() * 0.6f);
        AttemptDrawing::drawSymbol(painter, {StatusFooterModel::menuSymbol, StatusFooter::gearSize,
                                             AttemptSymbol::Weight::medium},
                                   (width() - StatusFooter::gearSize) / 2, height() / 2.0, color);
    }
    void changeEvent(QEvent* event) override {
        if (paletteChanged(event)) update();
        QAbstractButton::changeEvent(event);
    }

private:
    std::function<void()> menu_;
};

}  // namespace

// StatusIndicator

StatusIndicator::StatusIndicator(StatusFooterModel::Indicator indicator, std::shared_ptr<const TextWidths> widths,
                                 QWidget* parent)
    : QWidget(parent), indicator_(std::move(indicator)), widths_(std::move(widths)) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setToolTip(qt(indicator_.toolTip));
    setAccessibleName(qt(indicator_.accessibilityLabel));
    setAccessibleDescription(qt(indicator_.accessibilityValue));
}

void StatusIndicator::setLabeled(bool labeled) {
    const bool shown = labeled || indicator_.alwaysLabeled;
    if (shown == labeled_) return;
    labeled_ = shown;
    updateGeometry();
    update();
}

const AdaptiveColor& StatusIndicator::markColor() const {
    return indicator_.ok ? DiagnosisInk::good() : DiagnosisInk::coral();
}

double StatusIndicator::width(bool labeled) const {
    const PanelType type = StatusFooter::type();
    double total = type.size + spacing + markSize;
    if (labeled || indicator_.alwaysLabeled) total += widths_->width(qt(indicator_.name), type.font) + spacing;
    return total;
}

QSize StatusIndicator::sizeHint() const {
    return {whole(width(labeled_)), whole(StatusFooter::type().lineHeight)};
}

void StatusIndicator::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const PanelType type = StatusFooter::type();
    const double middle = height() / 2.0;
    const QColor muted = PanelStyle::resolve(DiagnosisInk::muted(), *this);
    double x = 0;
    AttemptDrawing::drawSymbol(painter, {indicator_.symbol, type.size, AttemptSymbol::Weight::medium}, x, middle,
                               muted);
    x += type.size + spacing;
    if (labeled_) {
        painter.setPen(muted);
        const double nameWidth = widths_->width(qt(indicator_.name), type.font);
        drawPanelText(painter, type, qt(indicator_.name), x, middle - type.lineHeight / 2, nameWidth + 1);
        x += nameWidth + spacing;
    }
    AttemptDrawing::drawSymbol(painter, {indicator_.mark, markSize, AttemptSymbol::Weight::bold}, x, middle,
                               PanelStyle::resolve(markColor(), *this));
}

void StatusIndicator::changeEvent(QEvent* event) {
    if (paletteChanged(event)) update();
    QWidget::changeEvent(event);
}

// StatusFooter

PanelType StatusFooter::type() { return panelType(11, QFont::Normal, 15); }

StatusFooter::StatusFooter(const StatusFooterModel::Fields& fields, std::function<void()> menu, QWidget* parent,
                           std::shared_ptr<const TextWidths> widths)
    : QWidget(parent), model_(fields), widths_(std::move(widths)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(static_cast<int>(left), static_cast<int>(top), static_cast<int>(right),
                             static_cast<int>(bottom));
    line->setSpacing(static_cast<int>(spacing));

    accessibility_ = new StatusIndicator(model_.accessibility, widths_);
    model_indicator_ = new StatusIndicator(model_.model, widths_);
    recording_ = new StatusIndicator(model_.recording, widths_);
    modelHolder_ = new QWidget;
    auto* holder = new QHBoxLayout(modelHolder_);
    holder->setContentsMargins(0, 0, 0, 0);
    holder->addWidget(model_indicator_);
    modelHolder_->setToolTip(qt(model_.modelToolTip));
    // Qt shows the innermost tooltip; the holder's (the message, else the name) is the one
    // that must show, so the indicator inside leaves its own unset.
    model_indicator_->setToolTip(QString());
    for (QWidget*& separator : separators_) {
        separator = new PanelTextLine(qt(model_.separator), type(), DiagnosisInk::faint());
        separator->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    auto* button = new FooterMenuButton(std::move(menu));
    button->setObjectName(QString::fromLatin1(StatusFooterModel::menuIdentifier));
    button->setToolTip(qt(model_.menuToolTip));
    button->setAccessibleName(qt(model_.menuLabel));
    menu_ = button;

    line->addWidget(accessibility_, 0, Qt::AlignVCenter);
    line->addWidget(separators_[0], 0, Qt::AlignVCenter);
    line->addWidget(modelHolder_, 0, Qt::AlignVCenter);
    line->addWidget(separators_[1], 0, Qt::AlignVCenter);
    line->addWidget(recording_, 0, Qt::AlignVCenter);
    // The flexible space keeps the stack's spacing on both sides, as every other item does.
    line->addSpacing(static_cast<int>(minimumSpace + spacing));
    line->addStretch(1);
    line->addWidget(menu_, 0, Qt::AlignVCenter);
    setFixedHeight(whole(top + type().lineHeight + bottom));
}

void StatusFooter::setFields(const StatusFooterModel::Fields& fields) {
    StatusFooterModel model(fields);
    model_ = std::move(model);
    const std::pair<StatusIndicator*, const StatusFooterModel::Indicator*> pairs[] = {
        {accessibility_, &model_.accessibility}, {model_indicator_, &model_.model}, {recording_, &model_.recording}};
    auto* line = static_cast<QHBoxLayout*>(layout());
    for (auto [view, indicator] : pairs) {
        if (view->indicator() == *indicator) continue;
        auto* replacement = new StatusIndicator(*indicator, widths_);
        replacement->setLabeled(labeled_);
        if (view == model_indicator_) {
            delete modelHolder_->layout()->replaceWidget(view, replacement);
            model_indicator_ = replacement;
            model_indicator_->setToolTip(QString());
        } else {
            delete line->replaceWidget(view, replacement);
            (view == accessibility_ ? accessibility_ : recording_) = replacement;
        }
        delete view;
    }
    modelHolder_->setToolTip(qt(model_.modelToolTip));
    choose();
}

double StatusFooter::lineWidth(bool labeled) const {
    const double separator = widths_->width(qt(model_.separator), type().font);
    // Seven items (three indicators, two dots, the space and the gear) with six gaps between them.
    return left + accessibility_->width(labeled) + separator + model_indicator_->width(labeled) + separator +
           recording_->width(labeled) + minimumSpace + gearSize + 6 * spacing + right;
}

QSize StatusFooter::sizeHint() const { return {whole(lineWidth(true)), height()}; }

QSize StatusFooter::minimumSizeHint() const { return {whole(lineWidth(false)), height()}; }

void StatusFooter::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    choose();
}

void StatusFooter::choose() {
    labeled_ = width() >= lineWidth(true);
    for (StatusIndicator* indicator : {accessibility_, model_indicator_, recording_}) indicator->setLabeled(labeled_);
}

}  // namespace MacHost
