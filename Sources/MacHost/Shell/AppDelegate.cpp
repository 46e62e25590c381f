#include "MacHost/Shell/AppDelegate.hpp"

#include "MacHost/Shell/MainPanel.hpp"
#include "MacHost/Shell/MenuBarPresentation.hpp"
#include "MacHost/Shell/PerformanceSignposts.hpp"
#include "Platform/Foundation/NumberText.hpp"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QWindow>

#include <unistd.h>

#include <utility>

namespace MacHost {

namespace {

const char* flag(bool value) { return value ? "true" : "false"; }

}  // namespace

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
    const std::string text = MenuBarPresentation::tooltip(controller_->accessibilityGranted.get(), *controller_->snapshot);
    if (item_.toolTip() != text) item_.setToolTip(text);
    services_.signposter->end(Performance::iconRefresh, interval);
}

void AppDelegate::checkForUpdates() {
    controller_->updater().check();
}

void AppDelegate::restartToUpdate() {
    AppUpdater& updater = controller_->updater();
    if (!updater.distributionBuild() || updater.status().phase != AppUpdateStatus::Phase::ready) return;
    if (auto* controller = updater.controller()) controller->checkForUpdates();
}

void AppDelegate::quitFromMenu() { requestQuit(); }

void AppDelegate::requestQuit() {
    std::weak_ptr<AppController> weak = controller_;
    termination_->begin(
        terminationTimeout,
        [weak]() -> Platform::Awaitable<void> {
            // Held only for the length of the shutdown.
            if (auto controller = weak.lock()) co_await controller->shutdown();
        },
        [terminate = services_.terminate] { terminate(); });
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
