#pragma once

// The shell around the application controller: the status item's clicks, the popover's opening and
// closing with the panel events recorded on the way, the focus handed back to the application that
// was in front before the popover, the status menu and the window commands, the status item's
// tooltip, and the quit that waits a bounded time for the controller's shutdown.
//
// Lives on the GUI thread and is used there only.

#include "MacHost/Composition/AppController.hpp"
#include "MacHost/Composition/AuxiliaryPanels.hpp"
#include "MacHost/Shell/PanelLog.hpp"
#include "MacHost/Shell/PopoverWindow.hpp"
#include "MacHost/Shell/ShellMenus.hpp"
#include "MacHost/Shell/StatusItem.hpp"
#include "MacHost/Shell/Termination.hpp"
#include "Platform/Concurrency/Clock.hpp"
#include "Platform/Log/Signposter.hpp"
#include "Platform/Workspace/Workspace.hpp"

#include <QMenu>
#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace MacHost {

class SiteIcons;
class SourceIcon;

class AppDelegate final : public QObject {
public:
    static constexpr double terminationTimeout = 2.0;

    struct Services {
        // The main executor: the bounded quit runs there.
        Platform::Executor main{};
        // Its uptime dates the popover's opening.
        std::shared_ptr<Platform::Clock> clock{};
        // Which application is in front.
        std::shared_ptr<Platform::Workspace> workspace{};
        // Brings an application back to the front. Nothing on this desktop: the window manager hands
        // the focus back when the popup closes.
        std::function<void(const Platform::RunningApplication&)> activateApplication{};
        // This process's id; getpid() when absent.
        std::optional<std::int32_t> processID{};
        // The panel event log; PanelLog::shared() when null.
        PanelLog* panelLog = nullptr;
        // The signposter of the popover's opening; Performance::signposter() when null.
        Platform::Log::Signposter* signposter = nullptr;
        // Whether this application is the active one; Qt's application state when empty.
        std::function<bool()> applicationActive{};
        // The window that has the keyboard focus; QApplication::activeWindow() when empty.
        std::function<QWidget*()> keyWindow{};
        // The settings window's host; its window gets the window commands too.
        std::shared_ptr<AuxiliaryPanels> auxiliary{};
        // The popover's content, made once with the delegate; the focus panel (MainPanel) on the
        // controller with `sites` and `icons` when empty.
        std::function<QWidget*()> makeContent{};
        std::shared_ptr<SiteIcons> sites{};
        std::shared_ptr<SourceIcon> icons{};
        // Ends the event loop once the quit is answered; QCoreApplication::quit when empty.
        std::function<void()> terminate{};
        // Ends the process at once, status 0, when the controller's shutdown outlived the bound:
        // the store's and the runtime's threads may still be working, so no destructor may run.
        // Flushes the standard streams and calls _exit(0) when empty.
        std::function<void()> exitNow{};
    };

    // What the launch makes, in its order.
    struct Launch {
        // The running program's information: the version and build that "app.launch" records.
        Platform::BundleInfo bundle{};
        // The composition root.
        std::function<std::shared_ptr<AppController>()> makeController{};
        // The item in the desktop's status area.
        std::function<std::unique_ptr<StatusItem>()> makeStatusItem{};
        // The mascot inside the item's button; none: the item shows no mascot.
        std::function<std::unique_ptr<StatusView>(StatusItem&)> makeStatusView{};
        // The settings window's host for the controller; none: no settings window.
        std::function<std::shared_ptr<AuxiliaryPanels>(const std::shared_ptr<AppController>&)> makeAuxiliary{};
        // Whether a tray host shows the item. Without one the recording goes on, the settings
        // window opens at launch and a later launch opens the popover at the pointer.
        std::function<bool()> trayAvailable{};
        // Brings the widget host up to date after an update, with the running build number
        // (distribution builds only).
        std::function<void(std::int64_t build)> refreshWidgetRegistration{};
    };

    // The seconds between two refreshes of the status item by the clock.
    static constexpr double clockInterval = 1.0;

    // The application's launch: records "app.launch", makes the controller, the status item with
    // its mascot and the settings window's host, then the delegate over them; installs the
    // controller's callbacks, follows its changes and the one-second clock, installs the dismissal
    // handlers and the window commands, shows the settings while the permission is missing (or
    // no tray host shows the item), starts the updates of a distribution build and marks
    // "LaunchReady". `services.auxiliary` is replaced by the one made here.
    static std::unique_ptr<AppDelegate> launch(Launch launch, Services services);

    // `item` must outlive the delegate.
    AppDelegate(std::shared_ptr<AppController> controller, StatusItem& item, Services services);
    ~AppDelegate() override;

    // The last clean-up before the process ends: records "app.terminate", shuts the settings
    // window's host, stops the clock, the mascot and the dismissal handlers.
    void applicationWillTerminate();

    // A click on the status item.
    void statusItemClicked(StatusItem::Activation activation);
    // The application was asked to open again while it runs.
    void reopen();
    // Opens the popover when the permission is granted, else the settings.
    void show();
    // Closes the popover when it is shown, recording why, and hands the focus back when asked and
    // this application is still in front.
    void dismiss(std::string_view reason, bool restoringPreviousApplication);
    // Ctrl+W: the popover when shown, else the focused window when it can be closed.
    void closeFrontSurface();
    // Watches the application's deactivation and the Escape key.
    void installDismissalHandlers();
    // The application stopped being the active one.
    void applicationDeactivated();
    // Records `event` with the popover's state added.
    void logPanel(std::string_view event, std::map<std::string, std::string> fields = {});

    // Closes the popover and shows the settings window, on the privacy page while the permission is
    // missing.
    void showSettings();
    // Closes the popover and pops the status menu up at the item.
    void showStatusMenu();
    // The window commands on the popover and the settings window, in the current language.
    void installMenu();
    // Writes the tooltip, the item's length and the mascot's place, each only when it changed.
    void refreshIcon();
    void checkForUpdates();
    void restartToUpdate();
    void quitFromMenu();
    // The bounded quit: waits for the controller's shutdown, at most terminationTimeout seconds,
    // then terminates; a second request while one is pending starts nothing. When the bound ends
    // the wait, the process ends at once (Services::exitNow).
    void requestQuit();

    const std::shared_ptr<AppController>& controller() const { return controller_; }
    StatusItem& item() { return item_; }
    StatusView* statusView() const { return statusView_.get(); }
    const std::shared_ptr<AuxiliaryPanels>& auxiliary() const { return services_.auxiliary; }
    bool clockRunning() const { return static_cast<bool>(clockAlive_); }

    PopoverWindow& popover() { return *popover_; }
    QMenu& statusMenu();
    std::optional<double> panelOpenedAt() const { return panelOpenedAt_; }
    const std::optional<Platform::RunningApplication>& priorApplication() const { return priorApplication_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    AppDelegate(std::shared_ptr<AppController> controller, std::unique_ptr<StatusItem> item, Services services);

    void run(MenuCommand command);
    void installCallbacks();
    void followController();
    void stopFollowingController();
    void scheduleRefresh();
    void startClock();
    void armClock(std::shared_ptr<bool> alive);
    void stopClock();
    void popoverWillClose();
    void popoverDidClose();
    void popoverDidShow();
    bool escapeBelongsToPopover() const;

    std::shared_ptr<AppController> controller_;
    // The item when the delegate made it at launch.
    std::unique_ptr<StatusItem> ownedItem_;
    StatusItem& item_;
    std::unique_ptr<StatusView> statusView_;
    Services services_;
    std::unique_ptr<PopoverWindow> popover_;
    std::unique_ptr<QMenu> statusMenu_;
    std::shared_ptr<Termination> termination_;
    std::optional<double> panelOpenedAt_;
    std::optional<Platform::RunningApplication> priorApplication_;
    std::optional<Platform::Log::SignpostInterval> panelOpening_;
    QMetaObject::Connection deactivation_;
    bool eventFilterInstalled_ = false;
    // Stops the controller observations made at launch.
    std::vector<std::function<void()>> stopObserving_;
    // Whether a refresh for a controller change is queued.
    std::shared_ptr<bool> refreshQueued_;
    // The running clock's flag; cleared to stop it.
    std::shared_ptr<bool> clockAlive_;
    // Whether this object still exists, for work queued on the main executor.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    bool terminated_ = false;
};

}  // namespace MacHost
