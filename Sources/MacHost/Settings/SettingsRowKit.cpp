#include "MacHost/Settings/SettingsRowKit.hpp"

#include "MacHost/FocusReview/DiagnosisInk.hpp"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <QTextOption>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

namespace MacHost {
namespace {

int whole(double value) { return static_cast<int>(std::ceil(value - 1e-6)); }

// A heading text to assistive technology: its text under the heading role.
class HeadingAccessible final : public QAccessibleWidget {
public:
    explicit HeadingAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Heading) {}
};

QAccessibleInterface* kitAccessible(const QString&, QObject* object) {
    if (auto* text = dynamic_cast<SettingsText*>(object); text && text->heading()) return new HeadingAccessible(text);
    return nullptr;
}

void installAccessibility() {
    static const bool installed = (QAccessible::installFactory(kitAccessible), true);
    (void)installed;
}

}  // namespace

// SettingsText

SettingsText::SettingsText(QString text, PanelType type, AdaptiveColor color, QWidget* parent)
    : QWidget(parent), text_(std::move(text)), type_(std::move(type)), color_(color) {
    installAccessibility();
    setAccessibleName(text_);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setFont(type_.font);
}

void SettingsText::setText(QString text) {
    if (text == text_) return;
    text_ = std::move(text);
    setAccessibleName(text_);
    updateGeometry();
    update();
}

void SettingsText::setColor(AdaptiveColor color) {
    color_ = color;
    update();
}

void SettingsText::setHeading(bool heading) {
    if (heading == heading_) return;
    heading_ = heading;
    // The accessible object is made once per widget: drop the old one so the next one has the new role.
    QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(QAccessible::queryAccessibleInterface(this)));
}

double SettingsText::lineStep() const { return std::max(type_.lineHeight, QFontMetricsF(type_.font).height()); }

void SettingsText::layOut(QTextLayout& layout, double width) const {
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.setFont(type_.font);
    layout.beginLayout();
    const double step = lineStep();
    const double offset = (step - QFontMetricsF(type_.font).height()) / 2;
    for (int index = 0;; ++index) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(std::max(width, 1.0));
        line.setPosition(QPointF(0, index * step + offset));
    }
    layout.endLayout();
}

int SettingsText::lineCount(int width) const {
    if (text_.isEmpty()) return 0;
    QTextLayout layout(text_);
    layOut(layout, width);
    return layout.lineCount();
}

QSize SettingsText::sizeHint() const {
    const QFontMetricsF metrics(type_.font);
    return {whole(metrics.horizontalAdvance(text_)), text_.isEmpty() ? 0 : whole(lineStep())};
}

QSize SettingsText::minimumSizeHint() const { return {0, text_.isEmpty() ? 0 : whole(lineStep())}; }

int SettingsText::heightForWidth(int width) const { return whole(lineCount(width) * lineStep()); }

void SettingsText::paintEvent(QPaintEvent*) {
    if (text_.isEmpty()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(PanelStyle::resolve(color_, *this));
    QTextLayout layout(text_);
    layOut(layout, width());
    layout.draw(&painter, QPointF(0, 0));
}

void SettingsText::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) update();
    QWidget::changeEvent(event);
}

// SettingsPageHeader

SettingsPageHeader::SettingsPageHeader(QString title, std::optional<QString> subtitle, QWidget* parent)
    : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 14);
    column->setSpacing(4);
    title_ = new SettingsText(std::move(title), panelType(20, QFont::DemiBold, 28), PanelInk::primary(), this);
    title_->setHeading(true);
    subtitle_ = new SettingsText(QString(), panelType(12, QFont::Normal, 18), DiagnosisInk::muted(), this);
    column->addWidget(title_);
    column->addWidget(subtitle_);
    setTexts(title_->text(), std::move(subtitle));
}

void SettingsPageHeader::setTexts(QString title, std::optional<QString> subtitle) {
    title_->setText(std::move(title));
    subtitle_->setText(subtitle.value_or(QString()));
    subtitle_->setVisible(subtitle.has_value());
    // Showing or hiding a child of a widget not yet shown leaves the layout's cached heights as they were.
    layout()->invalidate();
    updateGeometry();
}

}  // namespace MacHost
