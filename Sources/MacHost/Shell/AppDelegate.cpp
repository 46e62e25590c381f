#include "MacHost/Shell/AppDelegate.hpp"

#include "MacHost/Settings/GeneralSettings.hpp"
#include "MacHost/Shell/MainPanel.hpp"
#include "MacHost/Shell/MenuBarPresentation.hpp"
#include "MacHost/Shell/PerformanceSignposts.hpp"
#include "Platform/Foundation/NumberText.hpp"

#include <asio/post.hpp>

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QWindow>

#include <unistd.h>

#include <cstdio>
#include <utility>

namespace MacHost {

namespace {

const char* flag(bool value) { return value ? "true" : "false"; }

// The text under `key` of the program's information, "unknown" when it is missing or not a text.
std::string infoText(const Platform::BundleInfo& bundle, std::string_view key) {
    return bundle.text(key).value_or("unknown");
}

const Platform::Log::Logger& shellLog() {
    static const Platform::Log::Logger logger("Shell");
    return logger;
}

}  // namespace

std::unique_ptr<AppDelegate> AppDelegate::launch(Launch launch, Services services) {
    if (!services.panelLog) services.panelLog = &PanelLog::shared();
    if (!services.signposter) services.signposter = &Performance::signposter();
    // Recorded directly: there is no popover yet.
    services.panelLog->record("app.launch", {{"version", infoText(launch.bundle, "CFBundleShortVersionString")},
                                             {"build", infoText(launch.bundle, "CFBundleVersion")}});
    // No step makes this an accessory application: a Qt application without a window has no
    // taskbar entry.
    auto controller = launch.makeController();
    auto item = launch.makeStatusItem();
    auto view = launch.makeStatusView ? launch.makeStatusView(*item) : nullptr;
    services.auxiliary = launch.makeAuxiliary ? launch.makeAuxiliary(controller) : nullptr;

    std::unique_ptr<AppDelegate> delegate(new AppDelegate(controller, std::move(item), std::move(services)));
    AppDelegate& d = *delegate;
    d.statusView_ = std::move(view);
    d.installCallbacks();
    d.followController();
    d.refreshIcon();
    d.startClock();
    d.installDismissalHandlers();
    d.installMenu();

    const bool trayShown = !launch.trayAvailable || launch.trayAvailable();
    if (!trayShown) {
        shellLog().notice(
            "No tray host shows the status item: recording goes on; the settings window opens now and a later "
            "launch opens the panel at the pointer.");
    }
    if (!controller->accessibilityGranted.get() || !trayShown) d.showSettings();

    AppUpdater& updater = controller->updater();
    if (updater.distributionBuild()) {
        if (launch.refreshWidgetRegistration) launch.refreshWidgetRegistration(updater.currentBuild());
        updater.start();
    }
    d.services_.signposter->event(Performance::launchReady);
    return delegate;
}

AppDelegate::AppDelegate(std::shared_ptr<AppController> controller, std::unique_ptr<StatusItem> item,
                         Services services)
    : AppDelegate(std::move(controller), *item, std::move(services)) {
    ownedItem_ = std::move(item);
}

AppDelegate::AppDelegate(std::shared_ptr<AppController> controller, StatusItem& item, Services services)
    : controller_(std::move(controller)), item_(item), services_(std::move(services)) {
    if (!services_.clock) services_.clock = Platform::systemClock();
    if (!services_.processID) services_.processID = static_cast<std::int32_t>(::getpid());
    if (!services_.panelLog) services_.panelLog = &PanelLog::shared();
    if (!services_.signposter) services_.signposter = &Performance::signposter();
    if (!services_.applicationActive) {
        services_.applicationActive = [] { return QGuiApplication::applicationState() == Qt::ApplicationActive; };
    }
    if (!services_.keyWindow) services_.keyWindow = [] { return QApplication::activeWindow(); };
    if (!services_.terminate) services_.terminate = [] { QCoreApplication::quit(); };
    if (!services_.exitNow) {
        services_.exitNow = [] {
            std::fflush(nullptr);
            ::_exit(0);
        };
    }
    termination_ = Termination::create(services_.main, services_.clock);

    popover_ = std::make_unique<PopoverWindow>();
    popover_->setContent(services_.makeContent
                             ? services_.makeContent()
                             : new MainPanel(controller_, services_.sites, services_.icons));
    popover_->setHandlers({[this] { popoverWillClose(); }, [this] { popoverDidClose(); }, [this] { popoverDidShow(); }});

    item_.setMenu(&statusMenu());
    item_.onActivated([this](StatusItem::Activation activation) { statusItemClicked(activation); });
}

AppDelegate::~AppDelegate() {
    *alive_ = false;
    stopClock();
    stopFollowingController();
    if (controller_) {
        controller_->showSettings = nullptr;
        controller_->showMenu = nullptr;
        controller_->languageChanged = nullptr;
    }
    item_.onActivated({});
    item_.setMenu(nullptr);
    if (eventFilterInstalled_ && qApp) qApp->removeEventFilter(this);
    QObject::disconnect(deactivation_);
    popover_->setHandlers({});
}

QMenu& AppDelegate::statusMenu() {
    if (!statusMenu_) {
        statusMenu_ = std::make_unique<QMenu>();
        statusMenu_->setObjectName(QStringLiteral("tolvi.statusMenu"));
        // Rebuilt each time it is about to open, so the update item says what the updater says now.
        QObject::connect(statusMenu_.get(), &QMenu::aboutToShow, this, [this] {
            fillMenu(*statusMenu_, statusMenuEntries(controller_->updater()), [this](MenuCommand c) { run(c); });
        });
    }
    return *statusMenu_;
}

void AppDelegate::statusItemClicked(StatusItem::Activation activation) {
    if (activation != StatusItem::Activation::trigger) {
        dismiss("status-menu", false);
        // The host opens the menu itself on a context click where it can.
        if (activation == StatusItem::Activation::controlTrigger || !item_.hostShowsContextMenu()) item_.showMenu();
        return;
    }
    if (popover_->shown()) {
        dismiss("status-item", true);
        return;
    }
    logPanel("panel.open-request");
    show();
}

void AppDelegate::reopen() {
    logPanel("panel.open-request");
    show();
}

void AppDelegate::show() {
    controller_->refreshAccessibilityPermission();
    if (!controller_->accessibilityGranted.get()) {
        showSettings();
        return;
    }
    if (popover_->shown()) return;

    priorApplication_.reset();
    if (services_.workspace) {
        auto front = services_.workspace->frontmostApplication();
        if (front && front->pid && *front->pid != *services_.processID) priorApplication_ = std::move(front);
    }
    panelOpenedAt_ = services_.clock->uptime();
    // An interval left open by an earlier opening is dropped.
    panelOpening_ = services_.signposter->begin(Performance::panelOpen);
    logPanel("panel.show-request");
    popover_->showAt(item_.geometry());
    popover_->activateWindow();
    popover_->raise();
}

void AppDelegate::dismiss(std::string_view reason, bool restoringPreviousApplication) {
    if (!popover_->shown()) return;
    logPanel("panel.dismiss", {{"reason", std::string(reason)}});
    popover_->close();
    auto prior = std::exchange(priorApplication_, std::nullopt);
    if (!restoringPreviousApplication || !prior || !services_.workspace) return;
    const auto front = services_.workspace->frontmostApplication();
    if (front && front->pid == services_.processID && services_.activateApplication) services_.activateApplication(*prior);
}

void AppDelegate::closeFrontSurface() {
    if (popover_->shown()) {
        dismiss("command-w", true);
        return;
    }
    QWidget* window = services_.keyWindow();
    if (!window || !window->isWindow() || window == popover_.get()) return;
    // A window that customises its decorations without a close button cannot be closed by the user.
    const Qt::WindowFlags flags = window->windowFlags();
    if (flags.testFlag(Qt::CustomizeWindowHint) && !flags.testFlag(Qt::WindowCloseButtonHint)) return;
    window->close();
}

void AppDelegate::installDismissalHandlers() {
    if (!deactivation_) {
        deactivation_ = QObject::connect(qApp, &QGuiApplication::applicationStateChanged, this,
                                         [this](Qt::ApplicationState state) {
                                             if (state == Qt::ApplicationInactive) applicationDeactivated();
                                         });
    }
    if (!eventFilterInstalled_) {
        qApp->installEventFilter(this);
        eventFilterInstalled_ = true;
    }
}

void AppDelegate::applicationDeactivated() { dismiss("application-deactivated", false); }

bool AppDelegate::escapeBelongsToPopover() const {
    if (!popover_->shown() || QApplication::activeModalWidget() != nullptr) return false;
    // A dialog opened from the popover keeps the key.
    for (const QDialog* dialog : popover_->findChildren<QDialog*>()) {
        if (dialog->isVisible()) return false;
    }
    return true;
}

bool AppDelegate::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
        watched->isWidgetType() && escapeBelongsToPopover()) {
        dismiss("escape", true);
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void AppDelegate::logPanel(std::string_view event, std::map<std::string, std::string> fields) {
    const bool shown = popover_->shown();
    fields["shown"] = flag(shown);
    if (panelOpenedAt_) {
        fields["openedUptime"] = Platform::numberText(*panelOpenedAt_);
    } else {
        fields.erase("openedUptime");
    }
    const bool hasWindow = popover_->windowHandle() != nullptr;
    fields["frame"] = rectangleText(hasWindow ? popover_->frameGeometry() : QRect());
    fields["key"] = flag(hasWindow && popover_->isActiveWindow());
    fields["active"] = flag(services_.applicationActive());
    services_.panelLog->record(event, fields);
}

void AppDelegate::popoverWillClose() { logPanel("panel.will-close"); }

void AppDelegate::popoverDidClose() {
    if (const auto& feed = controller_->focusAnalysis()) feed->popoverClosed();
    logPanel("panel.did-close");
    panelOpenedAt_.reset();
}

void AppDelegate::popoverDidShow() {
    if (const auto& feed = controller_->focusAnalysis()) feed->popoverShown();
    logPanel("panel.did-show");
    if (panelOpening_) {
        services_.signposter->end(Performance::panelOpen, *panelOpening_);
        panelOpening_.reset();
    }
}

void AppDelegate::showSettings() {
    dismiss("settings", false);
    if (!controller_->accessibilityGranted.get()) controller_->settingsPage = SettingsPage::privacy;
    if (!services_.auxiliary) return;
    const bool made = services_.auxiliary->window() != nullptr;
    services_.auxiliary->showSettings();
    // The window is made on first use: it gets the commands then.
    if (!made) installMenu();
}

void AppDelegate::showStatusMenu() {
    dismiss("status-menu", false);
    item_.showMenu();
}

void AppDelegate::installMenu() {
    installWindowCommands(*popover_, [this](MenuCommand c) { run(c); });
    if (services_.auxiliary && services_.auxiliary->window()) {
        installWindowCommands(*services_.auxiliary->window(), [this](MenuCommand c) { run(c); });
    }
}

void AppDelegate::refreshIcon() {
    const auto interval = services_.signposter->begin(Performance::iconRefresh);
    const Expression state = controller_->visualState();
    const std::string text = MenuBarPresentation::tooltip(controller_->accessibilityGranted.get(), *controller_->snapshot);
    if (item_.toolTip() != text) item_.setToolTip(text);
    if (statusView_) {
        const int width = statusView_->update(controller_->settings->theme, state);
        if (item_.length() != width + 4) item_.setLength(width + 4);
        const QSize bounds = item_.bounds();
        const QRect frame((bounds.width() - width) / 2, 0, width, bounds.height());
        if (statusView_->frame() != frame) statusView_->setFrame(frame);
    }
    services_.signposter->end(Performance::iconRefresh, interval);
}

void AppDelegate::installCallbacks() {
    // The controller outlives nothing here: the delegate clears these when it goes.
    controller_->showSettings = [this] { showSettings(); };
    controller_->showMenu = [this] { showStatusMenu(); };
    controller_->languageChanged = [this] {
        installMenu();
        if (services_.auxiliary && services_.auxiliary->window()) services_.auxiliary->languageChanged();
        refreshIcon();
    };
}

void AppDelegate::followController() {
    AppController& c = *controller_;
    const auto watch = [&](auto& published) {
        const std::uint64_t token = published.observe([this](const auto&) { scheduleRefresh(); });
        stopObserving_.push_back([&published, token] { published.stopObserving(token); });
    };
    watch(c.settings);
    watch(c.snapshot);
    watch(c.accessibilityGranted);
    watch(c.modelIssue);
}

void AppDelegate::stopFollowingController() {
    for (const auto& stop : stopObserving_) stop();
    stopObserving_.clear();
}

void AppDelegate::scheduleRefresh() {
    // One refresh on a later turn of the main executor serves every change made before it runs.
    if (refreshQueued_ && *refreshQueued_) return;
    if (!refreshQueued_) refreshQueued_ = std::make_shared<bool>(false);
    *refreshQueued_ = true;
    asio::post(services_.main, [this, alive = alive_, queued = refreshQueued_] {
        if (!*alive) return;
        *queued = false;
        refreshIcon();
    });
}

void AppDelegate::startClock() {
    if (clockAlive_) return;
    clockAlive_ = std::make_shared<bool>(true);
    armClock(clockAlive_);
}

void AppDelegate::armClock(std::shared_ptr<bool> alive) {
    services_.clock->schedule(clockInterval, [this, alive, main = services_.main] {
        asio::post(main, [this, alive] {
            if (!*alive) return;
            refreshIcon();
            armClock(alive);
        });
    });
}

void AppDelegate::stopClock() {
    if (!clockAlive_) return;
    *clockAlive_ = false;
    clockAlive_.reset();
}

void AppDelegate::applicationWillTerminate() {
    if (terminated_) return;
    terminated_ = true;
    services_.panelLog->record("app.terminate");
    if (services_.auxiliary) services_.auxiliary->shutdown();
    stopClock();
    if (statusView_) statusView_->stopAnimation();
    QObject::disconnect(deactivation_);
    if (eventFilterInstalled_ && qApp) qApp->removeEventFilter(this);
    eventFilterInstalled_ = false;
}

void AppDelegate::checkForUpdates() {
    controller_->updater().check();
}

void AppDelegate::restartToUpdate() { MacHost::restartToUpdate(controller_->updater()); }

void AppDelegate::quitFromMenu() { requestQuit(); }

void AppDelegate::requestQuit() {
    std::weak_ptr<AppController> weak = controller_;
    // Set once the shutdown has ended: a reply without it came from the bound.
    auto done = std::make_shared<bool>(false);
    termination_->begin(
        terminationTimeout,
        [weak, done]() -> Platform::Awaitable<void> {
            // Held only for the length of the shutdown.
            if (auto controller = weak.lock()) co_await controller->shutdown();
            *done = true;
        },
        [this, alive = alive_, done, terminate = services_.terminate, exitNow = services_.exitNow] {
            if (*alive) applicationWillTerminate();
            if (*done) {
                terminate();
            } else {
                exitNow();
            }
        });
}

void AppDelegate::run(MenuCommand command) {
    switch (command) {
        case MenuCommand::settings:
            showSettings();
            break;
        case MenuCommand::checkForUpdates:
            checkForUpdates();
            break;
        case MenuCommand::restartToUpdate:
            restartToUpdate();
            break;
        case MenuCommand::quit:
            quitFromMenu();
            break;
        case MenuCommand::close:
            closeFrontSurface();
            break;
        case MenuCommand::copy:
        case MenuCommand::selectAll:
            break;
    }
}

}  // namespace MacHost
