#pragma once

// The review page of the settings window (ReviewPageModel over the activity log model): the header,
// the week strip and the chosen day's heading, then the chosen day's block and the week's roll-up, in
// a vertical scroll area. It follows every published change of the model and updates its sections
// in place: a section whose values did not change keeps its views, the figures roll to new values,
// and the attempt list keeps the rows of unchanged attempts. Coming on screen it tells the model it
// is visible, leaving the screen that it is hidden. Main thread only.

#include "MacHost/FocusReview/DiagnosisCard.hpp"
#include "MacHost/FocusReview/ReviewPageModel.hpp"

#include <QAbstractButton>
#include <QScrollArea>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QVBoxLayout;

namespace MacHost {

class ActivityDayHeading;
class ActivityLogModel;
class ActivityWeekStrip;
class AttemptFlow;
class AttemptRow;
class ReviewAttemptRows;
class AttemptTimeline;
class CardTitle;
class InstrumentCard;
class ReviewAttemptsCard;
class SettingsPageHeader;
class SettingsText;
class SiteIcons;
class SourceIcon;
class SourceTable;

class ReviewPage : public QScrollArea {
public:
    ReviewPage(std::shared_ptr<ActivityLogModel> log, std::shared_ptr<SiteIcons> sites,
               std::shared_ptr<SourceIcon> icons, QWidget* parent = nullptr);
    // Observing the process's website icons, SiteIcons::shared().
    ReviewPage(std::shared_ptr<ActivityLogModel> log, std::shared_ptr<SourceIcon> icons, QWidget* parent = nullptr);
    ~ReviewPage() override;

    const ReviewPageModel& model() const { return *model_; }

    // The views of the current content; null where the page shows none.
    SettingsPageHeader* header() const { return header_; }
    ActivityWeekStrip* weekStrip() const { return strip_; }
    ActivityDayHeading* dayHeading() const { return heading_; }
    QWidget* failureRow() const { return slots_[failure]; }
    QAbstractButton* retryButton() const { return retry_; }
    // The group of loading placeholders, and the placeholders in it.
    QWidget* placeholders() const { return slots_[loading]; }
    const std::vector<QWidget*>& placeholderBlocks() const { return blocks_; }
    InstrumentCard* summary() const { return summary_; }
    QWidget* flowCard() const { return slots_[flow]; }
    AttemptFlow* flowView() const { return flowView_; }
    CardTitle* flowTitle() const { return flowTitle_; }
    ReviewAttemptsCard* attempts() const { return attempts_; }
    SourceTable* daySources() const { return daySources_; }
    QWidget* weekCard() const { return slots_[week]; }
    CardTitle* weekTitle() const { return weekTitle_; }
    InstrumentCard* weekFigures() const { return weekFigures_; }
    // The median remark; null without one.
    SettingsText* weekRemark() const { return weekRemark_; }
    SourceTable* weekSources() const { return weekSources_; }
    // The widgets of the scrolled column under the header block, top to bottom.
    std::vector<QWidget*> sections() const;

    static constexpr double spacing = 10;
    static constexpr double sidePadding = 28;
    static constexpr double topPadding = 24;
    static constexpr double bottomPadding = 28;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    enum Slot { failure, loading, summarySlot, flow, attemptList, sources, week, weekSourceSlot, slotCount };

    void observe();
    void refresh();
    void apply(ReviewPageModel model);
    // Puts `widget` in `slot` (null: empties it), deleting the view it held.
    void place(Slot slot, QWidget* widget);
    void tell(bool visible);
    // The part of `widget` that the scroll area shows, in its coordinates.
    QRect shownPart(const QWidget& widget) const;
    void revealRows();

    QWidget* makeFailure(const ReviewPageModel& model);
    QWidget* makeLoading(const ReviewPageModel& model);
    QWidget* makeFlow(const ReviewPageModel& model);
    QWidget* makeWeek(const ReviewPageModel::Week& week);

    std::shared_ptr<ActivityLogModel> log_;
    std::shared_ptr<SiteIcons> sites_;
    std::shared_ptr<SourceIcon> icons_;
    std::vector<std::function<void()>> stops_;
    std::optional<ReviewPageModel> model_;
    std::optional<bool> told_;

    QWidget* column_;
    QVBoxLayout* stack_;
    SettingsPageHeader* header_;
    ActivityWeekStrip* strip_;
    ActivityDayHeading* heading_;
    std::array<QWidget*, slotCount> slots_{};
    QAbstractButton* retry_ = nullptr;
    std::vector<QWidget*> blocks_;
    InstrumentCard* summary_ = nullptr;
    AttemptFlow* flowView_ = nullptr;
    CardTitle* flowTitle_ = nullptr;
    ReviewAttemptsCard* attempts_ = nullptr;
    SourceTable* daySources_ = nullptr;
    CardTitle* weekTitle_ = nullptr;
    InstrumentCard* weekFigures_ = nullptr;
    SettingsText* weekRemark_ = nullptr;
    SourceTable* weekSources_ = nullptr;
};

// The rows of the attempt list: one 1-point rule in `cardLine` over one AttemptRow per attempt.
// The first rows are made at once, the others when `reveal` finds them near the
// visible area (the page calls it as it scrolls and resizes). `setRows` keeps the views of
// attempts whose values did not change.
class ReviewAttemptRows : public QWidget {
public:
    struct Entry {
        Diagnosis::Attempt attempt;
        std::optional<Domain::Activity::Task> task;
        std::optional<Domain::Activity::Task> departure;
        bool operator==(const Entry&) const = default;
    };

    // `visible` answers the visible part of this view in its own coordinates; an empty rectangle
    // when none is known.
    ReviewAttemptRows(std::function<QRect()> visible, std::shared_ptr<SiteIcons> sites,
                      std::shared_ptr<SourceIcon> icons, QWidget* parent = nullptr);

    void setRows(std::vector<Entry> entries, const Platform::Calendar& calendar);
    // Makes the views of the rows in the visible area and a screen around it.
    void reveal();

    std::size_t count() const { return rows_.size(); }
    // The view of the row at `index`; null while it has not been made.
    AttemptRow* view(std::size_t index) const { return rows_[index].view; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // A rule and a row.
    static double pitch();
    // How many rows are made before any is seen.
    static constexpr std::size_t eagerRows = 24;
    // How far above and below the visible area rows are made.
    static constexpr double revealMargin = 240;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Row {
        Entry entry;
        AttemptRow* view = nullptr;
    };

    void make(std::size_t index);
    void place(std::size_t index);

    std::function<QRect()> visible_;
    std::shared_ptr<SiteIcons> sites_;
    std::shared_ptr<SourceIcon> icons_;
    std::optional<Platform::Calendar> calendar_;
    std::vector<Row> rows_;
};

// The day's attempt list (ReviewAttempts): the title with its badge, the caption, then the
// timeline and one row per attempt, newest first, or the empty text. `setAttempts` updates it in
// place: rows of attempts whose values did not change are kept.
class ReviewAttemptsCard : public DiagnosisCard {
public:
    // `visible` is the rows' (ReviewAttemptRows).
    ReviewAttemptsCard(const ReviewAttempts& attempts, std::function<QRect(const QWidget&)> visible,
                       std::shared_ptr<SiteIcons> sites, std::shared_ptr<SourceIcon> icons,
                       QWidget* parent = nullptr);
    ~ReviewAttemptsCard() override;

    void setAttempts(const ReviewAttempts& attempts);

    const ReviewAttempts& attempts() const { return attempts_; }
    CardTitle* title() const { return title_; }
    // Null when the list is empty.
    AttemptTimeline* timeline() const { return timeline_; }
    // Null when the list is empty.
    ReviewAttemptRows* rowList() const { return rows_; }
    // The views of the rows made so far, top to bottom.
    std::vector<AttemptRow*> rows() const;
    // The empty text; null when the list has attempts.
    QWidget* emptyText() const { return empty_; }

    static constexpr double padding = 12;

private:
    void showTitle(const ReviewAttempts& attempts);

    ReviewAttempts attempts_;
    std::function<QRect(const QWidget&)> visible_;
    std::shared_ptr<SiteIcons> sites_;
    std::shared_ptr<SourceIcon> icons_;
    CardTitle* title_ = nullptr;
    QWidget* caption_ = nullptr;
    AttemptTimeline* timeline_ = nullptr;
    ReviewAttemptRows* rows_ = nullptr;
    QWidget* empty_ = nullptr;
};

}  // namespace MacHost
