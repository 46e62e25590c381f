#include "MacHost/Settings/SettingsRowKit.hpp"

#include "Localization/Localization.hpp"
#include "MacHost/FocusReview/DiagnosisInk.hpp"
#include "MacHost/Shell/Symbol.hpp"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QTextLayout>
#include <QTextOption>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

namespace MacHost {
namespace {

int wholeLines(double value) { return static_cast<int>(std::ceil(value - 1e-6)); }

// The text as laid out: a line feed starts a new line.
QString laidOutText(QString text) { return text.replace(QLatin1Char('\n'), QChar::LineSeparator); }

// A heading text to assistive technology: its text under the heading role.
class HeadingAccessible final : public QAccessibleWidget {
public:
    explicit HeadingAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Heading) {}
};

// The text column of a row: one element whose name is the title and the detail read together, with
// no children of its own.
class RowTextColumn final : public QWidget {
public:
    using QWidget::QWidget;

    // The names of the visible texts below the column, in order, joined by a line feed.
    QString combinedName() const {
        QStringList parts;
        collect(*this, parts);
        return parts.join(QLatin1Char('\n'));
    }

private:
    static void collect(const QWidget& widget, QStringList& parts) {
        for (QObject* object : widget.children()) {
            auto* child = qobject_cast<QWidget*>(object);
            if (!child || child->isHidden()) continue;
            if (dynamic_cast<SettingsText*>(child) && !child->accessibleName().isEmpty()) parts << child->accessibleName();
            collect(*child, parts);
        }
    }
};

class RowTextAccessible final : public QAccessibleWidget {
public:
    explicit RowTextAccessible(RowTextColumn* column) : QAccessibleWidget(column, QAccessible::StaticText) {}

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name) return static_cast<RowTextColumn*>(widget())->combinedName();
        return QAccessibleWidget::text(kind);
    }
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
};

QAccessibleInterface* kitAccessible(const QString&, QObject* object) {
    if (auto* text = dynamic_cast<SettingsText*>(object); text && text->heading()) return new HeadingAccessible(text);
    if (auto* column = dynamic_cast<RowTextColumn*>(object)) return new RowTextAccessible(column);
    return nullptr;
}

void settingsRowKitRepaintOnPaletteChange(QWidget& widget, QEvent* event) {
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) widget.update();
}

// A rounded rectangle `rect` filled with `fill` and stroked inside its edge with a 1-point `border`.
void paintCard(QWidget& widget, double radius, const AdaptiveColor& fill, const AdaptiveColor& border) {
    QPainter painter(&widget);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = QRectF(widget.rect());
    QPainterPath outer;
    outer.addRoundedRect(bounds, radius, radius);
    painter.fillPath(outer, PanelStyle::resolve(fill, widget));
    QPainterPath inner;
    inner.addRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
    QPen pen(PanelStyle::resolve(border, widget), 1);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.strokePath(inner, pen);
}

QVBoxLayout* makeColumn(QWidget& owner, int spacing, QMargins margins, std::initializer_list<QWidget*> content) {
    auto* layout = new QVBoxLayout(&owner);
    layout->setSpacing(spacing);
    layout->setContentsMargins(margins);
    for (QWidget* child : content) layout->addWidget(child);
    return layout;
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
    QTextLayout layout(laidOutText(text_));
    layOut(layout, width);
    return layout.lineCount();
}

QSize SettingsText::sizeHint() const {
    // As wide as the longest line, as tall as the lines.
    const QFontMetricsF metrics(type_.font);
    double widest = 0;
    const QStringList lines = text_.split(QLatin1Char('\n'));
    for (const QString& line : lines) widest = std::max(widest, metrics.horizontalAdvance(line));
    return {wholeLines(widest), text_.isEmpty() ? 0 : wholeLines(lines.size() * lineStep())};
}

QSize SettingsText::minimumSizeHint() const { return {0, text_.isEmpty() ? 0 : wholeLines(lineStep())}; }

int SettingsText::heightForWidth(int width) const { return wholeLines(lineCount(width) * lineStep()); }

void SettingsText::paintEvent(QPaintEvent*) {
    if (text_.isEmpty()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(PanelStyle::resolve(color_, *this));
    QTextLayout layout(laidOutText(text_));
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
    title_ = new SettingsText(std::move(title), panelType(20, QFont::DemiBold, 28), DiagnosisInk::ink(), this);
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

// Section titles

QString sectionTitleCase(std::string_view title, std::string_view locale) {
    icu::UnicodeString text = icu::UnicodeString::fromUTF8(icu::StringPiece(title.data(), static_cast<int32_t>(title.size())));
    text.toUpper(icu::Locale(std::string(locale).c_str()));
    std::string upper;
    text.toUTF8String(upper);
    return QString::fromStdString(upper);
}

QFont settingsHeadingFont() {
    QFont font = panelMonospaced(10, QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    return font;
}

SettingsSectionTitle::SettingsSectionTitle(const std::string& title, std::optional<QString> description,
                                           QWidget* parent)
    : QWidget(parent) {
    auto* layout = makeColumn(*this, 2, QMargins(0, 18, 0, 8), {});
    PanelType type = panelType(10, QFont::DemiBold);
    type.font = settingsHeadingFont();
    title_ = new SettingsText(QString(), type, DiagnosisInk::muted(), this);
    title_->setHeading(true);
    description_ = new SettingsText(QString(), panelType(12, QFont::Normal, 18), DiagnosisInk::muted(), this);
    layout->addWidget(title_);
    layout->addWidget(description_);
    setTexts(title, std::move(description));
}

void SettingsSectionTitle::setTexts(const std::string& title, std::optional<QString> description) {
    title_->setText(sectionTitleCase(title, Localization::locale()));
    description_->setText(description.value_or(QString()));
    description_->setVisible(description.has_value());
    layout()->invalidate();
    updateGeometry();
}

// SettingsSymbol

SettingsSymbol::SettingsSymbol(std::string name, double side, double slotWidth, AdaptiveColor color, QWidget* parent)
    : QWidget(parent), name_(std::move(name)), side_(side), slotWidth_(slotWidth), color_(color) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(QString());
}

void SettingsSymbol::setName(std::string name) {
    name_ = std::move(name);
    update();
}

void SettingsSymbol::setColor(AdaptiveColor color) {
    color_ = color;
    update();
}

QSize SettingsSymbol::sizeHint() const { return {wholeLines(slotWidth_), wholeLines(side_)}; }

void SettingsSymbol::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box((width() - side_) / 2, (height() - side_) / 2, side_, side_);
    Symbol::draw(painter, name_, box, PanelStyle::resolve(color_, *this));
}

void SettingsSymbol::changeEvent(QEvent* event) {
    settingsRowKitRepaintOnPaletteChange(*this, event);
    QWidget::changeEvent(event);
}

// SettingsDetail

SettingsDetail::SettingsDetail(std::optional<QString> text, AdaptiveColor color, QWidget* parent)
    : SettingsText(QString(), panelType(12, QFont::Normal, 18), color, parent) {
    set(std::move(text), color);
}

void SettingsDetail::set(std::optional<QString> text, AdaptiveColor color) {
    setColor(color);
    setText(text.value_or(QString()));
    setVisible(text.has_value());
    if (parentWidget() && parentWidget()->layout()) parentWidget()->layout()->invalidate();
}

// SettingsDivider

SettingsDivider::SettingsDivider(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SettingsDivider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(QRectF(0, 0, width(), 1), PanelStyle::resolve(DiagnosisInk::cardLine(), *this));
}

void SettingsDivider::changeEvent(QEvent* event) {
    settingsRowKitRepaintOnPaletteChange(*this, event);
    QWidget::changeEvent(event);
}

// SettingsGroup

SettingsGroup::SettingsGroup(std::initializer_list<QWidget*> content, QWidget* parent)
    : QWidget(parent), column_(makeColumn(*this, 0, QMargins(14, 0, 14, 0), content)) {}

void SettingsGroup::add(QWidget* child) { column_->addWidget(child); }

void SettingsGroup::paintEvent(QPaintEvent*) { paintCard(*this, radius, DiagnosisInk::card(), DiagnosisInk::cardLine()); }

void SettingsGroup::changeEvent(QEvent* event) {
    settingsRowKitRepaintOnPaletteChange(*this, event);
    QWidget::changeEvent(event);
}

// SettingsCallout

SettingsCallout::SettingsCallout(std::initializer_list<QWidget*> content, QWidget* parent)
    : QWidget(parent), column_(makeColumn(*this, 10, QMargins(16, 16, 16, 16), content)) {}

void SettingsCallout::add(QWidget* child) { column_->addWidget(child); }

void SettingsCallout::paintEvent(QPaintEvent*) {
    paintCard(*this, SettingsGroup::radius, DiagnosisInk::card(), DiagnosisInk::coral().withOpacity(0.5));
}

void SettingsCallout::changeEvent(QEvent* event) {
    settingsRowKitRepaintOnPaletteChange(*this, event);
    QWidget::changeEvent(event);
}

// SettingsRow

SettingsRow::SettingsRow(QString title, std::optional<std::string> symbol, QWidget* detail, QWidget* control,
                         QWidget* parent)
    : QWidget(parent), detail_(detail), control_(control) {
    installAccessibility();
    auto* row = new QHBoxLayout(this);
    row->setSpacing(14);
    row->setContentsMargins(0, 13, 0, 13);
    if (symbol) {
        symbol_ = new SettingsSymbol(std::move(*symbol), 15, 22, DiagnosisInk::muted(), this);
        row->addWidget(symbol_, 0, Qt::AlignVCenter);
    }
    auto* textColumn = new RowTextColumn(this);
    textColumn_ = textColumn;
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    textColumn_->setSizePolicy(policy);
    auto* texts = makeColumn(*textColumn_, 3, QMargins(), {});
    title_ = new SettingsText(std::move(title), panelType(13, QFont::Medium, 20.8), DiagnosisInk::ink(), textColumn_);
    texts->addWidget(title_);
    if (detail_) texts->addWidget(detail_);
    row->addWidget(textColumn_, 1, Qt::AlignVCenter);
    if (control_) row->addWidget(control_, 0, Qt::AlignVCenter);
}

void SettingsRow::setTitle(QString title) { title_->setText(std::move(title)); }

// SettingsScroll

SettingsScroll::SettingsScroll(std::initializer_list<QWidget*> content, QWidget* parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* body = new QWidget;
    body->setAutoFillBackground(false);
    column_ = makeColumn(*body, 0, QMargins(28, 24, 28, 28), content);
    column_->addStretch(1);
    setWidget(body);
    viewport()->setAutoFillBackground(false);
}

void SettingsScroll::add(QWidget* child) { column_->insertWidget(column_->count() - 1, child); }

}  // namespace MacHost
