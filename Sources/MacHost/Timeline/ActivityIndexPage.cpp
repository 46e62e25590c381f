#include "MacHost/Timeline/ActivityIndexPage.hpp"

#include "Localization/Localized.hpp"
#include "MacHost/FocusReview/ActivityLogViews.hpp"
#include "MacHost/FocusReview/DiagnosisCard.hpp"
#include "MacHost/FocusReview/DiagnosisInk.hpp"
#include "MacHost/FocusReview/SourceIconView.hpp"
#include "MacHost/PageKit/SiteIcons.hpp"
#include "MacHost/Settings/SettingsRowKit.hpp"
#include "MacHost/Shell/PanelStyle.hpp"
#include "MacHost/Shell/PerformanceSignposts.hpp"
#include "MacHost/Shell/Symbol.hpp"
#include "MacHost/Timeline/ActivityIndexRow.hpp"

#include <QAbstractListModel>
#include <QComboBox>
#include <QEvent>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

namespace MacHost {
namespace {

using Page = ActivityIndexPageModel;
using Kind = ActivityIndex::Group::Kind;

QString activityIndexPageText(std::string_view key) { return qt(Localization::localized(key)); }

QColor ink(const AdaptiveColor& color, const QPalette& palette) { return color.resolve(PanelStyle::isDark(palette)); }

QFont activityIndexPageSystemFont(double size, QFont::Weight weight) { return panelType(size, weight).font; }


double lineHeight(const QFont& font) { return QFontMetricsF(font).height(); }

// The span picker's entries, in the order of the spans.
struct SpanEntry {
    ActivityIndexModel::Span span;
    std::string_view title;
};
constexpr SpanEntry spanEntries[] = {
    {ActivityIndexModel::Span::today, "今天"},
    {ActivityIndexModel::Span::week, "近 7 天"},
    {ActivityIndexModel::Span::month, "近 30 天"},
    {ActivityIndexModel::Span::quarter, "近 90 天"},
};

// A group's glyph: the stack for all activity, the folder for a project, the source's icon.
struct GroupGlyph {
    Kind kind = Kind::all;
    std::optional<std::string> appID{};
    std::optional<std::string> name{};
    std::optional<std::string> site{};
};

void drawGroupGlyph(QPainter& painter, const GroupGlyph& glyph, const QRectF& square, const QPalette& palette,
                    SiteIcons* sites, SourceIcon* icons) {
    if (glyph.kind == Kind::source) {
        if (sites && glyph.site) sites->load(*glyph.site);
        SourceIconView::paint(painter, square,
                              {.appID = glyph.appID, .name = glyph.name, .site = glyph.site, .size = square.width()},
                              sites, icons, PanelStyle::isDark(palette),
                              painter.device() ? painter.device()->devicePixelRatioF() : 1.0);
        return;
    }
    // The symbol at 0.75 of the square, centred in it.
    const double side = 0.75 * square.width();
    const QRectF symbol(square.center() - QPointF(side / 2, side / 2), QSizeF(side, side));
    const bool all = glyph.kind == Kind::all;
    Symbol::draw(painter, all ? "square.stack.3d.up" : "folder", symbol,
                 ink(all ? DiagnosisInk::muted() : DiagnosisInk::progress(), palette));
}

// The glyph of the summary card's group; a source's icon is a SourceIconView, which loads and
// follows the website icon.
class GlyphView : public QWidget {
public:
    GlyphView(GroupGlyph glyph, double side, QWidget* parent) : QWidget(parent), glyph_(std::move(glyph)) {
        const int whole = static_cast<int>(std::ceil(side));
        setFixedSize(whole, whole);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        drawGroupGlyph(painter, glyph_, QRectF(rect()), palette(), nullptr, nullptr);
    }
    void changeEvent(QEvent* event) override {
        if (event->type() == QEvent::PaletteChange) update();
        QWidget::changeEvent(event);
    }

private:
    GroupGlyph glyph_;
};

// A row's clip: a rectangle whose top corners are rounded at `top` and bottom corners at `bottom`.
QPainterPath rowShape(const QRectF& rect, double top, double bottom) {
    QPainterPath path;
    path.moveTo(rect.left() + top, rect.top());
    path.lineTo(rect.right() - top, rect.top());
    if (top > 0) path.arcTo(QRectF(rect.right() - 2 * top, rect.top(), 2 * top, 2 * top), 90, -90);
    path.lineTo(rect.right(), rect.bottom() - bottom);
    if (bottom > 0) path.arcTo(QRectF(rect.right() - 2 * bottom, rect.bottom() - 2 * bottom, 2 * bottom, 2 * bottom), 0, -90);
    path.lineTo(rect.left() + bottom, rect.bottom());
    if (bottom > 0) path.arcTo(QRectF(rect.left(), rect.bottom() - 2 * bottom, 2 * bottom, 2 * bottom), 270, -90);
    path.lineTo(rect.left(), rect.top() + top);
    if (top > 0) path.arcTo(QRectF(rect.left(), rect.top(), 2 * top, 2 * top), 180, -90);
    path.closeSubpath();
    return path;
}

}  // namespace

// The group list's entries: the all group, then each section's heading and groups, then the
// space below them.
class ActivityIndexPage::GroupList : public QAbstractListModel {
public:
    struct Entry {
        enum class Type { facet, heading, spacer };
        Type type = Type::facet;
        std::optional<Page::Facet> facet{};
        QString heading{};

        bool operator==(const Entry&) const = default;
    };

    // Entries of the same ids in the same order change in place; others replace the list.
    void set(std::vector<Entry> entries) {
        const bool same = entries.size() == entries_.size() &&
                          std::equal(entries.begin(), entries.end(), entries_.begin(),
                                     [](const Entry& a, const Entry& b) { return key(a) == key(b); });
        if (!same) {
            beginResetModel();
            entries_ = std::move(entries);
            endResetModel();
            return;
        }
        if (entries == entries_) return;
        entries_ = std::move(entries);
        Q_EMIT dataChanged(index(0), index(rowCount() - 1));
    }
    const Entry& entry(int row) const { return entries_.at(static_cast<std::size_t>(row)); }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : static_cast<int>(entries_.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= rowCount()) return {};
        const Entry& at = entry(index.row());
        switch (role) {
            case Qt::DisplayRole:
            case Qt::AccessibleTextRole:
                if (at.facet) return qt(at.facet->name);
                return at.heading;
            case Qt::AccessibleDescriptionRole:
                if (at.facet) return qt(at.facet->count);
                return {};
            default: return {};
        }
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        if (!index.isValid() || index.row() >= rowCount()) return Qt::NoItemFlags;
        if (entry(index.row()).facet) return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        return Qt::ItemIsEnabled;
    }

private:
    static std::string key(const Entry& entry) {
        if (entry.facet) return entry.facet->id;
        return (entry.type == Entry::Type::spacer ? "spacer:" : "heading:") + entry.heading.toStdString();
    }

    std::vector<Entry> entries_;
};

class ActivityIndexPage::GroupDelegate : public QStyledItemDelegate {
public:
    GroupDelegate(GroupList& list, ActivityIndexPage& page) : QStyledItemDelegate(&page), list_(list), page_(page) {}

    static constexpr double spacing = 2;
    static constexpr double padX = 8;
    static constexpr double padY = 6;
    static constexpr double iconSide = 18;

    static QFont nameFont(bool chosen) { return activityIndexPageSystemFont(12, chosen ? QFont::DemiBold : QFont::Medium); }
    static QFont countFont() { return panelMonospaced(10, QFont::Normal); }
    static QFont latestFont() { return activityIndexPageSystemFont(10, QFont::Normal); }
    static QFont headingFont() {
        QFont font = panelMonospaced(10, QFont::DemiBold);
        font.setCapitalization(QFont::AllUppercase);
        font.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
        return font;
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const int width = option.rect.width();
        const GroupList::Entry& entry = list_.entry(index.row());
        switch (entry.type) {
            case GroupList::Entry::Type::spacer: return {width, 16};
            case GroupList::Entry::Type::heading:
                return {width, static_cast<int>(std::ceil(10 + lineHeight(headingFont()) + 2 + spacing))};
            case GroupList::Entry::Type::facet: break;
        }
        const double text = lineHeight(nameFont(true)) + 1 + std::max(lineHeight(countFont()), lineHeight(latestFont()));
        return {width, static_cast<int>(std::ceil(std::max(text, iconSide) + 2 * padY + spacing))};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const GroupList::Entry& entry = list_.entry(index.row());
        const QPalette& palette = option.palette;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setRenderHint(QPainter::TextAntialiasing);
        const QRectF rect = QRectF(option.rect).adjusted(0, 0, 0, -spacing);
        if (entry.type == GroupList::Entry::Type::heading) {
            const QFont font = headingFont();
            painter->setFont(font);
            painter->setPen(ink(DiagnosisInk::faint(), palette));
            painter->drawText(QRectF(rect.left() + padX, rect.top() + 10, rect.width() - 2 * padX, lineHeight(font)),
                              Qt::AlignLeft | Qt::AlignVCenter, entry.heading);
        } else if (entry.facet) {
            paintFacet(*painter, *entry.facet, rect, palette);
        }
        painter->restore();
    }

    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override {
        // The whole rounded entry is the hit area of its group.
        if (event->type() == QEvent::MouseButtonRelease && index.isValid()) {
            const GroupList::Entry& entry = list_.entry(index.row());
            if (entry.facet) {
                const std::string id = entry.facet->id;
                page_.model_->selection = id;
                return true;
            }
        }
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    }

private:
    void paintFacet(QPainter& painter, const Page::Facet& facet, const QRectF& rect, const QPalette& palette) const {
        QPainterPath shape;
        shape.addRoundedRect(rect, 8, 8);
        if (facet.chosen) {
            painter.fillPath(shape, ink(DiagnosisInk::card(), palette));
            QPainterPath inner;
            inner.addRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), 7.5, 7.5);
            painter.setPen(QPen(ink(DiagnosisInk::progress().withOpacity(0.6), palette), 1));
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(inner);
        }
        const QRectF content = rect.adjusted(padX, padY, -padX, -padY);
        const QRectF icon(content.left(), content.center().y() - iconSide / 2, iconSide, iconSide);
        drawGroupGlyph(painter, {.kind = facet.kind, .appID = facet.appID, .name = facet.name, .site = facet.site},
                       icon, palette, page_.sites_.get(), page_.icons_.get());

        const double left = icon.right() + 8;
        const double width = std::max(0.0, content.right() - left);
        const QFont name = nameFont(facet.chosen);
        const QFont count = countFont();
        const QFont latest = latestFont();
        const double nameHeight = lineHeight(name);
        const double secondHeight = std::max(lineHeight(count), lineHeight(latest));
        const double top = content.center().y() - (nameHeight + 1 + secondHeight) / 2;
        painter.setFont(name);
        painter.setPen(ink(PanelInk::primary(), palette));
        painter.drawText(QRectF(left, top, width, nameHeight), Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetricsF(name).elidedText(qt(facet.name), Qt::ElideMiddle, width));

        const double second = top + nameHeight + 1;
        const QString countText = qt(facet.count);
        const double countWidth = QFontMetricsF(count).horizontalAdvance(countText);
        painter.setFont(count);
        painter.setPen(ink(DiagnosisInk::muted(), palette));
        painter.drawText(QRectF(left, second, countWidth, secondHeight), Qt::AlignLeft | Qt::AlignVCenter, countText);
        if (facet.latest) {
            const double latestLeft = left + countWidth + 4;
            const double latestWidth = std::max(0.0, left + width - latestLeft);
            painter.setFont(latest);
            painter.setPen(ink(DiagnosisInk::faint(), palette));
            painter.drawText(
                QRectF(latestLeft, second, latestWidth, secondHeight), Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetricsF(latest).elidedText(QStringLiteral("· ") + qt(*facet.latest), Qt::ElideRight, latestWidth));
        }
    }

    GroupList& list_;
    ActivityIndexPage& page_;
};

// The right column's entries: the summary card and the empty notice (views placed on their
// entries), the day headings, the rows and the space below them.
class ActivityIndexPage::EntryList : public QAbstractListModel {
public:
    struct Entry {
        enum class Type { card, notice, heading, row, spacer };
        Type type = Type::row;
        QString heading{};
        std::optional<Page::Row> row{};
    };

    void set(std::vector<Entry> entries, Platform::Calendar calendar) {
        beginResetModel();
        entries_ = std::move(entries);
        built_.assign(entries_.size(), std::nullopt);
        calendar_ = std::move(calendar);
        endResetModel();
    }
    const Entry& entry(int row) const { return entries_.at(static_cast<std::size_t>(row)); }
    bool hasRows() const {
        return std::any_of(entries_.begin(), entries_.end(), [](const Entry& e) { return e.type == Entry::Type::row; });
    }

    // The row's texts, made the first time the row is asked for.
    const ActivityIndexRowModel& rowModel(int row) const {
        std::optional<ActivityIndexRowModel>& built = built_.at(static_cast<std::size_t>(row));
        if (!built) {
            const Page::Row& at = *entry(row).row;
            built = ActivityIndexRowModel::make(at.row, at.mention, calendar_);
        }
        return *built;
    }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : static_cast<int>(entries_.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= rowCount()) return {};
        const Entry& at = entry(index.row());
        if (at.type == Entry::Type::row) {
            if (role == ActivityIndexRowDelegate::rowRole) return QVariant::fromValue(rowModel(index.row()));
            if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
                return qt(rowModel(index.row()).accessibleName);
            if (role == Qt::AccessibleDescriptionRole) return qt(rowModel(index.row()).accessibleValue());
            return {};
        }
        if (at.type == Entry::Type::heading && (role == Qt::DisplayRole || role == Qt::AccessibleTextRole))
            return at.heading;
        return {};
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
    }

private:
    std::vector<Entry> entries_;
    mutable std::vector<std::optional<ActivityIndexRowModel>> built_;
    Platform::Calendar calendar_{"UTC"};
};

class ActivityIndexPage::EntryDelegate : public ActivityIndexRowDelegate {
public:
    EntryDelegate(QListView& view, EntryList& list, ActivityIndexPage& page)
        : ActivityIndexRowDelegate(view, page.opener_, page.sites_, page.icons_), view_(view), list_(list),
          page_(page) {}

    static PanelType headingType() { return panelType(11, QFont::DemiBold, 17.6); }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const int width = option.rect.width() > 0 ? option.rect.width() : view_.viewport()->width();
        const EntryList::Entry& entry = list_.entry(index.row());
        switch (entry.type) {
            case EntryList::Entry::Type::card:
            case EntryList::Entry::Type::notice: {
                const QWidget* widget = view_.indexWidget(index);
                if (!widget) return {width, 0};
                const int height =
                    widget->hasHeightForWidth() ? widget->heightForWidth(width) : widget->sizeHint().height();
                return {width, height};
            }
            case EntryList::Entry::Type::heading:
                return {width, static_cast<int>(std::ceil(8 + headingType().lineHeight + 6))};
            case EntryList::Entry::Type::spacer: return {width, 24};
            case EntryList::Entry::Type::row: break;
        }
        return ActivityIndexRowDelegate::sizeHint(option, index);
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const EntryList::Entry& entry = list_.entry(index.row());
        const QPalette& palette = option.palette;
        if (entry.type == EntryList::Entry::Type::heading) {
            painter->save();
            painter->setPen(ink(DiagnosisInk::muted(), palette));
            drawPanelText(*painter, headingType(), entry.heading, option.rect.left(), option.rect.top() + 8,
                          option.rect.width());
            painter->restore();
            return;
        }
        if (entry.type != EntryList::Entry::Type::row) return;
        const Page::Row& row = *entry.row;
        const QRectF rect(option.rect);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QPainterPath shape = rowShape(rect, row.topRadius(), row.bottomRadius());
        painter->setClipPath(shape, Qt::IntersectClip);
        painter->fillPath(shape, ink(DiagnosisInk::card(), palette));
        ActivityIndexRowDelegate::paint(painter, option, index);
        if (row.rule())
            painter->fillRect(QRectF(rect.left() + Page::ruleInset, rect.top(), rect.width() - Page::ruleInset, 1),
                              ink(DiagnosisInk::cardLine(), palette));
        painter->restore();
        page_.entryPainted();
    }

    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const override {
        editor->setGeometry(option.rect);
    }

private:
    QListView& view_;
    EntryList& list_;
    ActivityIndexPage& page_;
};

namespace {

QListView* makeList(QWidget* parent, Qt::ScrollBarPolicy vertical) {
    auto* list = new QListView(parent);
    list->setFrameShape(QFrame::NoFrame);
    list->setVerticalScrollBarPolicy(vertical);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setUniformItemSizes(false);
    list->setResizeMode(QListView::Adjust);
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Sizes are asked for in batches between events, so a long list does not hold up a keystroke.
    list->setLayoutMode(QListView::Batched);
    list->setBatchSize(64);
    list->viewport()->setAutoFillBackground(false);
    list->setAutoFillBackground(false);
    return list;
}

// The summary card's first line: the group's icon, its name over the summary, and the open button.
// The button sits at the trailing edge while the name and the summary each keep one whole line
// beside it, and under the texts otherwise, so that no language's name or button is cut and the
// summary does not break a phrase for the button's sake.
class SummaryLine : public QWidget {
public:
    SummaryLine(QWidget* icon, PanelTextLine* name, SettingsText* summary, QWidget* open)
        : icon_(icon), name_(name), summary_(summary), open_(open) {
        for (QWidget* part : {icon_, static_cast<QWidget*>(name_), static_cast<QWidget*>(summary_), open_})
            if (part) part->setParent(this);
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return place(width, false); }
    QSize sizeHint() const override {
        const int textWidth = std::max(name_->sizeHint().width(), summary_ ? summary_->sizeHint().width() : 0);
        const int width = iconSide + gap + textWidth + (open_ ? buttonGap + open_->sizeHint().width() : 0);
        return {width, heightForWidth(width)};
    }

protected:
    void resizeEvent(QResizeEvent*) override { place(width(), true); }

private:
    static constexpr int iconSide = 28;
    static constexpr int gap = 10;
    static constexpr int buttonGap = 6;
    static constexpr int textSpacing = 2;
    static constexpr int buttonSpacing = 8;

    // Lays the parts out at `width` when `apply`, and gives the height they take.
    int place(int width, bool apply) const {
        const int textLeft = iconSide + gap;
        const QSize button = open_ ? open_->sizeHint() : QSize();
        const int besideWidth = width - textLeft - (open_ ? buttonGap + button.width() : 0);
        const bool beside = !open_ || (name_->sizeHint().width() <= besideWidth &&
                                       (!summary_ || summary_->sizeHint().width() <= besideWidth));
        const int textWidth = std::max(0, beside ? besideWidth : width - textLeft);
        const int nameHeight = name_->sizeHint().height();
        const int summaryHeight = summary_ ? summary_->heightForWidth(textWidth) : 0;
        const int textsHeight = nameHeight + (summary_ ? textSpacing + summaryHeight : 0);
        const int rowHeight = std::max({iconSide, textsHeight, beside ? button.height() : 0});
        const int height = beside || !open_ ? rowHeight : rowHeight + buttonSpacing + button.height();
        if (apply) {
            icon_->setGeometry(0, (rowHeight - iconSide) / 2, iconSide, iconSide);
            const int textsTop = (rowHeight - textsHeight) / 2;
            name_->setGeometry(textLeft, textsTop, textWidth, nameHeight);
            if (summary_) summary_->setGeometry(textLeft, textsTop + nameHeight + textSpacing, textWidth, summaryHeight);
            if (open_) {
                if (beside)
                    open_->setGeometry(width - button.width(), (rowHeight - button.height()) / 2, button.width(),
                                       button.height());
                else
                    open_->setGeometry(textLeft, rowHeight + buttonSpacing, button.width(), button.height());
            }
        }
        return height;
    }

    QWidget* icon_;
    PanelTextLine* name_;
    SettingsText* summary_;
    QWidget* open_;
};

}  // namespace

ActivityIndexPage::ActivityIndexPage(std::shared_ptr<ActivityIndexModel> model, std::shared_ptr<Platform::Clock> clock,
                                     std::shared_ptr<const LinkOpener> opener, std::shared_ptr<SiteIcons> sites,
                                     std::shared_ptr<SourceIcon> icons, QWidget* parent)
    : QWidget(parent), model_(std::move(model)), clock_(std::move(clock)), opener_(std::move(opener)),
      sites_(std::move(sites)), icons_(std::move(icons)) {
    setObjectName(QStringLiteral("tolvi.activity"));
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);

    // The header row.
    auto* head = new QHBoxLayout;
    head->setContentsMargins(28, 24, 28, 0);
    head->setSpacing(8);
    header_ = new SettingsPageHeader(activityIndexPageText("活动"), activityIndexPageText("按来源或项目找回做过的事，点开即可回到原处"), this);
    head->addWidget(header_, 1, Qt::AlignTop);
    head->addSpacing(8);
    picker_ = new QComboBox(this);
    for (const SpanEntry& entry : spanEntries) picker_->addItem(activityIndexPageText(entry.title), static_cast<int>(entry.span));
    picker_->setAccessibleName(activityIndexPageText("时间范围"));
    picker_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    picker_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    QObject::connect(picker_, &QComboBox::activated, this, [this](int at) {
        if (at >= 0 && at < static_cast<int>(std::size(spanEntries))) model_->setSpan(spanEntries[at].span);
    });
    head->addWidget(picker_, 0, Qt::AlignTop);
    page->addLayout(head);

    states_ = new QStackedWidget(this);
    page->addWidget(states_, 1);

    // Loading: a small indicator in the middle of the rest of the page.
    progress_ = new QWidget(states_);
    {
        auto* centre = new QVBoxLayout(progress_);
        auto* bar = new QProgressBar(progress_);
        bar->setRange(0, 0);
        bar->setTextVisible(false);
        bar->setFixedSize(64, 6);
        centre->addWidget(bar, 0, Qt::AlignCenter);
    }
    states_->addWidget(progress_);

    // Failed without an index: the row at the top under the header.
    failure_ = new QWidget(states_);
    {
        auto* column = new QVBoxLayout(failure_);
        column->setContentsMargins(28, 0, 28, 0);
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        row->addWidget(new PanelTextLine(activityIndexPageText("更新失败"), panelType(12, QFont::Normal, 19.2), DiagnosisInk::coral(),
                                         failure_),
                       0, Qt::AlignVCenter);
        auto* retry = new PanelActionButton(activityIndexPageText("重试"), false, failure_);
        QObject::connect(retry, &QAbstractButton::clicked, this, [this] { model_->reload(); });
        retry_ = retry;
        row->addWidget(retry, 0, Qt::AlignVCenter);
        row->addStretch(1);
        column->addLayout(row);
        column->addStretch(1);
    }
    states_->addWidget(failure_);

    // The two columns.
    content_ = new QWidget(states_);
    {
        auto* columns = new QHBoxLayout(content_);
        columns->setContentsMargins(28, 4, 28, 0);
        columns->setSpacing(12);
        auto* left = new QWidget(content_);
        left->setFixedWidth(columnWidth);
        auto* leftStack = new QVBoxLayout(left);
        leftStack->setContentsMargins(0, 0, 0, 0);
        leftStack->setSpacing(8);
        search_ = new ActivitySearchField(
            qt(*model_->query), [this](const QString& typed) { model_->query = typed.toStdString(); },
            activityIndexPageText("搜索活动"), activityIndexPageText("搜索标题、来源或网址"), left);
        leftStack->addWidget(search_);
        groups_ = makeList(left, Qt::ScrollBarAlwaysOff);
        groupModel_ = new GroupList;
        groupModel_->setParent(groups_);
        groups_->setModel(groupModel_);
        groups_->setItemDelegate(new GroupDelegate(*groupModel_, *this));
        // From the keyboard, Return chooses the group under the cursor.
        QObject::connect(groups_, &QAbstractItemView::activated, this, [this](const QModelIndex& index) {
            if (!index.isValid() || index.row() >= groupModel_->rowCount()) return;
            if (const auto& facet = groupModel_->entry(index.row()).facet) model_->selection = facet->id;
        });
        leftStack->addWidget(groups_, 1);
        columns->addWidget(left, 0);

        // Given its delegate before it joins the page, and so its accessible interface is the
        // rows' one (each row's link a button).
        entries_ = makeList(nullptr, Qt::ScrollBarAsNeeded);
        entryModel_ = new EntryList;
        entryModel_->setParent(entries_);
        entries_->setItemDelegate(new EntryDelegate(*entries_, *entryModel_, *this));
        ActivityIndexRowDelegate::adoptAccessibility(*entries_);
        entries_->setModel(entryModel_);
        entries_->setSelectionMode(QAbstractItemView::NoSelection);
        // The rows' links take the keyboard focus one after another (Tab), not the list's items.
        entries_->setFocusPolicy(Qt::StrongFocus);
        entries_->setAccessibleName(activityIndexPageText("活动"));
        columns->addWidget(entries_, 1);
    }
    states_->addWidget(content_);

    // Ctrl+F moves the keyboard focus to the search field.
    auto* find = new QShortcut(QKeySequence::Find, this);
    find->setContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(find, &QShortcut::activated, this, [this] {
        if (states_->currentWidget() == content_) search_->field()->setFocus(Qt::ShortcutFocusReason);
    });

    const auto watch = [this](auto& published, auto&& changed) {
        const std::uint64_t token = published.observe(std::forward<decltype(changed)>(changed));
        stops_.push_back([&published, token] { published.stopObserving(token); });
    };
    watch(model_->index, [this](const auto&) { refresh(); });
    watch(model_->failed, [this](const bool&) { refresh(); });
    watch(model_->selection, [this](const auto&) { refresh(); });
    watch(model_->query, [this](const std::string& query) {
        if (search_->field()->text().toStdString() != query) search_->setText(qt(query));
        refresh();
    });
    watch(model_->span, [this](const ActivityIndexModel::Span& span) {
        for (int at = 0; at < static_cast<int>(std::size(spanEntries)); ++at)
            if (spanEntries[at].span == span) picker_->setCurrentIndex(at);
    });
    for (int at = 0; at < static_cast<int>(std::size(spanEntries)); ++at)
        if (spanEntries[at].span == *model_->span) picker_->setCurrentIndex(at);
    refresh();
}

ActivityIndexPage::~ActivityIndexPage() {
    for (const auto& stop : stops_) stop();
    if (entryDraw_) Performance::end(Performance::activityEntryDraw, *entryDraw_);
}

void ActivityIndexPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    model_->setVisible(true);
}

void ActivityIndexPage::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    model_->setVisible(false);
}

void ActivityIndexPage::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange) update();
    QWidget::changeEvent(event);
}

void ActivityIndexPage::refresh() {
    shown_ = ActivityIndexPageModel::of(*model_, clock_->now());
    switch (shown_.state) {
        case ActivityIndexPageModel::State::loading: states_->setCurrentWidget(progress_); break;
        case ActivityIndexPageModel::State::failed: states_->setCurrentWidget(failure_); break;
        case ActivityIndexPageModel::State::ready: states_->setCurrentWidget(content_); break;
    }
    if (shown_.state != ActivityIndexPageModel::State::ready) return;
    if (!entryDrawn_ && !entryDraw_) entryDraw_ = Performance::begin(Performance::activityEntryDraw);

    std::vector<GroupList::Entry> groups;
    if (shown_.all) groups.push_back({.type = GroupList::Entry::Type::facet, .facet = shown_.all});
    if (!shown_.projects.empty()) {
        groups.push_back({.type = GroupList::Entry::Type::heading, .heading = activityIndexPageText("项目")});
        for (const Page::Facet& facet : shown_.projects)
            groups.push_back({.type = GroupList::Entry::Type::facet, .facet = facet});
    }
    if (!shown_.sources.empty()) {
        groups.push_back({.type = GroupList::Entry::Type::heading, .heading = activityIndexPageText("来源")});
        for (const Page::Facet& facet : shown_.sources)
            groups.push_back({.type = GroupList::Entry::Type::facet, .facet = facet});
    }
    groups.push_back({.type = GroupList::Entry::Type::spacer});
    groupModel_->set(std::move(groups));
    for (int row = 0; row < groupModel_->rowCount(); ++row) {
        const GroupList::Entry& entry = groupModel_->entry(row);
        if (entry.facet && entry.facet->chosen)
            groups_->selectionModel()->setCurrentIndex(groupModel_->index(row), QItemSelectionModel::ClearAndSelect);
    }
    rebuildEntries();
}

void ActivityIndexPage::rebuildEntries() {
    std::vector<EntryList::Entry> entries;
    entries.push_back({.type = EntryList::Entry::Type::card});
    if (shown_.notice) entries.push_back({.type = EntryList::Entry::Type::notice});
    for (const Page::Day& day : shown_.days) {
        entries.push_back({.type = EntryList::Entry::Type::heading, .heading = qt(day.title)});
        for (const Page::Row& row : day.rows) entries.push_back({.type = EntryList::Entry::Type::row, .row = row});
    }
    entries.push_back({.type = EntryList::Entry::Type::spacer});
    // The reset releases the views placed on the previous entries.
    card_ = nullptr;
    open_ = nullptr;
    notice_ = nullptr;
    entryModel_->set(std::move(entries), model_->calendar());

    card_ = makeSummaryCard(*shown_.header);
    entries_->setIndexWidget(entryModel_->index(0), card_);
    if (shown_.notice) {
        notice_ = new ActivityLogEmpty(shown_.notice->symbol, qt(shown_.notice->title));
        entries_->setIndexWidget(entryModel_->index(1), notice_);
    }
    // Nothing to paint: the first entries are on screen with the page.
    if (!entryModel_->hasRows()) entryPainted();
}

QWidget* ActivityIndexPage::makeSummaryCard(const ActivityIndexPageModel::Header& header) {
    auto* holder = new QWidget;
    auto* padding = new QVBoxLayout(holder);
    padding->setContentsMargins(0, 0, 0, 10);
    padding->setSpacing(0);
    auto* card = new DiagnosisCard(12, 6, holder);
    card->setObjectName(QStringLiteral("tolvi.activity.summary"));
    // The stack fills the card, so the first line gets the height its parts take at the card's
    // width (a stack held to its size hint would cut a button or a summary line moved below).
    card->stack()->setAlignment(Qt::Alignment());
    padding->addWidget(card);

    QWidget* icon = nullptr;
    if (header.kind == Kind::source) {
        icon = new SourceIconView({.appID = header.appID, .name = header.name, .site = header.site, .size = 28}, sites_,
                                  icons_);
    } else {
        icon = new GlyphView({.kind = header.kind}, 28, nullptr);
    }
    auto* name = new PanelTextLine(qt(header.name), panelType(15, QFont::DemiBold, 24), PanelInk::primary());
    SettingsText* summary =
        header.summary ? new SettingsText(qt(*header.summary), panelType(11, QFont::Normal), DiagnosisInk::muted())
                       : nullptr;
    PanelActionButton* open = nullptr;
    if (header.open) {
        open = new PanelActionButton(qt(*header.open), false);
        open->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        QObject::connect(open, &QAbstractButton::clicked, this, [this, header] {
            if (opener_) ActivityIndexPageModel::open(header, *opener_);
        });
        open_ = open;
    }
    auto* line = new SummaryLine(icon, name, summary, open);
    line->setParent(card);
    card->add(line);
    if (header.mentions)
        card->add(new PanelTextLine(qt(*header.mentions), panelType(10, QFont::Normal, 13), DiagnosisInk::faint(), card));
    return holder;
}

void ActivityIndexPage::entryPainted() {
    if (!entryDraw_) return;
    Performance::end(Performance::activityEntryDraw, *entryDraw_);
    entryDraw_.reset();
    entryDrawn_ = true;
}

}  // namespace MacHost
