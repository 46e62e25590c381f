#include "MacHost/FocusReview/DiagnosisPanel.hpp"

#include "MacHost/Composition/AppController.hpp"
#include "MacHost/FocusReview/ActivityLogViews.hpp"
#include "MacHost/FocusReview/AttemptChart.hpp"
#include "MacHost/FocusReview/AttemptDrawing.hpp"
#include "MacHost/FocusReview/AttemptFlow.hpp"
#include "MacHost/FocusReview/CardText.hpp"
#include "MacHost/FocusReview/DiagnosisCard.hpp"
#include "MacHost/FocusReview/DiagnosisInk.hpp"
#include "MacHost/FocusReview/DiagnosisPanelActions.hpp"
#include "MacHost/FocusReview/FocusAnalysisFeed.hpp"
#include "MacHost/FocusReview/SourceTable.hpp"
#include "MacHost/FocusReview/StatusFooter.hpp"
#include "MacHost/Shell/PanelStyle.hpp"

#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

namespace MacHost {
namespace {

using namespace AttemptDrawing;

// The header card's content width: the panel's width inside its padding, less the card's.
constexpr double headerPadding = 12;
constexpr double headerSpacing = 10;

// A widget that repaints when the palette or style changes.
class InkWidget : public QWidget {
protected:
    void changeEvent(QEvent* event) override {
        if (paletteChanged(event)) update();
        QWidget::changeEvent(event);
    }
};

// A plain link-like button: its title in panel text 11/14 in `coral`.
class LinkButton final : public QAbstractButton {
public:
    explicit LinkButton(QString title) {
        setText(title);
        setAccessibleName(title);
        setFocusPolicy(Qt::NoFocus);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    static PanelType type() { return panelType(11, QFont::Normal, 14); }
    QSize sizeHint() const override { return {whole(advance(type().font, text())), whole(type().lineHeight)}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::TextAntialiasing);
        QColor color = PanelStyle::resolve(DiagnosisInk::coral(), *this);
        if (isDown()) color.setAlphaF(color.alphaF() * 0.6f);
        painter.setPen(color);
        drawPanelText(painter, type(), text(), 0, 0, width());
    }
    void changeEvent(QEvent* event) override {
        if (paletteChanged(event)) update();
        QAbstractButton::changeEvent(event);
    }
};

// The header's title row: the count, "次进入深度工作" (shrinking to 0.7 of its size when it must) and,
// at the right, the status text; the retry link, when there is one, is a child placed there. One
// element for assistive technology.
class TitleRow final : public InkWidget {
public:
    TitleRow(const DiagnosisPanelModel& model, std::function<void()> retry)
        : count_(qt(model.count)), caption_(qt(model.countCaption)) {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        if (model.status == DiagnosisPanelModel::Status::text) status_ = qt(model.statusText);
        if (model.status == DiagnosisPanelModel::Status::retry) {
            retry_ = new LinkButton(qt(model.statusText));
            retry_->setParent(this);
            QObject::connect(retry_, &QAbstractButton::clicked, retry_, [retry = std::move(retry)] {
                if (retry) retry();
            });
        }
        const QFontMetricsF count(countFont());
        setFixedHeight(whole(std::max(count.height(), captionType().lineHeight)));
        QString name = count_ + QStringLiteral(" ") + caption_;
        if (!status_.isEmpty()) name += QStringLiteral(", ") + status_;
        setAccessibleName(name);
    }

    QAbstractButton* retry() const { return retry_; }
    QSize sizeHint() const override { return {whole(advance(countFont(), count_) + spacing + captionWidth()), height()}; }
    QSize minimumSizeHint() const override { return {0, height()}; }

    static QFont countFont() { return systemFont(30, QFont::Bold); }
    static PanelType captionType() { return panelType(17, QFont::Bold, 22); }
    static PanelType statusType() { return panelType(11, QFont::Normal, 14); }
    static constexpr double spacing = 6;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::TextAntialiasing);
        const double baseline = QFontMetricsF(countFont()).ascent();
        painter.setPen(PanelStyle::resolve(DiagnosisInk::ink(), *this));
        painter.setFont(countFont());
        painter.drawText(QPointF(0, baseline), count_);
        const double captionLeft = advance(countFont(), count_) + spacing;
        // The caption, the flexible space of at least 4 and the status are spaced 6 apart.
        const double room = std::max(0.0, width() - captionLeft - 2 * spacing - 4 - statusWidth());
        QFont caption = captionType().font;
        const double natural = captionWidth();
        if (natural > room && natural > 0) {
            caption.setPointSizeF(caption.pointSizeF() * std::max(0.7, room / natural));
        }
        painter.setFont(caption);
        const QFontMetricsF captionMetrics(caption);
        painter.drawText(QPointF(captionLeft, baseline), captionMetrics.elidedText(caption_, Qt::ElideRight, room));
        if (!status_.isEmpty()) {
            painter.setPen(PanelStyle::resolve(DiagnosisInk::muted(), *this));
            painter.setFont(statusType().font);
            painter.drawText(QPointF(width() - statusWidth(), baseline), status_);
        }
    }
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        if (!retry_) return;
        const QSize size = retry_->sizeHint();
        const double ascent = QFontMetricsF(LinkButton::type().font).ascent();
        const double top = QFontMetricsF(countFont()).ascent() - ascent -
                           (LinkButton::type().lineHeight - QFontMetricsF(LinkButton::type().font).height()) / 2;
        retry_->setGeometry(width() - size.width(), static_cast<int>(std::lround(std::max(0.0, top))), size.width(),
                            size.height());
    }

private:
    double captionWidth() const { return advance(captionType().font, caption_); }
    double statusWidth() const {
        if (retry_) return retry_->sizeHint().width();
        return status_.isEmpty() ? 0 : advance(statusType().font, status_);
    }

    QString count_;
    QString caption_;
    QString status_;
    LinkButton* retry_ = nullptr;
};

// One figure: its symbol, then its title over its value, centred in its share; the help text is
// its tooltip. One element for assistive technology.
class FigureView final : public InkWidget {
public:
    explicit FigureView(DiagnosisPanelModel::Figure figure) : figure_(std::move(figure)) {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setToolTip(qt(figure_.help));
        setAccessibleName(qt(figure_.title + " " + figure_.value));
        setFixedHeight(whole(titleType().lineHeight + QFontMetricsF(valueFont()).height()));
    }

    QSize sizeHint() const override { return {whole(contentWidth()), height()}; }
    QSize minimumSizeHint() const override { return {0, height()}; }

    static PanelType titleType() { return panelType(10, QFont::Normal, 13); }
    static QFont valueFont() { return systemFont(17, QFont::DemiBold); }
    static constexpr double symbolSize = 15;
    static constexpr double spacing = 8;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        const double left = std::max(0.0, (width() - contentWidth()) / 2);
        const QColor muted = PanelStyle::resolve(DiagnosisInk::muted(), *this);
        drawSymbol(painter, {figure_.symbol, symbolSize, AttemptSymbol::Weight::medium}, left, height() / 2.0, muted);
        const double textLeft = left + symbolSize + spacing;
        const double textWidth = std::max(0.0, width() - textLeft);
        painter.setPen(muted);
        drawPanelText(painter, titleType(), qt(figure_.title), textLeft, 0, textWidth);
        painter.setPen(PanelStyle::resolve(DiagnosisInk::ink(), *this));
        painter.setFont(valueFont());
        const QFontMetricsF value(valueFont());
        painter.drawText(QPointF(textLeft, titleType().lineHeight + value.ascent()),
                         value.elidedText(qt(figure_.value), Qt::ElideRight, textWidth));
    }

private:
    double contentWidth() const {
        const double text = std::max(advance(titleType().font, qt(figure_.title)), advance(valueFont(), qt(figure_.value)));
        return symbolSize + spacing + text;
    }

    DiagnosisPanelModel::Figure figure_;
};

// The notice's label: the warning triangle in `coral` and the text in panel text 11/17.6 in
// `muted`, wrapped to as many lines as it needs.
class NoticeLabel final : public InkWidget {
public:
    explicit NoticeLabel(QString text) : text_(std::move(text)) {
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        setAccessibleName(text_);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return whole(lines(width) * type().lineHeight); }
    QSize sizeHint() const override { return {whole(iconSize + gap + advance(type().font, text_)), heightForWidth(300)}; }
    QSize minimumSizeHint() const override { return {whole(iconSize + gap + 20), whole(type().lineHeight)}; }

    static PanelType type() { return panelType(11, QFont::Normal, 17.6); }
    static constexpr double iconSize = 11;
    static constexpr double gap = 6;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        const double line = type().lineHeight;
        drawSymbol(painter, {"exclamationmark.triangle.fill", iconSize, AttemptSymbol::Weight::semibold}, 0, line / 2,
                   PanelStyle::resolve(DiagnosisInk::coral(), *this));
        painter.setPen(PanelStyle::resolve(DiagnosisInk::muted(), *this));
        painter.setFont(type().font);
        QTextLayout layout(text_, type().font);
        layout.setTextOption(textOption());
        layout.beginLayout();
        double top = 0;
        const double textLeft = iconSize + gap;
        const QFontMetricsF metrics(type().font);
        for (QTextLine text = layout.createLine(); text.isValid(); text = layout.createLine()) {
            text.setLineWidth(std::max(1.0, width() - textLeft));
            text.setPosition(QPointF(textLeft, top + (line - metrics.height()) / 2));
            top += line;
        }
        layout.endLayout();
        layout.draw(&painter, QPointF());
    }

private:
    // Measured and painted alike: words wrap, and a long token (a path, a hash, a URL) breaks
    // anywhere rather than running past the edge.
    static QTextOption textOption() {
        QTextOption option(Qt::AlignLeft);
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        return option;
    }

    int lines(int width) const {
        QTextLayout layout(text_, type().font);
        layout.setTextOption(textOption());
        layout.beginLayout();
        int count = 0;
        for (QTextLine text = layout.createLine(); text.isValid(); text = layout.createLine()) {
            text.setLineWidth(std::max(1.0, width - iconSize - gap));
            ++count;
        }
        layout.endLayout();
        return std::max(count, 1);
    }

    QString text_;
};

// One of the loading bars: a rounded rectangle in `track`, 40 high, the card's width.
class LoadingBar final : public InkWidget {
public:
    explicit LoadingBar(const QString& label) {
        setAccessibleName(label);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFixedHeight(static_cast<int>(DiagnosisPanelModel::loadingBarHeight));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 3, 3);
        painter.fillPath(path, PanelStyle::resolve(DiagnosisInk::track(), *this));
    }
};

}  // namespace

DiagnosisPanel::DiagnosisPanel(const State& state, Actions actions, std::shared_ptr<SiteIcons> sites,
                               std::shared_ptr<SourceIcon> icons, QWidget* parent)
    : QWidget(parent), actions_(std::move(actions)), sites_(std::move(sites)), icons_(std::move(icons)) {
    setObjectName(QString::fromLatin1(DiagnosisPanelModel::identifier));
    setFixedWidth(static_cast<int>(DiagnosisPanelModel::width + 2 * margin));
    // Exactly as tall as its content (sizeHint), following every rebuild and every section's change.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    stack_ = new QVBoxLayout(this);
    const int inset = static_cast<int>(margin + padding);
    stack_->setContentsMargins(inset, inset, inset, inset);
    stack_->setSpacing(static_cast<int>(spacing));
    footerFields_ = state.footer;
    footer_ = new StatusFooter(state.footer, [this] {
        if (actions_.showMenu) actions_.showMenu();
    });
    stack_->addWidget(footer_);
    build(state);
}

DiagnosisPanel::DiagnosisPanel(std::shared_ptr<AppController> controller, std::shared_ptr<FocusAnalysisFeed> feed,
                               std::shared_ptr<SiteIcons> sites, std::shared_ptr<SourceIcon> icons, QWidget* parent)
    : DiagnosisPanel(stateOf(*controller, *feed), actionsOf(controller), std::move(sites), std::move(icons), parent) {
    controller_ = std::move(controller);
    feed_ = std::move(feed);
    observe();
}

DiagnosisPanel::~DiagnosisPanel() {
    for (const auto& stop : stopObserving_) stop();
}

DiagnosisPanel::State DiagnosisPanel::stateOf(const AppController& controller, const FocusAnalysisFeed& feed) {
    return {.value = feed.value->has_value() ? &**feed.value : nullptr,
            .failed = *feed.failed,
            .stale = *feed.stale,
            .calendar = feed.calendar(),
            .notice = DiagnosisPanelActions::noticeText(controller.notice()),
            .footer = DiagnosisPanelActions::footerFields(controller)};
}

DiagnosisPanel::Actions DiagnosisPanel::actionsOf(const std::shared_ptr<AppController>& controller) {
    const std::weak_ptr<AppController> weak = controller;
    return {.retry =
                [weak] {
                    if (auto held = weak.lock()) DiagnosisPanelActions::retry(*held);
                },
            .openReview =
                [weak] {
                    if (auto held = weak.lock()) DiagnosisPanelActions::openReview(*held);
                },
            .resolveNotice =
                [weak] {
                    if (auto held = weak.lock()) held->resolveNotice();
                },
            .showMenu =
                [weak] {
                    auto held = weak.lock();
                    if (held && held->showMenu) held->showMenu();
                }};
}

void DiagnosisPanel::follow() { setState(stateOf(*controller_, *feed_)); }

namespace {

// Calls `changed` on every published change of `value` until the returned function is called.
template <class T>
std::function<void()> observing(Published<T>& value, const std::function<void()>& changed) {
    const std::uint64_t token = value.observe([changed](const T&) { changed(); });
    return [&value, token] { value.stopObserving(token); };
}

}  // namespace

void DiagnosisPanel::observe() {
    const std::function<void()> changed = [this] { follow(); };
    // Each observation keeps what it observes alive until it stops.
    auto keep = [this](std::function<void()> stop) {
        stopObserving_.push_back([controller = controller_, feed = feed_, stop = std::move(stop)] { stop(); });
    };
    keep(observing(feed_->value, changed));
    keep(observing(feed_->failed, changed));
    keep(observing(feed_->stale, changed));
    keep(observing(controller_->snapshot, changed));
    keep(observing(controller_->accessibilityGranted, changed));
    keep(observing(controller_->modelIssue, changed));
}

void DiagnosisPanel::setState(const State& state) {
    if (!footerFields_ || !(*footerFields_ == state.footer)) {
        footerFields_ = state.footer;
        footer_->setFields(state.footer);
    }
    DiagnosisPanelModel model({.value = state.value,
                               .failed = state.failed,
                               .stale = state.stale,
                               .calendar = state.calendar,
                               .notice = state.notice});
    if (model_ && *model_ == model) {
        update();
        return;
    }
    build(state);
}

void DiagnosisPanel::clear() {
    for (QWidget* widget : content_) {
        stack_->removeWidget(widget);
        delete widget;
    }
    content_.clear();
    headerRetry_ = nullptr;
    flow_ = nullptr;
    notice_ = nullptr;
    chart_ = nullptr;
    sources_ = nullptr;
    placeholderRetry_ = nullptr;
    loadingBars_.clear();
    figures_.clear();
    titleRow_ = nullptr;
}

void DiagnosisPanel::build(const State& state) {
    clear();
    model_.emplace(DiagnosisPanelModel::Fields{.value = state.value,
                                               .failed = state.failed,
                                               .stale = state.stale,
                                               .calendar = state.calendar,
                                               .notice = state.notice});
    ++builds_;
    const DiagnosisPanelModel& model = *model_;
    content_.push_back(makeHeader(model));
    if (model.notice) content_.push_back(makeNotice(*model.notice));
    if (model.shape == DiagnosisPanelModel::Shape::result) {
        chart_ = new AttemptChart({.diagnosis = *model.diagnosis,
                                   .tasks = model.tasks,
                                   .now = model.now,
                                   .calendar = model.calendar,
                                   .open =
                                       [this] {
                                           if (actions_.openReview) actions_.openReview();
                                       }},
                                  sites_, icons_);
        content_.push_back(chart_);
        sources_ = new SourceTable(model.sources, sites_, icons_);
        content_.push_back(sources_);
    } else {
        content_.push_back(makePlaceholder(model));
    }
    for (std::size_t i = 0; i < content_.size(); ++i) {
        stack_->insertWidget(static_cast<int>(i), content_[i]);
        // A layout counts a hidden child as empty, and one added while the panel is on screen would
        // stay hidden until the next turn of the event loop: shown now, the panel's size hint holds
        // the new content at once.
        content_[i]->show();
    }
    fitHeight();
    update();
}

QSize DiagnosisPanel::sizeHint() const {
    // As tall as the stack is at the panel's fixed width, from its children as they are now.
    const int inner = static_cast<int>(DiagnosisPanelModel::width + 2 * margin);
    return {inner, stack_->hasHeightForWidth() ? stack_->totalHeightForWidth(inner) : stack_->totalSizeHint().height()};
}

void DiagnosisPanel::fitHeight() {
    const int height = sizeHint().height();
    if (minimumHeight() != height || maximumHeight() != height) setFixedHeight(height);
}

bool DiagnosisPanel::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    // A section that changed its size after the build (shown late, restyled) asks for a new layout:
    // the panel's height follows it.
    if (event->type() == QEvent::LayoutRequest) fitHeight();
    return handled;
}

QWidget* DiagnosisPanel::makeHeader(const DiagnosisPanelModel& model) {
    auto* card = new DiagnosisCard(headerPadding, headerSpacing);
    auto* title = new TitleRow(model, [this] {
        if (actions_.retry) actions_.retry();
    });
    titleRow_ = title;
    headerRetry_ = title->retry();
    card->add(title);
    if (model.diagnosis) {
        if (model.flow) {
            flow_ = new AttemptFlow(*model.diagnosis, DiagnosisPanelModel::flowWidth);
            card->add(flow_);
        } else {
            card->add(new CardText({.text = qt(*model.noAttempts),
                                    .type = panelType(11, QFont::Normal, 17.6),
                                    .color = DiagnosisInk::muted(),
                                    .minimumHeight = 40,
                                    .centred = true}));
        }
    }
    card->add(new PanelRule(DiagnosisInk::cardLine()));
    auto* row = new QWidget;
    row->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* figures = new QHBoxLayout(row);
    figures->setContentsMargins(0, 0, 0, 0);
    figures->setSpacing(0);
    for (std::size_t i = 0; i < model.figures.size(); ++i) {
        if (i > 0) {
            PanelRule* rule = PanelRule::upright(DiagnosisInk::cardLine());
            rule->setFixedHeight(30);
            figures->addWidget(rule, 0, Qt::AlignVCenter);
        }
        auto* figure = new FigureView(model.figures[i]);
        figures_.push_back(figure);
        figures->addWidget(figure, 1, Qt::AlignVCenter);
    }
    card->add(row);
    return card;
}

QWidget* DiagnosisPanel::makeNotice(const std::string& text) {
    auto* button = new PanelRowButton(8);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    button->setAccessibleName(qt(text));
    auto* layout = new QHBoxLayout(button);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(new NoticeLabel(qt(text)));
    QObject::connect(button, &QAbstractButton::clicked, button, [this] {
        if (actions_.resolveNotice) actions_.resolveNotice();
    });
    notice_ = button;
    return button;
}

QWidget* DiagnosisPanel::makePlaceholder(const DiagnosisPanelModel& model) {
    auto* card = new DiagnosisCard(9, 6);
    if (model.shape == DiagnosisPanelModel::Shape::failure) {
        auto* row = new QWidget;
        row->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->addWidget(new PanelTextLine(qt(model.failureText), panelType(12, QFont::Normal, 19.2),
                                          DiagnosisInk::muted()),
                        0, Qt::AlignVCenter);
        line->addStretch(1);
        auto* retry = new PanelActionButton(qt(model.retryText), false);
        QObject::connect(retry, &QAbstractButton::clicked, retry, [this] {
            if (actions_.retry) actions_.retry();
        });
        placeholderRetry_ = retry;
        line->addWidget(retry, 0, Qt::AlignVCenter);
        card->add(row);
    } else {
        auto* bars = new QWidget;
        bars->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        auto* stack = new QVBoxLayout(bars);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(8);
        for (int i = 0; i < DiagnosisPanelModel::loadingBars; ++i) {
            auto* bar = new LoadingBar(qt(model.loadingLabel));
            loadingBars_.push_back(bar);
            stack->addWidget(bar);
        }
        card->add(bars);
    }
    return card;
}

void DiagnosisPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), PanelStyle::resolve(DiagnosisInk::surface(), *this));
}

void DiagnosisPanel::changeEvent(QEvent* event) {
    if (paletteChanged(event)) update();
    QWidget::changeEvent(event);
}

}  // namespace MacHost
