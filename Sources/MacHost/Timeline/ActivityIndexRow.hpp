#pragma once

#include "MacHost/Timeline/ActivityIndexRowModel.hpp"
#include "MacHost/Timeline/LinkOpener.hpp"

#include <QMessageBox>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QRectF>
#include <QStyledItemDelegate>

#include <memory>
#include <optional>
#include <vector>

class QAbstractItemView;
class QKeyEvent;

// The rows of the activity page, painted by a delegate of the page's list so that only rows in
// view are drawn: the source icon, title, source line, tags, total and last-seen times, and the
// reopen link as a 20 × 20 hit area with the link button's glyph, colours, tooltip and action.
//
// Each link is a control of its own for the keyboard and for assistive technology: Tab and
// Shift+Tab move the keyboard focus from link to link through the list (and on to the next
// control after the last), Return, Enter or Space opens the focused one, and the list's
// accessibility tree holds one item per row with its link as a push button named "打开链接 · " and
// the title, whose press action opens it. The list's accessible interface comes from a factory the
// delegate installs; a list must have the delegate before it is put in a window (made without a
// parent, then added to a layout) for the interface to be its.
namespace MacHost {

class SiteIcons;
class SourceIcon;

class ActivityIndexRowDelegate : public QStyledItemDelegate {
public:
    // The role under which the list's model holds each row's ActivityIndexRowModel.
    static constexpr int rowRole = Qt::UserRole + 1;

    // Where the parts of one row lie within the row's rectangle.
    struct Layout {
        QRectF icon;
        QRectF title;
        QRectF source;   // the source text
        QRectF address;  // empty without an address
        std::vector<QRectF> tags;
        QRectF visit;     // empty without a visit text
        QRectF total;
        QRectF lastSeen;
        QRectF control;   // the link's 20 × 20 hit area, or the 16 × 16 blank in the same column
        int titleLines = 1;
        double height = 0;
    };

    ActivityIndexRowDelegate(QAbstractItemView& view, std::shared_ptr<const LinkOpener> opener,
                             std::shared_ptr<SiteIcons> sites, std::shared_ptr<SourceIcon> icons);
    ~ActivityIndexRowDelegate() override;

    static Layout layout(const ActivityIndexRowModel& row, const QRectF& rect);

    // Gives `view`, once this delegate paints it, the rows' accessible interface (each row's link a
    // push button), dropping one Qt made for the view before (a name or model set while a screen
    // reader listens makes one).
    static void adoptAccessibility(QAbstractItemView& view);

    // The row under the pointer, whose background is highlighted, and whether the pointer is over its link.
    QPersistentModelIndex hoveredRow() const { return hoveredRow_; }
    bool linkHovered() const { return linkHovered_; }
    // The row whose link has the keyboard focus while the list has it; invalid when none has.
    QPersistentModelIndex focusedLink() const { return focusedLink_; }
    // Moves the keyboard focus to the next (or previous) linked row after the focused one, or to
    // the first (last) linked row when none has it; false, with no link focused, past the end.
    bool moveLinkFocus(bool forward);
    // Opens the row's link as a press of its button does: on failure the alert names the URL.
    void openLink(const QModelIndex& index);

    static std::optional<ActivityIndexRowModel> rowOf(const QModelIndex& index);
    // The accessible name of a row's link: "打开链接 · " and the title.
    static QString linkName(const ActivityIndexRowModel& row);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    // Follows the pointer over the list's viewport (the hovered row and whether it is on the
    // link), and the keyboard on the list (focus, Tab, Return and Space).
    bool eventFilter(QObject* watched, QEvent* event) override;

    static constexpr double padX = 10;
    static constexpr double padY = 8;
    static constexpr double spacing = 10;
    static constexpr double iconSide = 20;
    static constexpr double controlSide = 20;
    static constexpr double blankSide = 16;

private:
    void hover(const QModelIndex& index, bool overLink);
    void focusLink(const QModelIndex& index);
    bool keyPress(QKeyEvent& event);

    QAbstractItemView& view_;
    QPointer<QWidget> viewport_;
    std::shared_ptr<const LinkOpener> opener_;
    std::shared_ptr<SiteIcons> sites_;
    std::shared_ptr<SourceIcon> icons_;
    std::uint64_t observation_ = 0;
    QPointer<QMessageBox> alert_;
    QPersistentModelIndex hoveredRow_;
    bool linkHovered_ = false;
    QPersistentModelIndex focusedLink_;
};

}  // namespace MacHost

Q_DECLARE_METATYPE(MacHost::ActivityIndexRowModel)
