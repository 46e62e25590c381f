#include "MacHost/FocusReview/ActivityLogViews.hpp"
#include "MacHost/Shell/PanelFont.hpp"

#include "Localization/Localized.hpp"
#include "MacHost/FocusReview/ActivityLogModel.hpp"
#include "MacHost/FocusReview/DiagnosisInk.hpp"
#include "MacHost/Settings/SettingsRowKit.hpp"
#include "MacHost/Shell/Symbol.hpp"
#include "MacHost/PageKit/TodayActivity.hpp"
#include "MacHost/Shell/PanelStyle.hpp"

#include <QEasingCurve>
#include <QEvent>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>
#include <utility>

namespace MacHost {

namespace {

using ActivityStrip::Metric;

QString activityLogViewsText(std::string_view key) { return qt(Localization::localized(key)); }

bool reducedMotion() {
    const auto appearance = PanelStyle::appearance();
    return appearance && appearance->reduceMotion();
}

QPainterPath rounded(const QRectF& rect, double radius) {
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

// The card fill in a rounded rectangle of `radius` with a one-point cardLine border.
void paintPlate(QWidget& widget, double radius) {
    QPainter painter(&widget);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = PanelStyle::isDark(widget.palette());
    const QRectF body(widget.rect());
    painter.fillPath(rounded(body, radius), DiagnosisInk::card().resolve(dark));
    painter.setPen(QPen(DiagnosisInk::cardLine().resolve(dark), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(rounded(body.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5));
}

void repaintOnPaletteChange(QWidget& widget, QEvent* event) {
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) widget.update();
}

// A symbol drawn at `side` points in one colour; hidden from accessibility (no name).
class SymbolGlyph : public QWidget {
public:
    SymbolGlyph(std::string name, double side, AdaptiveColor color, QWidget* parent = nullptr)
        : QWidget(parent), name_(std::move(name)), side_(side), color_(color) {
        setFixedSize(whole(side), whole(side));
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        Symbol::draw(painter, name_, QRectF(rect()), PanelStyle::resolve(color_, *this));
    }
    void changeEvent(QEvent* event) override {
        repaintOnPaletteChange(*this, event);
        QWidget::changeEvent(event);
    }

private:
    std::string name_;
    double side_;
    AdaptiveColor color_;
};

// The strip's week buttons: the symbol, semibold size 11, in a 22 × 70 frame that is all hit area.
class WeekButton : public PanelRowButton {
public:
    WeekButton(std::string symbol, const QString& label, QWidget* parent) : PanelRowButton(8, parent) {
        setFixedSize(22, 70);
        setToolTip(label);
        setAccessibleName(label);
        auto* stack = new QHBoxLayout(this);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->addWidget(new SymbolGlyph(std::move(symbol), 11, DiagnosisInk::muted(), this), 0, Qt::AlignCenter);
    }
};

// A plain button that shows only a symbol.
class GlyphButton : public QAbstractButton {
public:
    GlyphButton(std::string symbol, double side, AdaptiveColor color, const QString& label, QWidget* parent)
        : QAbstractButton(parent), symbol_(std::move(symbol)), color_(color) {
        setFixedSize(whole(side), whole(side));
        setAccessibleName(label);
        setCursor(Qt::ArrowCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        if (isDown()) painter.setOpacity(0.75);
        Symbol::draw(painter, symbol_, QRectF(rect()), PanelStyle::resolve(color_, *this));
    }

private:
    std::string symbol_;
    AdaptiveColor color_;
};

// The column's parts, top to bottom.
constexpr double columnPadding = 6;
constexpr double columnSpacing = 4;
constexpr double weekdayLine = 16;

QFont dayNumberFont(bool strong) { return panelFont(12, strong ? QFont::DemiBold : QFont::Normal); }

QFont countsFont() { return panelMonospaced(9, QFont::Normal); }

// Watches a published field of the model until the returned stop runs.
template <class Field>
std::function<void()> watch(Field& field, std::function<void()> refresh) {
    const std::uint64_t token = field.observe([refresh = std::move(refresh)](const auto&) { refresh(); });
    return [&field, token] { field.stopObserving(token); };
}

}  // namespace

// PanelTextLine

PanelTextLine::PanelTextLine(QString text, PanelType type, AdaptiveColor color, QWidget* parent)
    : QWidget(parent), text_(std::move(text)), type_(std::move(type)), color_(color) {
    setAccessibleName(text_);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void PanelTextLine::setText(QString text) {
    text_ = std::move(text);
    setAccessibleName(text_);
    updateGeometry();
    update();
}

void PanelTextLine::setColor(AdaptiveColor color) {
    color_ = color;
    update();
}

void PanelTextLine::setType(PanelType type) {
    type_ = std::move(type);
    updateGeometry();
    update();
}

QSize PanelTextLine::sizeHint() const {
    const QFontMetricsF metrics(type_.font);
    return {whole(metrics.horizontalAdvance(text_)), whole(type_.boxHeight(metrics.height()))};
}

QSize PanelTextLine::minimumSizeHint() const { return {0, sizeHint().height()}; }

void PanelTextLine::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(PanelStyle::resolve(color_, *this));
    drawPanelText(painter, type_, text_, 0, 0, width());
}

void PanelTextLine::changeEvent(QEvent* event) {
    repaintOnPaletteChange(*this, event);
    QWidget::changeEvent(event);
}

// ActivityDayColumn

ActivityDayColumn::ActivityDayColumn(Fields fields, QWidget* parent) : QAbstractButton(parent), fields_(std::move(fields)) {
    setCheckable(true);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    motion_ = new QVariantAnimation(this);
    motion_->setDuration(300);
    motion_->setEasingCurve(QEasingCurve::OutCubic);
    motion_->setStartValue(0.0);
    motion_->setEndValue(1.0);
    choice_ = new QVariantAnimation(this);
    choice_->setDuration(150);
    choice_->setEasingCurve(QEasingCurve::OutCubic);
    QObject::connect(choice_, &QVariantAnimation::valueChanged, this, [this](const QVariant& step) {
        chosenShown_ = step.toDouble();
        update();
    });
    chosenShown_ = fields_.chosen ? 1 : 0;
    setFields(fields_);
}

void ActivityDayColumn::setFields(Fields fields) {
    const bool valueChanged = fields.value != fields_.value || fields.maximum != fields_.maximum ||
                              fields.metric != fields_.metric;
    const bool moves = isVisible() && !reducedMotion();
    choice_->stop();
    if (moves && fields.chosen != fields_.chosen) {
        choice_->setStartValue(chosenShown_);
        choice_->setEndValue(fields.chosen ? 1.0 : 0.0);
        choice_->start();
    } else {
        chosenShown_ = fields.chosen ? 1 : 0;
    }
    fields_ = std::move(fields);
    setChecked(fields_.chosen);
    refreshTexts();
    const auto target = barHeights().value_or(std::pair<double, double>{0, 0});
    motion_->stop();
    QObject::disconnect(motion_, nullptr, this, nullptr);
    if (valueChanged && moves) {
        const auto from = drawn_;
        QObject::connect(motion_, &QVariantAnimation::valueChanged, this, [this, from, target](const QVariant& step) {
            const double t = step.toDouble();
            drawn_ = {from.first + (target.first - from.first) * t, from.second + (target.second - from.second) * t};
            update();
        });
        motion_->start();
    } else {
        drawn_ = target;
    }
    updateGeometry();
    update();
}

void ActivityDayColumn::refreshTexts() {
    weekday_ = qt(ActivityStrip::weekday(fields_.day.start, fields_.calendar));
    dayNumber_ = qt(ActivityStrip::dayNumber(fields_.day.start, fields_.calendar));
}

std::optional<QString> ActivityDayColumn::counts() const {
    if (fields_.metric != Metric::attempts) return std::nullopt;
    return qt(ActivityStrip::counts(fields_.value));
}

std::optional<std::pair<double, double>> ActivityDayColumn::barHeights() const {
    if (!fields_.value) return std::nullopt;
    return std::pair{ActivityStrip::barHeight(fields_.value->total, fields_.maximum),
                     ActivityStrip::barHeight(fields_.value->part, fields_.maximum)};
}

QSize ActivityDayColumn::sizeHint() const {
    const QFontMetricsF number(dayNumberFont(true));
    double height = 2 * columnPadding + weekdayLine + columnSpacing + ActivityStrip::barTrack + columnSpacing +
                    number.height();
    double width = std::max(QFontMetricsF(panelType(10, QFont::Normal, 16).font).horizontalAdvance(weekday_),
                            number.horizontalAdvance(dayNumber_));
    if (const auto line = counts()) {
        const QFontMetricsF small(countsFont());
        height += columnSpacing + small.height();
        width = std::max(width, small.horizontalAdvance(*line));
    }
    return {whole(width) + 4, whole(height)};
}

QSize ActivityDayColumn::minimumSizeHint() const { return {22, sizeHint().height()}; }

void ActivityDayColumn::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = PanelStyle::isDark(palette());
    const QRectF bounds(rect());
    if (chosenShown_ > 0) {
        painter.setOpacity(chosenShown_);
        painter.fillPath(rounded(bounds, 8), DiagnosisInk::chip().resolve(dark));
        painter.setPen(QPen(DiagnosisInk::ink().withOpacity(0.25).resolve(dark), 1));
        painter.drawPath(rounded(bounds.adjusted(0.5, 0.5, -0.5, -0.5), 7.5));
        painter.setOpacity(1);
    }
    double top = columnPadding;
    // The weekday, shrunk down to 0.7 when too wide.
    PanelType weekdayType = panelType(10, QFont::Normal, weekdayLine);
    const double advance = QFontMetricsF(weekdayType.font).horizontalAdvance(weekday_);
    if (advance > bounds.width() && advance > 0) {
        weekdayType.font = panelFont(10 * std::max(0.7, bounds.width() / advance), weekdayType.weight);
    }
    painter.setPen(DiagnosisInk::muted().resolve(dark));
    painter.setFont(weekdayType.font);
    painter.drawText(QRectF(0, top, bounds.width(), weekdayLine), Qt::AlignCenter, weekday_);
    top += weekdayLine + columnSpacing;
    // The bars, bottom-aligned on their track.
    const double x = bounds.width() / 2 - 3;
    const double bottom = top + ActivityStrip::barTrack;
    auto capsule = [&](double height, const QColor& color) {
        if (height <= 0) return;
        painter.fillPath(rounded(QRectF(x, bottom - height, 6, height), 3), color);
    };
    capsule(ActivityStrip::barTrack, DiagnosisInk::track().resolve(dark));
    if (fields_.value) {
        capsule(drawn_.first, fields_.metric == Metric::attempts ? DiagnosisInk::coral().withOpacity(0.7).resolve(dark)
                                                                 : DiagnosisInk::faint().withOpacity(0.8).resolve(dark));
        capsule(drawn_.second, DiagnosisInk::progress().resolve(dark));
    }
    top = bottom + columnSpacing;
    const QFont number = dayNumberFont(fields_.chosen || fields_.today);
    const double numberHeight = QFontMetricsF(number).height();
    painter.setFont(number);
    painter.setPen((fields_.today ? DiagnosisInk::progress() : DiagnosisInk::ink()).resolve(dark));
    painter.drawText(QRectF(0, top, bounds.width(), numberHeight), Qt::AlignCenter, dayNumber_);
    top += numberHeight + columnSpacing;
    if (const auto line = counts()) {
        painter.setFont(countsFont());
        painter.setPen(DiagnosisInk::muted().resolve(dark));
        painter.drawText(QRectF(0, top, bounds.width(), QFontMetricsF(countsFont()).height()), Qt::AlignCenter, *line);
    }
}

bool ActivityDayColumn::hitButton(const QPoint& position) const {
    return rounded(QRectF(rect()), 8).contains(QPointF(position));
}

void ActivityDayColumn::changeEvent(QEvent* event) {
    repaintOnPaletteChange(*this, event);
    QAbstractButton::changeEvent(event);
}

// ActivityWeekStrip

ActivityWeekStrip::ActivityWeekStrip(std::shared_ptr<ActivityLogModel> log, Metric metric, QWidget* parent)
    : QWidget(parent), log_(std::move(log)), metric_(metric) {
    auto* stack = new QHBoxLayout(this);
    stack->setContentsMargins(5, 5, 5, 5);
    stack->setSpacing(2);
    previous_ = new WeekButton("chevron.left", activityLogViewsText("上一周"), this);
    QObject::connect(previous_, &QAbstractButton::clicked, this, [this] { log_->showWeek(-1); });
    stack->addWidget(previous_, 0, Qt::AlignVCenter);
    for (const Domain::TimeRange& day : log_->days()) {
        auto* column = new ActivityDayColumn({.day = day, .calendar = log_->calendar(), .metric = metric_}, this);
        QObject::connect(column, &QAbstractButton::clicked, this, [this, column] {
            log_->select(column->fields().day);
        });
        columns_.push_back(column);
        stack->addWidget(column, 1, Qt::AlignVCenter);
    }
    next_ = new WeekButton("chevron.right", activityLogViewsText("下一周"), this);
    QObject::connect(next_, &QAbstractButton::clicked, this, [this] { log_->showWeek(1); });
    stack->addWidget(next_, 0, Qt::AlignVCenter);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    auto refresh = [this] { this->refresh(); };
    stops_.push_back(watch(log_->day, refresh));
    stops_.push_back(watch(log_->lastDay, refresh));
    stops_.push_back(watch(log_->results, refresh));
    stops_.push_back(watch(log_->diagnoses, refresh));
    this->refresh();
}

ActivityWeekStrip::~ActivityWeekStrip() {
    for (const auto& stop : stops_) stop();
}

void ActivityWeekStrip::refresh() {
    const std::vector<Domain::TimeRange> days = log_->days();
    const auto values = ActivityStrip::values(*log_, metric_);
    const double maximum = ActivityStrip::scale(values, metric_);
    const Domain::TimeRange today = TodayActivity::day(log_->now(), log_->calendar());
    for (std::size_t i = 0; i < columns_.size() && i < days.size(); ++i) {
        const Domain::TimeRange& day = days[i];
        const auto found = values.find(day.start);
        std::optional<ActivityStrip::Value> value;
        if (found != values.end()) value = found->second;
        columns_[i]->setFields({.day = day,
                                .calendar = log_->calendar(),
                                .chosen = day == *log_->day,
                                .today = day == today,
                                .value = value,
                                .maximum = maximum,
                                .metric = metric_});
        columns_[i]->setAccessibleName(qt(ActivityStrip::title(day, *log_)));
        columns_[i]->setAccessibleDescription(value ? qt(ActivityStrip::spoken(*value, metric_)) : QString());
    }
    next_->setEnabled(*log_->lastDay < today.start);
}

void ActivityWeekStrip::paintEvent(QPaintEvent*) { paintPlate(*this, 11); }

void ActivityWeekStrip::changeEvent(QEvent* event) {
    repaintOnPaletteChange(*this, event);
    QWidget::changeEvent(event);
}

// ActivityDayHeading

ActivityDayHeading::ActivityDayHeading(std::shared_ptr<ActivityLogModel> log, QWidget* parent)
    : QWidget(parent), log_(std::move(log)) {
    auto* stack = new QHBoxLayout(this);
    stack->setContentsMargins(0, 16, 0, 8);
    stack->setSpacing(8);
    title_ = new PanelTextLine({}, panelType(15, QFont::DemiBold, 24), DiagnosisInk::ink(), this);
    stack->addWidget(title_, 0, Qt::AlignVCenter);
    auto* progress = new QProgressBar(this);
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->setFixedSize(48, 6);
    progress_ = progress;
    stack->addWidget(progress_, 0, Qt::AlignVCenter);
    stack->addSpacing(8);
    stack->addStretch(1);
    today_ = new PanelActionButton(activityLogViewsText("回到今天"), false, this);
    QObject::connect(today_, &QAbstractButton::clicked, this, [this] { log_->showToday(); });
    stack->addWidget(today_, 0, Qt::AlignVCenter);
    setMinimumHeight(26 + 16 + 8);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    auto refresh = [this] { this->refresh(); };
    stops_.push_back(watch(log_->day, refresh));
    stops_.push_back(watch(log_->loading, refresh));
    this->refresh();
}

ActivityDayHeading::~ActivityDayHeading() {
    for (const auto& stop : stops_) stop();
}

std::string ActivityDayHeading::title(const Domain::TimeRange& day, const ActivityLogModel& log) {
    return ActivityStrip::title(day, log);
}

QString ActivityDayHeading::titleText() const { return title_->text(); }

void ActivityDayHeading::refresh() {
    title_->setText(qt(title(*log_->day, *log_)));
    progress_->setVisible(*log_->loading);
    today_->setVisible(!log_->isToday());
}

// RollingText: one line of a figure's value; a new value rolls in from below.

class RollingText : public QWidget {
public:
    RollingText(QString text, PanelType type, AdaptiveColor color, QWidget* parent)
        : QWidget(parent), text_(std::move(text)), type_(std::move(type)), color_(color) {
        roll_ = new QVariantAnimation(this);
        roll_->setDuration(300);
        roll_->setEasingCurve(QEasingCurve::OutCubic);
        roll_->setStartValue(0.0);
        roll_->setEndValue(1.0);
        QObject::connect(roll_, &QVariantAnimation::valueChanged, this, [this](const QVariant& step) {
            progress_ = step.toDouble();
            update();
        });
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }

    const QString& text() const { return text_; }
    void setText(QString text, AdaptiveColor color) {
        color_ = color;
        if (text == text_) {
            update();
            return;
        }
        roll_->stop();
        previous_ = std::exchange(text_, std::move(text));
        progress_ = 1;
        if (isVisible() && !reducedMotion()) {
            progress_ = 0;
            roll_->start();
        }
        updateGeometry();
        update();
    }

    QSize sizeHint() const override {
        const QFontMetricsF metrics(type_.font);
        return {whole(metrics.horizontalAdvance(text_)), whole(type_.boxHeight(metrics.height()))};
    }
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setClipRect(rect());
        painter.setPen(PanelStyle::resolve(color_, *this));
        const double shift = height() * 0.6;
        if (progress_ < 1) {
            painter.setOpacity(1 - progress_);
            drawPanelText(painter, type_, previous_, 0, -shift * progress_, width());
        }
        painter.setOpacity(progress_);
        drawPanelText(painter, type_, text_, 0, shift * (1 - progress_), width());
    }
    void changeEvent(QEvent* event) override {
        repaintOnPaletteChange(*this, event);
        QWidget::changeEvent(event);
    }

private:
    QString text_;
    QString previous_;
    PanelType type_;
    AdaptiveColor color_;
    double progress_ = 1;
    QVariantAnimation* roll_;
};

// InstrumentCard

InstrumentCard::InstrumentCard(std::vector<Item> items, QWidget* parent) : QWidget(parent), items_(std::move(items)) {
    auto* stack = new QHBoxLayout(this);
    stack->setContentsMargins(6, 12, 6, 12);
    stack->setSpacing(0);
    // As tall as its labels take at its width.
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    build();
}

void InstrumentCard::build() {
    auto* stack = static_cast<QHBoxLayout*>(layout());
    while (QLayoutItem* item = stack->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    figures_.clear();
    values_.clear();
    for (std::size_t i = 0; i < items_.size(); ++i) {
        const Item& item = items_[i];
        if (i > 0) {
            auto* divider = new QWidget(this);
            divider->setFixedSize(1, 34);
            divider->setObjectName("divider");
            stack->addWidget(divider, 0, Qt::AlignVCenter);
        }
        auto* figure = new QWidget(this);
        figure->setAccessibleName(qt(item.label) + " " + qt(item.value));
        auto* row = new QHBoxLayout(figure);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        row->addStretch(1);
        row->addWidget(new SymbolGlyph(item.symbol, 14, DiagnosisInk::muted(), figure), 0, Qt::AlignVCenter);
        auto* lines = new QVBoxLayout;
        lines->setSpacing(1);
        // The label wraps rather than being cut short: a figure's column is narrow, and some
        // languages' labels are long.
        auto* label = new SettingsText(qt(item.label), panelType(10, QFont::Normal, 13), DiagnosisInk::muted(), figure);
        label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        lines->addWidget(label);
        auto* value = new RollingText(qt(item.value), panelType(17, QFont::DemiBold, 22),
                                      item.tint.value_or(DiagnosisInk::ink()), figure);
        lines->addWidget(value);
        row->addLayout(lines);
        row->addStretch(1);
        stack->addWidget(figure, 1);
        figures_.push_back(figure);
        values_.push_back(value);
    }
}

void InstrumentCard::setItems(std::vector<Item> items) {
    bool same = items.size() == items_.size();
    for (std::size_t i = 0; same && i < items.size(); ++i) {
        same = items[i].symbol == items_[i].symbol && items[i].label == items_[i].label;
    }
    items_ = std::move(items);
    if (!same) {
        build();
        return;
    }
    for (std::size_t i = 0; i < items_.size(); ++i) {
        figures_[i]->setAccessibleName(qt(items_[i].label) + " " + qt(items_[i].value));
        values_[i]->setText(qt(items_[i].value), items_[i].tint.value_or(DiagnosisInk::ink()));
    }
}

void InstrumentCard::paintEvent(QPaintEvent*) {
    paintPlate(*this, 11);
    QPainter painter(this);
    const QColor line = PanelStyle::resolve(DiagnosisInk::cardLine(), *this);
    for (const QWidget* divider : findChildren<QWidget*>("divider", Qt::FindDirectChildrenOnly)) {
        painter.fillRect(divider->geometry(), line);
    }
}

void InstrumentCard::changeEvent(QEvent* event) {
    repaintOnPaletteChange(*this, event);
    QWidget::changeEvent(event);
}

// ActivityLogEmpty

ActivityLogEmpty::ActivityLogEmpty(std::string symbol, QString title, QWidget* action, QWidget* parent)
    : QWidget(parent), symbol_(std::move(symbol)) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 36, 0, 36);
    stack->setSpacing(10);
    stack->addWidget(new SymbolGlyph(symbol_, 22, DiagnosisInk::faint(), this), 0, Qt::AlignHCenter);
    title_ = new PanelTextLine(std::move(title), panelType(12, QFont::Normal, 19.2), DiagnosisInk::muted(), this);
    stack->addWidget(title_, 0, Qt::AlignHCenter);
    if (action) {
        action->setParent(this);
        stack->addWidget(action, 0, Qt::AlignHCenter);
    }
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QString ActivityLogEmpty::title() const { return title_->text(); }

// ActivitySearchField

ActivitySearchField::ActivitySearchField(QString text, std::function<void(const QString&)> write, QString prompt,
                                         std::optional<QString> hint, QWidget* parent)
    : QWidget(parent), write_(std::move(write)) {
    auto* stack = new QHBoxLayout(this);
    stack->setContentsMargins(9, 0, 9, 0);
    stack->setSpacing(6);
    stack->addWidget(new SymbolGlyph("magnifyingglass", 11, DiagnosisInk::muted(), this), 0, Qt::AlignVCenter);
    field_ = new QLineEdit(this);
    field_->setFrame(false);
    field_->setPlaceholderText(prompt);
    field_->setFont(panelType(12, QFont::Normal, 19.2).font);
    field_->setAttribute(Qt::WA_MacShowFocusRect, false);
    QPalette clear = field_->palette();
    clear.setColor(QPalette::Base, Qt::transparent);
    field_->setPalette(clear);
    const QString label = hint.value_or(prompt);
    field_->setAccessibleName(label);
    field_->setToolTip(label);
    field_->setText(text);
    stack->addWidget(field_, 1, Qt::AlignVCenter);
    clear_ = new GlyphButton("xmark.circle.fill", 11, DiagnosisInk::faint(), MacHost::activityLogViewsText("清除搜索"), this);
    clear_->setVisible(!text.isEmpty());
    stack->addWidget(clear_, 0, Qt::AlignVCenter);
    QObject::connect(field_, &QLineEdit::textChanged, this, [this](const QString& now) {
        clear_->setVisible(!now.isEmpty());
        if (write_) write_(now);
    });
    QObject::connect(clear_, &QAbstractButton::clicked, this, [this] { field_->setText(QString()); });
    setFixedHeight(26);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ActivitySearchField::setText(const QString& text) {
    if (field_->text() == text) return;
    const QSignalBlocker quiet(field_);
    field_->setText(text);
    clear_->setVisible(!text.isEmpty());
}

void ActivitySearchField::paintEvent(QPaintEvent*) { paintPlate(*this, 7); }

void ActivitySearchField::changeEvent(QEvent* event) {
    repaintOnPaletteChange(*this, event);
    QWidget::changeEvent(event);
}

}  // namespace MacHost
