#include "MacHost/FocusReview/ReviewPage.hpp"

#include "MacHost/FocusReview/ActivityLogModel.hpp"
#include "MacHost/FocusReview/ActivityLogViews.hpp"
#include "MacHost/FocusReview/AttemptDrawing.hpp"
#include "MacHost/FocusReview/AttemptFlow.hpp"
#include "MacHost/FocusReview/AttemptRow.hpp"
#include "MacHost/FocusReview/AttemptTimeline.hpp"
#include "MacHost/FocusReview/DiagnosisInk.hpp"
#include "MacHost/FocusReview/SourceTable.hpp"
#include "MacHost/Settings/SettingsRowKit.hpp"
#include "MacHost/Timeline/SiteIcons.hpp"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

namespace MacHost {
namespace {

using namespace AttemptDrawing;

int whole(double value) { return static_cast<int>(std::ceil(value)); }

QString qt(const std::string& text) { return QString::fromStdString(text); }

bool paletteChanged(const QEvent* event) {
    return event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange;
}

// One line of panel text across the full width, at least `minimumHeight` high, centred in it or at
// the left.
class ReviewText final : public QWidget {
public:
    ReviewText(QString text, PanelType type, AdaptiveColor color, double minimumHeight, bool centred)
        : text_(std::move(text)), type_(std::move(type)), color_(color), centred_(centred) {
        setAccessibleName(text_);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFixedHeight(whole(std::max(minimumHeight, line())));
    }

    QSize sizeHint() const override { return {whole(advance(type_.font, text_)), height()}; }
    QSize minimumSizeHint() const override { return {0, height()}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setPen(PanelStyle::resolve(color_, *this));
        const double textWidth = std::min<double>(advance(type_.font, text_), width());
        const double left = centred_ ? (width() - textWidth) / 2 : 0;
        drawPanelText(painter, type_, text_, left, (height() - line()) / 2, width() - left);
    }
    void changeEvent(QEvent* event) override {
        if (paletteChanged(event)) update();
        QWidget::changeEvent(event);
    }

private:
    double line() const { return type_.boxHeight(type_.naturalHeight()); }

    QString text_;
    PanelType type_;
    AdaptiveColor color_;
    bool centred_;
};

// A hairline across the card in `cardLine`.
class ReviewRule final : public QWidget {
public:
    ReviewRule() {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFixedHeight(1);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), PanelStyle::resolve(DiagnosisInk::cardLine(), *this));
    }
    void changeEvent(QEvent* event) override {
        if (paletteChanged(event)) update();
        QWidget::changeEvent(event);
    }
};

// A loading placeholder: a rounded rectangle (radius 11) in `card`, the full width.
class PlaceholderBlock final : public QWidget {
public:
    PlaceholderBlock() {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFixedHeight(static_cast<int>(ReviewPageModel::placeholderHeight));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 11, 11);
        painter.fillPath(path, PanelStyle::resolve(DiagnosisInk::card(), *this));
    }
    void changeEvent(QEvent* event) override {
        if (paletteChanged(event)) update();
        QWidget::changeEvent(event);
    }
};

std::vector<InstrumentCard::Item> itemsOf(const std::vector<ReviewFigure>& figures) {
    std::vector<InstrumentCard::Item> items;
    items.reserve(figures.size());
    for (const ReviewFigure& figure : figures) {
        items.push_back({.symbol = figure.symbol,
                         .label = figure.label,
                         .value = figure.value,
                         .tint = figure.progress ? std::optional<AdaptiveColor>(DiagnosisInk::progress())
                                                 : std::nullopt});
    }
    return items;
}

CardTitle* cardTitle(std::string symbol, const std::string& title, const std::string& badge) {
    return new CardTitle({.symbol = std::move(symbol),
                          .title = qt(title),
                          .tint = DiagnosisInk::muted(),
                          .badge = qt(badge),
                          .badgeColor = DiagnosisInk::muted()});
}

// Calls `changed` on every published change of `value` until the returned function is called.
template <class T>
std::function<void()> observing(Published<T>& value, const std::function<void()>& changed) {
    const std::uint64_t token = value.observe([changed](const T&) { changed(); });
    return [&value, token] { value.stopObserving(token); };
}

}  // namespace

// ReviewAttemptsCard

struct ReviewAttemptsCard::Row {
    Diagnosis::Attempt attempt;
    std::optional<Domain::Activity::Task> task;
    std::optional<Domain::Activity::Task> departure;
    QWidget* rule = nullptr;
    AttemptRow* view = nullptr;
};

ReviewAttemptsCard::ReviewAttemptsCard(const ReviewAttempts& attempts, std::shared_ptr<SiteIcons> sites,
                                       std::shared_ptr<SourceIcon> icons, QWidget* parent)
    : DiagnosisCard(padding, 0, parent), sites_(std::move(sites)), icons_(std::move(icons)) {
    setObjectName(QStringLiteral("tolvi.review.attempts"));
    setAttempts(attempts);
}

ReviewAttemptsCard::~ReviewAttemptsCard() = default;

std::vector<AttemptRow*> ReviewAttemptsCard::rows() const {
    std::vector<AttemptRow*> views;
    views.reserve(rows_.size());
    for (const Row& row : rows_) views.push_back(row.view);
    return views;
}

void ReviewAttemptsCard::showTitle(const ReviewAttempts& attempts) {
    if (title_ && attempts.title == attempts_.title && attempts.badge == attempts_.badge &&
        attempts.caption == attempts_.caption)
        return;
    delete title_;
    delete caption_;
    title_ = cardTitle("arrow.right", attempts.title, attempts.badge);
    caption_ = new ReviewText(qt(attempts.caption), panelType(10, QFont::Normal, 13), DiagnosisInk::muted(), 0, false);
    stack()->insertWidget(0, title_);
    stack()->insertWidget(1, caption_);
    stack()->insertSpacing(2, 6);
}

void ReviewAttemptsCard::setAttempts(const ReviewAttempts& attempts) {
    const bool first = title_ == nullptr;
    showTitle(attempts);
    // What follows the title, the caption and its spacing.
    constexpr int bodyStart = 3;

    if (attempts.empty()) {
        delete timeline_;
        timeline_ = nullptr;
        for (Row& row : rows_) {
            delete row.rule;
            delete row.view;
        }
        rows_.clear();
        while (stack()->count() > bodyStart) delete stack()->takeAt(bodyStart);
        if (!empty_) {
            empty_ = new ReviewText(qt(attempts.emptyText), panelType(11, QFont::Normal, 17.6), DiagnosisInk::muted(),
                                    30, true);
            stack()->addWidget(empty_);
        }
        attempts_ = attempts;
        return;
    }
    delete empty_;
    empty_ = nullptr;

    const bool timelineSame = !first && timeline_ && attempts.attempts == attempts_.attempts &&
                              attempts.marked == attempts_.marked && attempts.now == attempts_.now &&
                              attempts.calendar == attempts_.calendar && attempts.live == attempts_.live &&
                              attempts.tasks == attempts_.tasks;
    const bool sameCalendar = attempts.calendar == attempts_.calendar;
    attempts_ = attempts;
    if (!timelineSame) {
        delete timeline_;
        timeline_ = new AttemptTimeline(
            {.attempts = attempts_.attempts,
             .marked = attempts_.marked,
             .now = attempts_.now,
             .calendar = attempts_.calendar,
             .departure = [this](const Diagnosis::Attempt& attempt) { return attempts_.departureTask(attempt); },
             .live = attempts_.live},
            sites_, icons_);
        timeline_->setFixedHeight(static_cast<int>(AttemptTimeline::chartHeight));
    }

    // Keeps the row of an attempt whose values are unchanged; makes the others.
    std::map<std::string, Row> kept;
    for (Row& row : rows_) {
        stack()->removeWidget(row.rule);
        stack()->removeWidget(row.view);
        kept.emplace(row.attempt.id, std::move(row));
    }
    rows_.clear();
    for (const Diagnosis::Attempt& attempt : attempts_.rows()) {
        std::optional<Domain::Activity::Task> task = attempts_.task(attempt);
        std::optional<Domain::Activity::Task> departure = attempts_.departureTask(attempt);
        const auto found = kept.find(attempt.id);
        if (found != kept.end() && sameCalendar && found->second.attempt == attempt && found->second.task == task &&
            found->second.departure == departure) {
            rows_.push_back(std::move(found->second));
            kept.erase(found);
            continue;
        }
        Row row{.attempt = attempt, .task = task, .departure = departure};
        row.rule = new ReviewRule;
        row.view = new AttemptRow({.attempt = attempt, .task = task, .departure = departure, .calendar = attempts_.calendar},
                                  sites_, icons_);
        rows_.push_back(std::move(row));
    }
    for (auto& [id, row] : kept) {
        delete row.rule;
        delete row.view;
    }

    // Lays the body out again: the timeline and its spacing, then the rows.
    if (timeline_) stack()->removeWidget(timeline_);
    while (stack()->count() > bodyStart) delete stack()->takeAt(bodyStart);
    stack()->addWidget(timeline_);
    stack()->addSpacing(6);
    for (const Row& row : rows_) {
        stack()->addWidget(row.rule);
        stack()->addWidget(row.view);
    }
}

// ReviewPage

ReviewPage::ReviewPage(std::shared_ptr<ActivityLogModel> log, std::shared_ptr<SiteIcons> sites,
                       std::shared_ptr<SourceIcon> icons, QWidget* parent)
    : QScrollArea(parent), log_(std::move(log)), sites_(std::move(sites)), icons_(std::move(icons)) {
    setObjectName(QStringLiteral("tolvi.review"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setWidgetResizable(true);
    viewport()->setAutoFillBackground(false);

    column_ = new QWidget;
    column_->setAutoFillBackground(false);
    stack_ = new QVBoxLayout(column_);
    stack_->setContentsMargins(static_cast<int>(sidePadding), static_cast<int>(topPadding),
                               static_cast<int>(sidePadding), static_cast<int>(bottomPadding));
    stack_->setSpacing(static_cast<int>(spacing));
    stack_->setAlignment(Qt::AlignTop);

    model_.emplace(ReviewPageModel::fieldsOf(*log_));
    auto* block = new QWidget;
    auto* head = new QVBoxLayout(block);
    head->setContentsMargins(0, 0, 0, 0);
    head->setSpacing(0);
    header_ = new SettingsPageHeader(qt(model_->title), qt(model_->subtitle));
    strip_ = new ActivityWeekStrip(log_, ActivityStrip::Metric::attempts);
    heading_ = new ActivityDayHeading(log_);
    head->addWidget(header_);
    head->addWidget(strip_);
    head->addWidget(heading_);
    stack_->addWidget(block);
    stack_->addStretch(1);
    setWidget(column_);

    ReviewPageModel shown = *model_;
    model_.reset();
    apply(std::move(shown));
    observe();
}

ReviewPage::ReviewPage(std::shared_ptr<ActivityLogModel> log, std::shared_ptr<SourceIcon> icons, QWidget* parent)
    : ReviewPage(std::move(log), SiteIcons::shared(), std::move(icons), parent) {}

ReviewPage::~ReviewPage() {
    for (const auto& stop : stops_) stop();
    // A page taken away while on screen leaves the screen.
    if (told_.value_or(false)) log_->setVisible(false);
}

void ReviewPage::observe() {
    const std::function<void()> changed = [this] { refresh(); };
    auto keep = [this](std::function<void()> stop) {
        stops_.push_back([log = log_, stop = std::move(stop)] { stop(); });
    };
    keep(observing(log_->day, changed));
    keep(observing(log_->lastDay, changed));
    keep(observing(log_->results, changed));
    keep(observing(log_->diagnoses, changed));
    keep(observing(log_->failed, changed));
}

void ReviewPage::refresh() { apply(ReviewPageModel(ReviewPageModel::fieldsOf(*log_))); }

std::vector<QWidget*> ReviewPage::sections() const {
    std::vector<QWidget*> shown;
    for (QWidget* widget : slots_)
        if (widget) shown.push_back(widget);
    return shown;
}

void ReviewPage::place(Slot slot, QWidget* widget) {
    if (slots_[slot]) {
        stack_->removeWidget(slots_[slot]);
        delete slots_[slot];
        slots_[slot] = nullptr;
    }
    if (!widget) return;
    int index = 1;
    for (int i = 0; i < slot; ++i)
        if (slots_[i]) ++index;
    stack_->insertWidget(index, widget);
    slots_[slot] = widget;
}

void ReviewPage::apply(ReviewPageModel model) {
    const std::optional<ReviewPageModel> old = std::move(model_);
    model_ = std::move(model);
    const ReviewPageModel& now = *model_;
    using Shape = ReviewPageModel::Shape;

    if (now.shape != Shape::failure) {
        place(failure, nullptr);
        retry_ = nullptr;
    } else if (!slots_[failure] || old->failureText != now.failureText || old->retryText != now.retryText) {
        place(failure, makeFailure(now));
    }

    if (now.shape != Shape::loading) {
        place(loading, nullptr);
        blocks_.clear();
    } else if (!slots_[loading] || old->loadingLabel != now.loadingLabel) {
        place(loading, makeLoading(now));
    }

    const bool sectionsShown = now.shape == Shape::sections;
    if (!sectionsShown) {
        place(summarySlot, nullptr);
        summary_ = nullptr;
    } else if (summary_) {
        summary_->setItems(itemsOf(now.summary));
    } else {
        summary_ = new InstrumentCard(itemsOf(now.summary));
        place(summarySlot, summary_);
    }

    if (!now.flow) {
        place(flow, nullptr);
        flowView_ = nullptr;
        flowTitle_ = nullptr;
    } else if (!slots_[flow] || old->flow != now.flow || old->diagnosis != now.diagnosis) {
        place(flow, makeFlow(now));
    }

    if (!sectionsShown) {
        place(attemptList, nullptr);
        attempts_ = nullptr;
    } else if (attempts_) {
        if (!(attempts_->attempts() == now.attempts)) attempts_->setAttempts(now.attempts);
    } else {
        attempts_ = new ReviewAttemptsCard(now.attempts, sites_, icons_);
        place(attemptList, attempts_);
    }

    if (!now.sources) {
        place(sources, nullptr);
        daySources_ = nullptr;
    } else if (!daySources_ || old->sources != now.sources) {
        daySources_ = new SourceTable(*now.sources, sites_, icons_);
        place(sources, daySources_);
    }

    if (!now.week) {
        place(week, nullptr);
        weekTitle_ = nullptr;
        weekFigures_ = nullptr;
        weekRemark_ = nullptr;
    } else if (slots_[week] && old->week && old->week->title == now.week->title &&
               old->week->badge == now.week->badge && old->week->remark.has_value() == now.week->remark.has_value()) {
        weekFigures_->setItems(itemsOf(now.week->items));
        if (weekRemark_) weekRemark_->setText(qt(*now.week->remark));
    } else {
        place(week, makeWeek(*now.week));
    }

    const std::optional<SourceTableModel::Fields> weekSourceFields =
        now.week ? now.week->sources : std::optional<SourceTableModel::Fields>();
    if (!weekSourceFields) {
        place(weekSourceSlot, nullptr);
        weekSources_ = nullptr;
    } else if (!weekSources_ || !old->week || old->week->sources != weekSourceFields) {
        weekSources_ = new SourceTable(*weekSourceFields, sites_, icons_);
        place(weekSourceSlot, weekSources_);
    }
}

QWidget* ReviewPage::makeFailure(const ReviewPageModel& model) {
    auto* row = new QWidget;
    row->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 12, 0, 12);
    line->setSpacing(8);
    line->addWidget(new PanelTextLine(qt(model.failureText), panelType(12, QFont::Normal, 19.2), DiagnosisInk::coral()),
                    0, Qt::AlignVCenter);
    auto* retry = new PanelActionButton(qt(model.retryText), false);
    QObject::connect(retry, &QAbstractButton::clicked, retry, [this] {
        // The model may publish while it reloads: keep the model alive, not this button.
        const std::shared_ptr<ActivityLogModel> log = log_;
        log->reload();
        log->loadTotals();
    });
    retry_ = retry;
    line->addWidget(retry, 0, Qt::AlignVCenter);
    line->addStretch(1);
    return row;
}

QWidget* ReviewPage::makeLoading(const ReviewPageModel& model) {
    auto* group = new QWidget;
    group->setAccessibleName(qt(model.loadingLabel));
    group->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* stack = new QVBoxLayout(group);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(static_cast<int>(spacing));
    blocks_.clear();
    for (int i = 0; i < ReviewPageModel::placeholders; ++i) {
        auto* block = new PlaceholderBlock;
        blocks_.push_back(block);
        stack->addWidget(block);
    }
    return group;
}

QWidget* ReviewPage::makeFlow(const ReviewPageModel& model) {
    auto* card = new DiagnosisCard(12, 8);
    card->setObjectName(QStringLiteral("tolvi.review.flow"));
    flowTitle_ = cardTitle("point.3.connected.trianglepath.dotted", model.flow->title, model.flow->badge);
    card->add(flowTitle_);
    flowView_ = new AttemptFlow(*model.diagnosis, ReviewPageModel::flowWidth);
    card->add(flowView_);
    return card;
}

QWidget* ReviewPage::makeWeek(const ReviewPageModel::Week& shown) {
    auto* card = new DiagnosisCard(12, 8);
    card->setObjectName(QStringLiteral("tolvi.review.week"));
    weekTitle_ = cardTitle("calendar", shown.title, shown.badge);
    card->add(weekTitle_);
    weekFigures_ = new InstrumentCard(itemsOf(shown.items));
    card->add(weekFigures_);
    weekRemark_ = nullptr;
    if (shown.remark) {
        weekRemark_ = new SettingsText(qt(*shown.remark), panelType(11, QFont::Normal, 16), DiagnosisInk::muted());
        card->add(weekRemark_);
    }
    return card;
}

void ReviewPage::tell(bool visible) {
    if (told_ == visible) return;
    told_ = visible;
    // The model publishes while it reloads; the page may be gone by the end of this call's effects.
    const std::shared_ptr<ActivityLogModel> log = log_;
    log->setVisible(visible);
}

void ReviewPage::showEvent(QShowEvent* event) {
    QScrollArea::showEvent(event);
    tell(true);
}

void ReviewPage::hideEvent(QHideEvent* event) {
    QScrollArea::hideEvent(event);
    tell(false);
}

}  // namespace MacHost
