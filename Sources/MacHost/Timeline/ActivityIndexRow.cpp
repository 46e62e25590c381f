#include "MacHost/Timeline/ActivityIndexRow.hpp"

#include "Localization/Localized.hpp"
#include "MacHost/FocusReview/DiagnosisInk.hpp"
#include "MacHost/FocusReview/SourceIconView.hpp"
#include "MacHost/PageKit/SiteIcons.hpp"
#include "MacHost/Shell/PanelStyle.hpp"
#include "MacHost/Timeline/ActivityLinkButton.hpp"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QHoverEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPointer>
#include <QTextLayout>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <map>

namespace MacHost {
namespace {

QFont activityIndexRowSystemFont(double size, QFont::Weight weight) { return panelType(size, weight).font; }


struct Fonts {
    QFont title = activityIndexRowSystemFont(12.5, QFont::Medium);
    QFont source = activityIndexRowSystemFont(11, QFont::Normal);
    QFont address = panelMonospaced(10, QFont::Normal);
    QFont tag = activityIndexRowSystemFont(9.5, QFont::Medium);
    QFont visit = panelMonospaced(10, QFont::Normal);
    QFont total = panelMonospaced(12, QFont::DemiBold);
    QFont lastSeen = panelMonospaced(10, QFont::Normal);
};

const Fonts& fonts() {
    static const Fonts made;
    return made;
}

double textWidth(const QFont& font, const QString& text) { return QFontMetricsF(font).horizontalAdvance(text); }
double activityIndexRowLineHeight(const QFont& font) { return QFontMetricsF(font).height(); }

constexpr double tagPadX = 5;
constexpr double tagPadY = 1;
constexpr double tagSpacing = 6;
constexpr double sourceSpacing = 5;
constexpr double lineSpacing = 2;

// The title broken into at most two lines of `width`, the second elided at its end.
std::vector<QString> titleLines(const QString& title, double width) {
    QTextLayout text(title, fonts().title);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    text.setTextOption(option);
    text.beginLayout();
    std::vector<QString> lines;
    while (lines.size() < 2) {
        QTextLine line = text.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(std::max(width, 1.0));
        if (lines.size() == 1) {
            const QString rest = title.mid(line.textStart());
            lines.push_back(QFontMetricsF(fonts().title).elidedText(rest, Qt::ElideRight, width));
        } else {
            lines.push_back(title.mid(line.textStart(), line.textLength()));
        }
    }
    text.endLayout();
    if (lines.empty()) lines.push_back(QString());
    return lines;
}

QColor activityIndexRowInk(const AdaptiveColor& color, const QPalette& palette) { return color.resolve(PanelStyle::isDark(palette)); }

// The accessible side of a list painted by ActivityIndexRowDelegate: the list's own children (its
// viewport with the views placed on entries), then one item per row, whose link is a push button.
class RowsAccessible;

ActivityIndexRowDelegate* rowDelegate(const QAbstractItemView* view) {
    return view ? dynamic_cast<ActivityIndexRowDelegate*>(view->itemDelegate()) : nullptr;
}

QRect onScreen(const QAbstractItemView& view, const QRectF& rect) {
    const QRect whole = rect.toAlignedRect();
    return QRect(view.viewport()->mapToGlobal(whole.topLeft()), whole.size());
}

// A row's link.
class LinkAccessible final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    LinkAccessible(QAbstractItemView* view, QPersistentModelIndex index, QAccessibleInterface* row)
        : view_(view), index_(std::move(index)), row_(row) {}

    bool isValid() const override { return view_ && index_.isValid() && link(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return row_ ? row_->window() : nullptr; }
    QAccessibleInterface* parent() const override { return row_; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QAccessible::Role role() const override { return QAccessible::Button; }
    QString text(QAccessible::Text kind) const override {
        const std::optional<ActivityIndexRowModel> row = ActivityIndexRowDelegate::rowOf(index_);
        if (!row || !row->link) return {};
        switch (kind) {
            case QAccessible::Name: return ActivityIndexRowDelegate::linkName(*row);
            case QAccessible::Description:
            case QAccessible::Help: return linkToolTip(*row->link);
            default: return {};
        }
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        const std::optional<ActivityIndexRowModel> row = ActivityIndexRowDelegate::rowOf(index_);
        if (!view_ || !row) return {};
        const QRect visual = view_->visualRect(index_);
        return onScreen(*view_, ActivityIndexRowDelegate::layout(*row, QRectF(visual)).control);
    }
    QAccessible::State state() const override {
        QAccessible::State state;
        state.focusable = true;
        if (!view_) {
            state.invalid = true;
            return state;
        }
        const ActivityIndexRowDelegate* delegate = rowDelegate(view_);
        state.focused = view_->hasFocus() && delegate && delegate->focusedLink() == index_;
        state.invisible = !view_->isVisible();
        state.offscreen = !view_->viewport()->rect().intersects(view_->visualRect(index_));
        return state;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
    void doAction(const QString& action) override {
        if (action != pressAction() || !view_) return;
        if (ActivityIndexRowDelegate* delegate = rowDelegate(view_)) delegate->openLink(index_);
    }

private:
    bool link() const {
        const std::optional<ActivityIndexRowModel> row = ActivityIndexRowDelegate::rowOf(index_);
        return row && row->link;
    }

    QPointer<QAbstractItemView> view_;
    QPersistentModelIndex index_;
    QAccessibleInterface* row_;
};

// A row: its accessible name and value, with the link as its one child.
class RowAccessible final : public QAccessibleInterface {
public:
    RowAccessible(QAbstractItemView* view, QPersistentModelIndex index, QAccessibleInterface* list)
        : view_(view), index_(std::move(index)), list_(list) {}
    ~RowAccessible() override {
        if (linkID_) QAccessible::deleteAccessibleInterface(linkID_);
    }

    bool isValid() const override { return view_ && index_.isValid(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return list_ ? list_->window() : nullptr; }
    QAccessibleInterface* parent() const override { return list_; }
    QAccessibleInterface* child(int at) const override {
        if (at != 0 || childCount() == 0) return nullptr;
        if (!linkID_) linkID_ = QAccessible::registerAccessibleInterface(
                           new LinkAccessible(view_, index_, const_cast<RowAccessible*>(this)));
        return QAccessible::accessibleInterface(linkID_);
    }
    int childCount() const override {
        const std::optional<ActivityIndexRowModel> row = ActivityIndexRowDelegate::rowOf(index_);
        return row && row->link ? 1 : 0;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return linkID_ && child == QAccessible::accessibleInterface(linkID_) ? 0 : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        QAccessibleInterface* link = child(0);
        return link && link->rect().contains(x, y) ? link : nullptr;
    }
    QAccessibleInterface* focusChild() const override {
        QAccessibleInterface* link = child(0);
        return link && link->state().focused ? link : nullptr;
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name) return index_.data(Qt::AccessibleTextRole).toString();
        if (kind == QAccessible::Description) return index_.data(Qt::AccessibleDescriptionRole).toString();
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override { return view_ ? onScreen(*view_, QRectF(view_->visualRect(index_))) : QRect(); }
    QAccessible::State state() const override {
        QAccessible::State state;
        if (!view_) {
            state.invalid = true;
            return state;
        }
        state.invisible = !view_->isVisible();
        state.offscreen = !view_->viewport()->rect().intersects(view_->visualRect(index_));
        return state;
    }

private:
    QPointer<QAbstractItemView> view_;
    QPersistentModelIndex index_;
    QAccessibleInterface* list_;
    mutable QAccessible::Id linkID_ = 0;
};

class RowsAccessible final : public QAccessibleWidget {
public:
    explicit RowsAccessible(QAbstractItemView* view) : QAccessibleWidget(view, QAccessible::List) {}
    ~RowsAccessible() override { forget(); }

    QAbstractItemView* view() const { return static_cast<QAbstractItemView*>(widget()); }

    int childCount() const override { return QAccessibleWidget::childCount() + static_cast<int>(rows().size()); }
    QAccessibleInterface* child(int at) const override {
        const int own = QAccessibleWidget::childCount();
        if (at < own) return QAccessibleWidget::child(at);
        const std::vector<int> list = rows();
        const std::size_t place = static_cast<std::size_t>(at - own);
        if (at < 0 || place >= list.size()) return nullptr;
        return rowAt(list[place]);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        for (const auto& [row, id] : ids_) {
            if (QAccessible::accessibleInterface(id) != child) continue;
            const std::vector<int> list = rows();
            const auto found = std::find(list.begin(), list.end(), row);
            return found == list.end() ? -1 : QAccessibleWidget::childCount() + static_cast<int>(found - list.begin());
        }
        return QAccessibleWidget::indexOfChild(child);
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        QAbstractItemView* list = view();
        const QPoint local = list->viewport()->mapFromGlobal(QPoint(x, y));
        const QModelIndex index = list->indexAt(local);
        if (index.isValid() && ActivityIndexRowDelegate::rowOf(index)) {
            QAccessibleInterface* row = rowAt(index.row());
            if (QAccessibleInterface* link = row->childAt(x, y)) return link;
            return row;
        }
        return QAccessibleWidget::childAt(x, y);
    }
    QAccessibleInterface* focusChild() const override {
        const ActivityIndexRowDelegate* delegate = rowDelegate(view());
        if (!view()->hasFocus() || !delegate || !delegate->focusedLink().isValid()) return nullptr;
        return rowAt(delegate->focusedLink().row())->child(0);
    }

    // The interface of the link of `row`, made when missing.
    QAccessibleInterface* linkAt(int row) const { return rowAt(row)->child(0); }

    // Drops the interfaces of rows, whose indexes a reset of the model invalidates.
    void forget() {
        for (const auto& [row, id] : ids_) QAccessible::deleteAccessibleInterface(id);
        ids_.clear();
        model_ = nullptr;
    }

private:
    // The rows the delegate paints, by their row numbers.
    std::vector<int> rows() const {
        std::vector<int> result;
        const QAbstractItemModel* model = view()->model();
        if (!model) return result;
        for (int row = 0; row < model->rowCount(); ++row)
            if (ActivityIndexRowDelegate::rowOf(model->index(row, 0))) result.push_back(row);
        return result;
    }
    QAccessibleInterface* rowAt(int row) const {
        QAbstractItemModel* model = view()->model();
        if (model != model_) {
            const_cast<RowsAccessible*>(this)->forget();
            model_ = model;
            if (model) {
                auto* self = const_cast<RowsAccessible*>(this);
                QObject::connect(model, &QAbstractItemModel::modelReset, view(), [self] { self->forget(); });
                QObject::connect(model, &QAbstractItemModel::rowsRemoved, view(), [self] { self->forget(); });
                QObject::connect(model, &QAbstractItemModel::rowsInserted, view(), [self] { self->forget(); });
            }
        }
        auto found = ids_.find(row);
        if (found == ids_.end())
            found = ids_.emplace(row, QAccessible::registerAccessibleInterface(new RowAccessible(
                                          view(), QPersistentModelIndex(model->index(row, 0)),
                                          const_cast<RowsAccessible*>(this))))
                        .first;
        return QAccessible::accessibleInterface(found->second);
    }

    mutable std::map<int, QAccessible::Id> ids_;
    mutable QAbstractItemModel* model_ = nullptr;
};

QAccessibleInterface* rowsFactory(const QString&, QObject* object) {
    auto* view = qobject_cast<QAbstractItemView*>(object);
    return rowDelegate(view) ? new RowsAccessible(view) : nullptr;
}

}  // namespace

ActivityIndexRowDelegate::ActivityIndexRowDelegate(QAbstractItemView& view, std::shared_ptr<const LinkOpener> opener,
                                                   std::shared_ptr<SiteIcons> sites, std::shared_ptr<SourceIcon> icons)
    : QStyledItemDelegate(&view), view_(view), opener_(std::move(opener)), sites_(std::move(sites)),
      icons_(std::move(icons)) {
    viewport_ = view_.viewport();
    view_.viewport()->setMouseTracking(true);
    view_.viewport()->setAttribute(Qt::WA_Hover);
    view_.viewport()->installEventFilter(this);
    view_.installEventFilter(this);
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(rowsFactory);
        return true;
    }();
    (void)factoryInstalled;
    if (sites_) {
        QPointer<QWidget> viewport(view_.viewport());
        observation_ = sites_->observe([viewport](const std::string&) {
            if (viewport) viewport->update();
        });
    }
}

ActivityIndexRowDelegate::~ActivityIndexRowDelegate() {
    if (sites_ && observation_) sites_->stopObserving(observation_);
}

void ActivityIndexRowDelegate::adoptAccessibility(QAbstractItemView& view) {
    QAccessibleInterface* made = QAccessible::queryAccessibleInterface(&view);
    if (!made || dynamic_cast<RowsAccessible*>(made) || !rowDelegate(&view)) return;
    QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

QString ActivityIndexRowDelegate::linkName(const ActivityIndexRowModel& row) {
    return QString::fromStdString(Localization::localized("打开链接") + " · " + row.title);
}

std::optional<ActivityIndexRowModel> ActivityIndexRowDelegate::rowOf(const QModelIndex& index) {
    const QVariant value = index.data(rowRole);
    if (!value.canConvert<ActivityIndexRowModel>()) return std::nullopt;
    return value.value<ActivityIndexRowModel>();
}

ActivityIndexRowDelegate::Layout ActivityIndexRowDelegate::layout(const ActivityIndexRowModel& row,
                                                                  const QRectF& rect) {
    const Fonts& font = fonts();
    Layout layout;
    const double left = rect.left() + padX;
    const double top = rect.top() + padY;
    const double right = rect.left() + rect.width() - padX;

    layout.icon = QRectF(left, top + 1, iconSide, iconSide);

    // The reopen control keeps one column for linked and unlinked rows, so the figures line up.
    const double controlLeft = right - controlSide;
    layout.control = row.link ? QRectF(controlLeft, top + 1, controlSide, controlSide)
                              : QRectF(controlLeft + (controlSide - blankSide) / 2, top + 1, blankSide, blankSide);

    const double figuresRight = controlLeft - spacing;
    const double totalWidth = textWidth(font.total, qt(row.total));
    const double lastWidth = textWidth(font.lastSeen, qt(row.lastSeen));
    const double figuresWidth = std::max(totalWidth, lastWidth);
    layout.total = QRectF(figuresRight - totalWidth, top, totalWidth, activityIndexRowLineHeight(font.total));
    layout.lastSeen = QRectF(figuresRight - lastWidth, layout.total.bottom() + lineSpacing, lastWidth,
                             activityIndexRowLineHeight(font.lastSeen));

    const double textLeft = layout.icon.right() + spacing;
    const double textWidthAvailable = std::max(0.0, figuresRight - figuresWidth - spacing - textLeft);
    layout.titleLines = static_cast<int>(titleLines(qt(row.title), textWidthAvailable).size());
    layout.title = QRectF(textLeft, top, textWidthAvailable, layout.titleLines * activityIndexRowLineHeight(font.title));

    const double sourceTop = layout.title.bottom() + lineSpacing;
    const double sourceHeight = std::max(activityIndexRowLineHeight(font.source), row.address ? activityIndexRowLineHeight(font.address) : 0.0);
    const double appWidth = std::min(textWidth(font.source, qt(row.app)), textWidthAvailable);
    layout.source = QRectF(textLeft, sourceTop, appWidth, sourceHeight);
    if (row.address) {
        const double dotWidth = textWidth(font.source, QStringLiteral("·"));
        const double addressLeft = layout.source.right() + sourceSpacing + dotWidth + sourceSpacing;
        layout.address = QRectF(addressLeft, sourceTop, std::max(0.0, textLeft + textWidthAvailable - addressLeft),
                                sourceHeight);
    }

    double tagTop = layout.source.bottom() + lineSpacing;
    double x = textLeft;
    double tagLine = 0;
    for (const ActivityIndexRowModel::Tag& tag : row.tags) {
        const QRectF box(x, tagTop, textWidth(font.tag, qt(tag.text)) + 2 * tagPadX, activityIndexRowLineHeight(font.tag) + 2 * tagPadY);
        layout.tags.push_back(box);
        x = box.right() + tagSpacing;
        tagLine = std::max(tagLine, box.height());
    }
    if (row.visit) {
        layout.visit = QRectF(x, tagTop, textWidth(font.visit, qt(*row.visit)), activityIndexRowLineHeight(font.visit));
        tagLine = std::max(tagLine, layout.visit.height());
    }
    // Centre the tag line's pieces on one another.
    for (QRectF& box : layout.tags) box.moveTop(tagTop + (tagLine - box.height()) / 2);
    if (row.visit) layout.visit.moveTop(tagTop + (tagLine - layout.visit.height()) / 2);

    const double textHeight = tagLine > 0 ? tagTop + tagLine - top : layout.source.bottom() - top;
    const double figuresHeight = layout.lastSeen.bottom() - top;
    const double content = std::max({textHeight, figuresHeight, iconSide + 1, layout.control.bottom() - top});
    layout.height = std::ceil(content + 2 * padY);
    return layout;
}

QSize ActivityIndexRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const std::optional<ActivityIndexRowModel> row = rowOf(index);
    if (!row) return QStyledItemDelegate::sizeHint(option, index);
    const double width = option.rect.width() > 0 ? option.rect.width() : view_.viewport()->width();
    return {static_cast<int>(width), static_cast<int>(layout(*row, QRectF(0, 0, width, 0)).height)};
}

void ActivityIndexRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const {
    const std::optional<ActivityIndexRowModel> row = rowOf(index);
    if (!row) return QStyledItemDelegate::paint(painter, option, index);
    const Fonts& font = fonts();
    const QPalette& palette = option.palette;
    const Layout at = layout(*row, QRectF(option.rect));

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::TextAntialiasing);
    if (hoveredRow_.isValid() && hoveredRow_ == index)
        painter->fillRect(option.rect, activityIndexRowInk(DiagnosisInk::track().withOpacity(0.4), palette));

    if (sites_ && row->site) sites_->load(*row->site);
    SourceIconView::paint(*painter, at.icon, {.appID = row->appID, .name = row->app, .site = row->site, .size = iconSide},
                          sites_.get(), icons_.get(), PanelStyle::isDark(palette),
                          painter->device() ? painter->device()->devicePixelRatioF() : 1.0);

    painter->setFont(font.title);
    painter->setPen(activityIndexRowInk(PanelInk::primary(), palette));
    const std::vector<QString> lines = titleLines(qt(row->title), at.title.width());
    const double titleHeight = activityIndexRowLineHeight(font.title);
    for (std::size_t line = 0; line < lines.size(); ++line)
        painter->drawText(QRectF(at.title.left(), at.title.top() + line * titleHeight, at.title.width(), titleHeight),
                          Qt::AlignLeft | Qt::AlignVCenter, lines[line]);

    const QColor muted = activityIndexRowInk(DiagnosisInk::muted(), palette);
    painter->setPen(muted);
    painter->setFont(font.source);
    painter->drawText(at.source, Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetricsF(font.source).elidedText(qt(row->app), Qt::ElideRight, at.source.width()));
    if (row->address) {
        painter->drawText(QRectF(at.source.right() + sourceSpacing, at.source.top(),
                                 textWidth(font.source, QStringLiteral("·")), at.source.height()),
                          Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("·"));
        painter->setFont(font.address);
        painter->drawText(at.address, Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetricsF(font.address).elidedText(qt(*row->address), Qt::ElideMiddle, at.address.width()));
    }

    painter->setFont(font.tag);
    for (std::size_t i = 0; i < row->tags.size(); ++i) {
        const ActivityIndexRowModel::Tag& tag = row->tags[i];
        const QColor color =
            activityIndexRowInk(tag.tone == ActivityIndexRowModel::Tag::Tone::slate ? DiagnosisInk::slate() : DiagnosisInk::muted(),
                palette);
        QColor outline = color;
        outline.setAlphaF(color.alphaF() * 0.5f);
        const QRectF box = at.tags[i];
        const QRectF line = box.adjusted(0.25, 0.25, -0.25, -0.25);
        painter->setPen(QPen(outline, 0.5));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(line, line.height() / 2, line.height() / 2);
        painter->setPen(color);
        painter->drawText(box, Qt::AlignCenter, qt(tag.text));
    }
    const QColor faint = activityIndexRowInk(DiagnosisInk::faint(), palette);
    if (row->visit) {
        painter->setPen(faint);
        painter->setFont(font.visit);
        painter->drawText(at.visit, Qt::AlignLeft | Qt::AlignVCenter, qt(*row->visit));
    }

    painter->setPen(palette.color(QPalette::Text));
    painter->setFont(font.total);
    painter->drawText(at.total, Qt::AlignRight | Qt::AlignVCenter, qt(row->total));
    painter->setPen(faint);
    painter->setFont(font.lastSeen);
    painter->drawText(at.lastSeen, Qt::AlignRight | Qt::AlignVCenter, qt(row->lastSeen));

    if (row->link) {
        const bool overLink = linkHovered_ && hoveredRow_.isValid() && hoveredRow_ == index;
        const bool focused = view_.hasFocus() && focusedLink_.isValid() && focusedLink_ == index;
        ActivityLinkGlyph::draw(*painter, at.control, linkColor(view_, overLink || focused));
        if (focused) {
            // The keyboard focus: a ring in the accent around the link's area.
            painter->setPen(QPen(PanelStyle::accent(palette), 2));
            painter->setBrush(Qt::NoBrush);
            const QRectF ring = at.control.adjusted(1, 1, -1, -1);
            painter->drawRoundedRect(ring, 5, 5);
        }
    }
    painter->restore();
}

void ActivityIndexRowDelegate::hover(const QModelIndex& index, bool overLink) {
    if (QPersistentModelIndex(index) == hoveredRow_ && overLink == linkHovered_) return;
    const QPersistentModelIndex previous = hoveredRow_;
    hoveredRow_ = QPersistentModelIndex(index);
    linkHovered_ = overLink && index.isValid();
    if (previous.isValid()) view_.update(previous);
    if (index.isValid()) view_.update(index);
}

void ActivityIndexRowDelegate::openLink(const QModelIndex& index) {
    const std::optional<ActivityIndexRowModel> row = rowOf(index);
    if (!row || !row->link) return;
    openLinkOrAlert(opener_.get(), *row->link, &view_, alert_);
}

void ActivityIndexRowDelegate::focusLink(const QModelIndex& index) {
    const QPersistentModelIndex previous = focusedLink_;
    focusedLink_ = QPersistentModelIndex(index);
    if (previous.isValid()) view_.update(previous);
    if (!index.isValid()) return;
    view_.scrollTo(index);
    view_.update(index);
    if (QAccessible::isActive() && view_.hasFocus()) {
        if (auto* rows = dynamic_cast<RowsAccessible*>(QAccessible::queryAccessibleInterface(&view_))) {
            if (QAccessibleInterface* link = rows->linkAt(index.row())) {
                QAccessibleEvent event(link, QAccessible::Focus);
                QAccessible::updateAccessibility(&event);
            }
        }
    }
}

bool ActivityIndexRowDelegate::moveLinkFocus(bool forward) {
    const QAbstractItemModel* model = view_.model();
    if (!model) return false;
    const int count = model->rowCount();
    int row = focusedLink_.isValid() ? focusedLink_.row() + (forward ? 1 : -1) : (forward ? 0 : count - 1);
    for (; row >= 0 && row < count; row += forward ? 1 : -1) {
        const QModelIndex index = model->index(row, 0);
        const std::optional<ActivityIndexRowModel> candidate = rowOf(index);
        if (candidate && candidate->link) {
            focusLink(index);
            return true;
        }
    }
    focusLink(QModelIndex());
    return false;
}

bool ActivityIndexRowDelegate::keyPress(QKeyEvent& event) {
    if (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    switch (event.key()) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab: {
            const bool forward = event.key() == Qt::Key_Tab && !(event.modifiers() & Qt::ShiftModifier);
            // Past the last link the focus goes on to the next control, as from any other.
            return moveLinkFocus(forward);
        }
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            if (!focusedLink_.isValid()) return false;
            if (!event.isAutoRepeat()) openLink(focusedLink_);
            return true;
        default: return false;
    }
}

bool ActivityIndexRowDelegate::eventFilter(QObject* watched, QEvent* event) {
    // While the list is being destroyed it is no longer an item view, and its viewport's last
    // events are of no interest.
    if (!qobject_cast<QAbstractItemView*>(parent())) return false;
    if (watched == &view_) {
        switch (event->type()) {
            case QEvent::FocusIn: {
                // Tab enters at the first link, Shift+Tab at the last; a click leaves none focused.
                const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
                if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason) focusedLink_ = QPersistentModelIndex();
                if (reason == Qt::TabFocusReason) moveLinkFocus(true);
                else if (reason == Qt::BacktabFocusReason) moveLinkFocus(false);
                break;
            }
            case QEvent::FocusOut:
                if (focusedLink_.isValid()) view_.update(focusedLink_);
                break;
            case QEvent::KeyPress: return keyPress(*static_cast<QKeyEvent*>(event));
            default: break;
        }
        return false;
    }
    if (watched != viewport_) return false;
    switch (event->type()) {
    case QEvent::MouseMove:
    case QEvent::HoverMove:
    case QEvent::HoverEnter: {
        const QPointF position = event->type() == QEvent::MouseMove ? static_cast<QMouseEvent*>(event)->position()
                                                                    : static_cast<QHoverEvent*>(event)->position();
        const QModelIndex index = view_.indexAt(position.toPoint());
        const std::optional<ActivityIndexRowModel> row = rowOf(index);
        const bool overLink =
            row && row->link && layout(*row, QRectF(view_.visualRect(index))).control.contains(position);
        hover(row ? index : QModelIndex(), overLink);
        break;
    }
    case QEvent::Leave:
    case QEvent::HoverLeave: hover(QModelIndex(), false); break;
    default: break;
    }
    return false;
}

bool ActivityIndexRowDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                           const QStyleOptionViewItem& option, const QModelIndex& index) {
    const std::optional<ActivityIndexRowModel> row = rowOf(index);
    if (!row || !row->link) return QStyledItemDelegate::editorEvent(event, model, option, index);
    const bool press = event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick;
    const bool release = event->type() == QEvent::MouseButtonRelease;
    if (!press && !release) return QStyledItemDelegate::editorEvent(event, model, option, index);
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton || !layout(*row, QRectF(option.rect)).control.contains(mouse->position()))
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    if (release) openLink(index);
    return true;
}

bool ActivityIndexRowDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                         const QStyleOptionViewItem& option, const QModelIndex& index) {
    const std::optional<ActivityIndexRowModel> row = rowOf(index);
    if (!row || event->type() != QEvent::ToolTip) return QStyledItemDelegate::helpEvent(event, view, option, index);
    const Layout at = layout(*row, QRectF(option.rect));
    const QPointF position = event->pos();
    QString tip;
    if (row->link && at.control.contains(position)) tip = linkToolTip(*row->link);
    else if (at.title.contains(position)) tip = qt(row->title);
    else if (row->address && at.address.contains(position)) tip = qt(*row->address);
    for (std::size_t i = 0; tip.isEmpty() && i < at.tags.size(); ++i)
        if (at.tags[i].contains(position) && row->tags[i].tooltip) tip = qt(*row->tags[i].tooltip);
    if (tip.isEmpty()) {
        QToolTip::hideText();
        event->ignore();
        return false;
    }
    QToolTip::showText(event->globalPos(), tip, view);
    return true;
}

}  // namespace MacHost
