#pragma once

#include "MacHost/Timeline/ActivityIndexModel.hpp"
#include "MacHost/Timeline/ActivityIndexPageModel.hpp"
#include "MacHost/Timeline/LinkOpener.hpp"
#include "Platform/Concurrency/Clock.hpp"
#include "Platform/Log/Signposter.hpp"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QAbstractButton;
class QComboBox;
class QListView;
class QStackedWidget;

// The settings window's activity page: the page header with the span picker over, while the model
// has no index, a progress indicator or the failure row, and once it has one the two columns: the
// search field over the group list, and the chosen group's summary card, empty notice and day
// sections of rows. Both columns are lists whose entries are drawn only while in view. The page
// recomputes its values from the model at every change the model publishes; it writes only the
// span, the search text and the selection, and tells the model when it is shown or hidden.
// Main thread only.
namespace MacHost {

class ActivityLogEmpty;
class ActivitySearchField;
class SettingsPageHeader;
class SiteIcons;
class SourceIcon;

class ActivityIndexPage : public QWidget {
public:
    // `clock` gives the wall-clock time of relative times and day titles; `opener` opens links.
    ActivityIndexPage(std::shared_ptr<ActivityIndexModel> model, std::shared_ptr<Platform::Clock> clock,
                      std::shared_ptr<const LinkOpener> opener, std::shared_ptr<SiteIcons> sites,
                      std::shared_ptr<SourceIcon> icons, QWidget* parent = nullptr);
    ~ActivityIndexPage() override;

    // The values shown now.
    const ActivityIndexPageModel& shown() const { return shown_; }

    SettingsPageHeader& header() const { return *header_; }
    QComboBox& spanPicker() const { return *picker_; }
    // Shown while there is no index and no failure.
    QWidget& progress() const { return *progress_; }
    // Shown while there is no index after a failure.
    QWidget& failure() const { return *failure_; }
    QAbstractButton& retryButton() const { return *retry_; }
    // Shown with an index.
    QWidget& content() const { return *content_; }
    ActivitySearchField& searchField() const { return *search_; }
    QListView& groupList() const { return *groups_; }
    QListView& entryList() const { return *entries_; }
    // The chosen group's summary card, its open button (none without links) and the empty notice
    // (none while the group has items); null while there is no index.
    QWidget* summaryCard() const { return card_; }
    QAbstractButton* openButton() const { return open_; }
    ActivityLogEmpty* notice() const { return notice_; }

    static constexpr int columnWidth = 196;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    class GroupList;
    class GroupDelegate;
    class EntryList;
    class EntryDelegate;

    void refresh();
    void rebuildEntries();
    QWidget* makeSummaryCard(const ActivityIndexPageModel::Header& header);
    // The first rows of the first index shown were painted.
    void entryPainted();

    std::shared_ptr<ActivityIndexModel> model_;
    std::shared_ptr<Platform::Clock> clock_;
    std::shared_ptr<const LinkOpener> opener_;
    std::shared_ptr<SiteIcons> sites_;
    std::shared_ptr<SourceIcon> icons_;
    ActivityIndexPageModel shown_;
    std::vector<std::function<void()>> stops_;

    SettingsPageHeader* header_;
    QComboBox* picker_;
    QStackedWidget* states_;
    QWidget* progress_;
    QWidget* failure_;
    QAbstractButton* retry_;
    QWidget* content_;
    ActivitySearchField* search_;
    QListView* groups_;
    GroupList* groupModel_;
    QListView* entries_;
    EntryList* entryModel_;
    QWidget* card_ = nullptr;
    QAbstractButton* open_ = nullptr;
    ActivityLogEmpty* notice_ = nullptr;

    // The first index shown, until its first rows are painted.
    std::optional<Platform::Log::SignpostInterval> entryDraw_;
    bool entryDrawn_ = false;
};

}  // namespace MacHost
