#pragma once

// The body of the menu-bar popover (DiagnosisPanelModel): the header card with the deep-work count,
// the status, the attempt flow and the day's three figures; the notice; then either the attempt
// chart and the departure sources, or, without an analysis, the failure row or the loading bars; and
// the status footer. 420 points wide (418 inside a point of margin), on the `surface` background.
// It keeps no state of its own: setState rebuilds it from the feed's and the controller's values.
// Main thread only.

#include "MacHost/FocusReview/DiagnosisPanelModel.hpp"
#include "MacHost/FocusReview/StatusFooterModel.hpp"

#include <QAbstractButton>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QVBoxLayout;

namespace MacHost {

class AppController;
class AttemptChart;
class AttemptFlow;
class FocusAnalysisFeed;
class SiteIcons;
class SourceIcon;
class SourceTable;
class StatusFooter;

class DiagnosisPanel : public QWidget {
public:
    // The feed's and the controller's published values.
    struct State {
        // The feed's value; null while it holds none. Read while setState runs only.
        const Domain::FocusAnalysis::Result* value = nullptr;
        bool failed = false;
        bool stale = false;
        Platform::Calendar calendar;
        // The text of the controller's notice.
        std::optional<std::string> notice{};
        StatusFooterModel::Fields footer{};
    };

    // What the panel's buttons do; an empty one does nothing.
    struct Actions {
        std::function<void()> retry{};
        // The attempt chart's: the review of today in the settings window.
        std::function<void()> openReview{};
        std::function<void()> resolveNotice{};
        std::function<void()> showMenu{};
    };

    DiagnosisPanel(const State& state, Actions actions, std::shared_ptr<SiteIcons> sites,
                   std::shared_ptr<SourceIcon> icons, QWidget* parent = nullptr);
    // The popover's body over the application's controller and its feed (the controller's
    // focusAnalysis): it follows every published change of either, and its buttons act on them.
    DiagnosisPanel(std::shared_ptr<AppController> controller, std::shared_ptr<FocusAnalysisFeed> feed,
                   std::shared_ptr<SiteIcons> sites, std::shared_ptr<SourceIcon> icons, QWidget* parent = nullptr);
    ~DiagnosisPanel() override;

    // The state the feed and the controller publish now; its value points into the feed.
    static State stateOf(const AppController& controller, const FocusAnalysisFeed& feed);
    // The retry, review, notice and menu actions on the controller, which they hold weakly.
    static Actions actionsOf(const std::shared_ptr<AppController>& controller);

    // Takes the values now published. Rebuilds the content when what it shows changed; an equal
    // state only repaints.
    void setState(const State& state);

    const DiagnosisPanelModel& model() const { return *model_; }
    // How many times the content was built.
    int builds() const { return builds_; }

    // The views of the current content; null where the shape has none.
    QAbstractButton* headerRetry() const { return headerRetry_; }
    AttemptFlow* flow() const { return flow_; }
    QAbstractButton* notice() const { return notice_; }
    AttemptChart* chart() const { return chart_; }
    SourceTable* sources() const { return sources_; }
    QAbstractButton* placeholderRetry() const { return placeholderRetry_; }
    const std::vector<QWidget*>& loadingBars() const { return loadingBars_; }
    const std::vector<QWidget*>& figures() const { return figures_; }
    QWidget* titleRow() const { return titleRow_; }
    StatusFooter* footer() const { return footer_; }

    // The fixed width, and the height the content takes at that width.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    static constexpr double margin = 1;
    static constexpr double padding = 10;
    static constexpr double spacing = 6;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void build(const State& state);
    // Fixes the height at the size hint's.
    void fitHeight();
    void clear();
    QWidget* makeHeader(const DiagnosisPanelModel& model);
    QWidget* makeNotice(const std::string& text);
    QWidget* makePlaceholder(const DiagnosisPanelModel& model);

    // Follows the controller's and the feed's published values.
    void observe();
    void follow();

    Actions actions_;
    std::shared_ptr<AppController> controller_;
    std::shared_ptr<FocusAnalysisFeed> feed_;
    std::vector<std::function<void()>> stopObserving_;
    std::shared_ptr<SiteIcons> sites_;
    std::shared_ptr<SourceIcon> icons_;
    std::optional<DiagnosisPanelModel> model_;
    std::optional<StatusFooterModel::Fields> footerFields_;
    QVBoxLayout* stack_;
    std::vector<QWidget*> content_;
    StatusFooter* footer_ = nullptr;
    int builds_ = 0;

    QAbstractButton* headerRetry_ = nullptr;
    AttemptFlow* flow_ = nullptr;
    QAbstractButton* notice_ = nullptr;
    AttemptChart* chart_ = nullptr;
    SourceTable* sources_ = nullptr;
    QAbstractButton* placeholderRetry_ = nullptr;
    std::vector<QWidget*> loadingBars_;
    std::vector<QWidget*> figures_;
    QWidget* titleRow_ = nullptr;
};

}  // namespace MacHost
