#include "MacHost/FocusReview/ReviewPage.hpp"

#include "MacHost/FocusReview/ActivityLogModel.hpp"
#include "MacHost/FocusReview/ActivityLogViews.hpp"
#include "MacHost/FocusReview/AttemptDrawing.hpp"
#include "MacHost/FocusReview/AttemptFlow.hpp"
#include "MacHost/FocusReview/AttemptRow.hpp"
#include "MacHost/FocusReview/AttemptTimeline.hpp"
#include "MacHost/FocusReview/CardText.hpp"
#include "MacHost/FocusReview/DiagnosisInk.hpp"
#include "MacHost/FocusReview/SourceTable.hpp"
#include "MacHost/PageKit/SiteIcons.hpp"
#include "MacHost/Settings/SettingsRowKit.hpp"
#include "MacHost/Shell/PanelStyle.hpp"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPaintEvent>
#include <QPainterPath>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

namespace MacHost {
namespace {

using namespace AttemptDrawing;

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
std::function<void()> reviewPageObserving(Published<T>& value, const std::function<void()>& changed) {
    const std::uint64_t token = value.observe([changed](const T&) { changed(); });
    return [&value, token] { value.stopObserving(token); };
}

}  // namespace

// ReviewAttemptRows

ReviewAttemptRows::ReviewAttemptRows(std::function<QRect()> visible, std::shared_ptr<SiteIcons> sites,
                                     std::shared_ptr<SourceIcon> icons, QWidget* parent)
    : QWidget(parent), visible_(std::move(visible)), sites_(std::move(sites)), icons_(std::move(icons)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(0);
}

double ReviewAttemptRows::pitch() { return 1 + AttemptRow::rowHeight; }

QSize ReviewAttemptRows::sizeHint() const { return {0, height()}; }

QSize ReviewAttemptRows::minimumSizeHint() const { return {0, height()}; }

void ReviewAttemptRows::setRows(std::vector<Entry> entries, const Platform::Calendar& calendar) {
    // A view is kept for the same attempt with the same tasks, read in the same calendar.
    std::map<std::string, Row> kept;
    if (calendar_ && *calendar_ == calendar) {
        for (Row& row : rows_) {
            if (!row.view) continue;
            // Of two rows with one id, the second's view is not kept.
            if (!kept.try_emplace(row.entry.attempt.id, std::move(row)).second) delete row.view;
        }
    } else {
        for (Row& row : rows_) delete row.view;
    }
    rows_.clear();
    calendar_ = calendar;
    rows_.reserve(entries.size());
    for (Entry& entry : entries) {
        Row row{.entry = std::move(entry)};
        const auto found = kept.find(row.entry.attempt.id);
        if (found != kept.end() && found->second.entry == row.entry) {
            row.view = found->second.view;
            kept.erase(found);
        }
        rows_.push_back(std::move(row));
    }
    for (auto& [id, row] : kept) delete row.view;
    setFixedHeight(static_cast<int>(std::lround(pitch() * static_cast<double>(rows_.size()))));
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (!rows_[i].view && i < eagerRows) make(i);
        if (rows_[i].view) place(i);
    }
    reveal();
    update();
}

void ReviewAttemptRows::make(std::size_t index) {
    Row& row = rows_[index];
    row.view = new AttemptRow({.attempt = row.entry.attempt,
                               .task = row.entry.task,
                               .departure = row.entry.departure,
                               .calendar = *calendar_},
                              sites_, icons_, this);
    row.view->show();
}

void ReviewAttemptRows::place(std::size_t index) {
    const int top = static_cast<int>(std::lround(pitch() * static_cast<double>(index))) + 1;
    rows_[index].view->setGeometry(0, top, width(), static_cast<int>(AttemptRow::rowHeight));
}

void ReviewAttemptRows::reveal() {
    // Geometry settles only on screen: a hidden page's pending moves arrive in any order.
    if (!isVisible()) return;
    const QRect area = visible_ ? visible_() : QRect();
    if (area.isEmpty() || rows_.empty()) return;
    // Rows made ahead of the scrolling, above and below what is seen.
    const double margin = revealMargin;
    const double top = std::max(0.0, area.top() - margin);
    const double bottom = area.bottom() + margin;
    const auto first = static_cast<std::size_t>(top / pitch());
    const auto last = std::min(rows_.size(), static_cast<std::size_t>(std::max(0.0, bottom / pitch())) + 1);
    for (std::size_t i = first; i < last; ++i) {
        if (rows_[i].view) continue;
        make(i);
        place(i);
    }
}

void ReviewAttemptRows::paintEvent(QPaintEvent* event) {
    if (rows_.empty()) return;
    QPainter painter(this);
    const QColor rule = PanelStyle::resolve(DiagnosisInk::cardLine(), *this);
    const double step = pitch();
    const auto first = static_cast<std::size_t>(std::max(0, event->rect().top()) / step);
    for (std::size_t i = first; i < rows_.size(); ++i) {
        const int top = static_cast<int>(std::lround(step * static_cast<double>(i)));
        if (top > event->rect().bottom()) break;
        painter.fillRect(QRect(0, top, width(), 1), rule);
    }
}

void ReviewAttemptRows::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].view) place(i);
    reveal();
}

void ReviewAttemptRows::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    reveal();
}

void ReviewAttemptRows::changeEvent(QEvent* event) {
    if (paletteChanged(event)) update();
    QWidget::changeEvent(event);
}

// ReviewAttemptsCard

ReviewAttemptsCard::ReviewAttemptsCard(const ReviewAttempts& attempts, std::function<QRect(const QWidget&)> visible,
                                       std::shared_ptr<SiteIcons> sites, std::shared_ptr<SourceIcon> icons,
                                       QWidget* parent)
    : DiagnosisCard(padding, 0, parent), visible_(std::move(visible)), sites_(std::move(sites)),
      icons_(std::move(icons)) {
    setObjectName(QStringLiteral("tolvi.review.attempts"));
    setAttempts(attempts);
}

ReviewAttemptsCard::~ReviewAttemptsCard() = default;

std::vector<AttemptRow*> ReviewAttemptsCard::rows() const {
    std::vector<AttemptRow*> views;
    if (!rows_) return views;
    for (std::size_t i = 0; i < rows_->count(); ++i)
        if (AttemptRow* view = rows_->view(i)) views.push_back(view);
    return views;
}

void ReviewAttemptsCard::showTitle(const ReviewAttempts& attempts) {
    if (title_ && attempts.title == attempts_.title && attempts.badge == attempts_.badge &&
        attempts.caption == attempts_.caption)
        return;
    const bool first = title_ == nullptr;
    delete title_;
    delete caption_;
    title_ = cardTitle("arrow.right", attempts.title, attempts.badge);
    caption_ = new CardText(
        {.text = qt(attempts.caption), .type = panelType(10, QFont::Normal, 13), .color = DiagnosisInk::muted()});
    stack()->insertWidget(0, title_);
    stack()->insertWidget(1, caption_);
    if (first) stack()->insertSpacing(2, 6);
}

void ReviewAttemptsCard::setAttempts(const ReviewAttempts& attempts) {
    const bool first = title_ == nullptr;
    showTitle(attempts);

    if (attempts.empty()) {
        delete timeline_;
        timeline_ = nullptr;
        delete rows_;
        rows_ = nullptr;
        // Removes the timeline's spacing.
        while (stack()->count() > 3) delete stack()->takeAt(3);
        if (!empty_) {
            empty_ = new CardText({.text = qt(attempts.emptyText),
                                   .type = panelType(11, QFont::Normal, 17.6),
                                   .color = DiagnosisInk::muted(),
                                   .minimumHeight = 30,
                                   .centred = true});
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
    attempts_ = attempts;
    if (!timelineSame) {
        if (timeline_) stack()->removeWidget(timeline_);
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
    if (!rows_) {
        rows_ = new ReviewAttemptRows(
            [this] { return rows_ && visible_ ? visible_(*rows_) : QRect(); }, sites_, icons_);
    }
    std::vector<ReviewAttemptRows::Entry> entries;
    entries.reserve(attempts_.attempts.size());
    for (const Diagnosis::Attempt& attempt : attempts_.rows())
        entries.push_back({.attempt = attempt, .task = attempts_.task(attempt), .departure = attempts_.departureTask(attempt)});
    rows_->setRows(std::move(entries), attempts_.calendar);

    // The body: the timeline, 6 below it, then the rows.
    if (stack()->indexOf(timeline_) < 0) {
        stack()->removeWidget(rows_);
        while (stack()->count() > 3) delete stack()->takeAt(3);
        stack()->addWidget(timeline_);
        stack()->addSpacing(6);
        stack()->addWidget(rows_);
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
    QObject::connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { revealRows(); });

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
    keep(reviewPageObserving(log_->day, changed));
    keep(reviewPageObserving(log_->lastDay, changed));
    keep(reviewPageObserving(log_->results, changed));
    keep(reviewPageObserving(log_->diagnoses, changed));
    keep(reviewPageObserving(log_->failed, changed));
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
        attempts_ = new ReviewAttemptsCard(
            now.attempts, [this](const QWidget& widget) { return shownPart(widget); }, sites_, icons_);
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

QRect ReviewPage::shownPart(const QWidget& widget) const {
    if (!column_->isAncestorOf(&widget)) return {};
    const QRect shown(widget.mapFrom(viewport(), QPoint(0, 0)), viewport()->size());
    return shown.intersected(widget.rect());
}

void ReviewPage::revealRows() {
    if (attempts_ && attempts_->rowList()) attempts_->rowList()->reveal();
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
    revealRows();
    tell(true);
}

void ReviewPage::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    revealRows();
}

void ReviewPage::hideEvent(QHideEvent* event) {
    QScrollArea::hideEvent(event);
    tell(false);
}

}  // namespace MacHost
