#include "MacHost/Shell/TolviApp.hpp"

#include "Localization/Localization.hpp"
#include "MacHost/Composition/AppController.hpp"
#include "MacHost/Composition/AuxiliaryPanels.hpp"
#include "MacHost/Composition/CaptureBaselineDelegate.hpp"
#include "MacHost/Composition/GuiThread.hpp"
#include "MacHost/Composition/WidgetRegistration.hpp"
#include "MacHost/FocusReview/ReviewPage.hpp"
#include "MacHost/FocusReview/SourceIcon.hpp"
#include "MacHost/PageKit/SiteIcons.hpp"
#include "MacHost/Settings/SettingsPageBinding.hpp"
#include "MacHost/Shell/AppDelegate.hpp"
#include "MacHost/Shell/IconReviewDelegate.hpp"
#include "MacHost/Shell/PanelStyle.hpp"
#include "MacHost/Shell/QuitSignals.hpp"
#include "MacHost/Shell/SingleInstance.hpp"
#include "MacHost/Shell/StatusItem.hpp"
#include "MacHost/Shell/TrayMascot.hpp"
#include "MacHost/Timeline/ActivityIndexPage.hpp"
#include "MacHost/Timeline/ActivityLinkButton.hpp"
#include "Platform/Accessibility/AtspiAccessibility.hpp"
#include "Platform/Accessibility/AtspiSecureInput.hpp"
#include "Platform/Desktop/Appearance.hpp"
#include "Platform/Desktop/DisplayConnection.hpp"
#include "Platform/Desktop/DistributedNotifications.hpp"
#include "Platform/Foundation/BundleInfo.hpp"
#include "Platform/Session/LogindSession.hpp"
#include "Platform/Workspace/AtspiWorkspace.hpp"

#include <asio/thread_pool.hpp>

#include <QApplication>
#include <QCoreApplication>
#include <QSessionManager>
#include <QSystemTrayIcon>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <utility>

#include <malloc.h>
#include <unistd.h>

extern char** environ;

namespace MacHost::TolviApp {

Entry chooseEntry(const std::optional<std::string>& identifier, const std::vector<std::string>& arguments) {
    if (identifier && *identifier == iconReviewIdentifier) return Entry::iconReview;
    for (const std::string& argument : arguments) {
        if (argument == captureBaselineArgument) return Entry::captureBaseline;
    }
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        if (arguments[i].starts_with("--")) return Entry::refused;
    }
    return Entry::application;
}

namespace {

CaptureBaselineDelegate::Environment processEnvironment() {
    CaptureBaselineDelegate::Environment environment;
    for (char** entry = environ; entry && *entry; ++entry) {
        const std::string_view text(*entry);
        const auto equals = text.find('=');
        if (equals == std::string_view::npos) continue;
        environment.emplace(std::string(text.substr(0, equals)), std::string(text.substr(equals + 1)));
    }
    return environment;
}

int runCaptureBaseline(int& argc, char** argv, Platform::BundleInfo bundle) {
    QCoreApplication application(argc, argv);
    auto gui = GuiThread::shared();
    auto accessibility = std::make_shared<Platform::AtspiAccessibility>();
    auto workspace = std::make_shared<Platform::AtspiWorkspace>(
        Platform::AtspiWorkspace::Parameters{.accessibility = accessibility, .mainThread = gui});
    std::shared_ptr<Platform::LoginSession> session = Platform::LogindSession::connect();
    // The stores' one thread, kept for the life of the process.
    static auto* storeThread = new asio::thread_pool(1);
    auto delegate = CaptureBaselineDelegate::make({
        .environment = processEnvironment(),
        .executable = argc > 0 ? std::string(argv[0]) : std::string(),
        .bundle = std::move(bundle),
        .clock = Platform::systemClock(),
        .mainExecutor = gui->executor(),
        .storeExecutor = storeThread->get_executor(),
        .workspace = workspace,
        .session = session,
        .recorder = {.config = {},
                     .accessibility = accessibility,
                     .workspace = workspace,
                     .mainThread = gui,
                     .secureInput = std::make_shared<Platform::AtspiSecureInput>(accessibility)},
    });
    delegate->applicationDidFinishLaunching([] { QCoreApplication::quit(); });
    return QCoreApplication::exec();
}

int runIconReview(int& argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    auto gui = GuiThread::shared();
    auto notifications =
        std::make_shared<Platform::DistributedNotifications>(gui, Platform::DistributedNotifications::Options{});
    IconReviewDelegate delegate(Localization::language(), IconReviewDelegate::Options{.notifications = notifications});
    delegate.launch();
    const int status = QApplication::exec();
    delegate.terminate();
    return status;
}

// The settings window's two record pages over the controller's models.
RecordPageMakers recordPages(const std::shared_ptr<AppController>& controller, std::shared_ptr<SiteIcons> sites,
                             std::shared_ptr<SourceIcon> icons) {
    std::weak_ptr<AppController> weak = controller;
    auto opener = std::make_shared<const LinkOpener>(desktopLinkOpener());
    RecordPageMakers makers;
    makers.review = [weak, sites, icons]() -> std::unique_ptr<QWidget> {
        auto c = weak.lock();
        if (!c) return nullptr;
        return std::make_unique<ReviewPage>(c->activityLog(), sites, icons);
    };
    makers.activity = [weak, sites, icons, opener]() -> std::unique_ptr<QWidget> {
        auto c = weak.lock();
        if (!c) return nullptr;
        return std::make_unique<ActivityIndexPage>(c->activityIndex(), Platform::systemClock(), opener, sites, icons);
    };
    return makers;
}

int runApplication(int& argc, char** argv, Platform::BundleInfo bundle) {
    // One malloc arena for every thread. The store's work runs on whichever thread of the background
    // pool is free, and with an arena per thread each of them grew its own heap to hold a sample's
    // short-lived buffers: with the store's caches held at one entry, an unchanged window raised the
    // resident set by 1.1 MB in 15 minutes with an arena per thread and by 0.5 MB with one, at the
    // same heap in use.
    ::mallopt(M_ARENA_MAX, 1);
    // A quit signal during the launch waits for the bounded quit below, in this thread and in every
    // thread the launch starts.
    QuitSignals::holdUntilRouted();
    Platform::prepareDisplayConnection();
    QApplication application(argc, argv);
    // The application lives in the tray: closing its last window does not end it.
    QApplication::setQuitOnLastWindowClosed(false);
    auto gui = GuiThread::shared();

    std::optional<std::filesystem::path> runtime;
    try {
        runtime = SingleInstance::folderFor(Platform::Paths());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "Tolvi: %s\n", error.what());
        return 1;
    }
    if (!runtime) {
        std::fputs("Tolvi: there is no runtime folder (XDG_RUNTIME_DIR) to keep one instance per user.\n", stderr);
        return 1;
    }
    SingleInstance instance(*runtime);
    switch (instance.claim()) {
        case SingleInstance::Claim::handedOver:
            return 0;
        case SingleInstance::Claim::failed:
            std::fprintf(stderr, "Tolvi: %s\n", instance.failure().toLocal8Bit().constData());
            return 1;
        case SingleInstance::Claim::first:
            if (!instance.failure().isEmpty()) {
                std::fprintf(stderr, "Tolvi: %s\n", instance.failure().toLocal8Bit().constData());
            }
            break;
    }

    // The process's one AT-SPI layer.
    auto accessibility = std::make_shared<Platform::AtspiAccessibility>();
    // And its one workspace, shared by the recorder and the pages.
    auto workspace = std::make_shared<Platform::AtspiWorkspace>(
        Platform::AtspiWorkspace::Parameters{.accessibility = accessibility, .mainThread = gui});
    auto services = AppController::Services::standard(gui, gui->executor(), accessibility, workspace);
    auto icons = std::make_shared<SourceIcon>(workspace);
    auto sites = SiteIcons::shared();
    SettingsPageServices pages{.defaults = services.defaults,
                               .systemSettings = services.systemSettings,
                               .requestPermissions = [accessibility] { accessibility->requestTrust(); },
                               .info = bundle,
                               .bundle = std::nullopt};
    const auto defaults = services.defaults;
    // The desktop's colour scheme decides dark drawing of the panels and the mascot from the start,
    // and every widget draws again when it changes.
    const std::shared_ptr<Platform::Appearance> appearance = services.appearance;
    PanelStyle::setAppearance(appearance);

    // What the mascot follows: sleep and the session, reduce motion and the colour scheme.
    std::unique_ptr<Platform::LogindSession> session;
    // Outlive the delegate, whose status item and mascot view draw on them.
    std::unique_ptr<QSystemTrayIcon> tray;
    std::unique_ptr<TrayMascot> mascot;

    AppDelegate::Launch launch;
    launch.bundle = bundle;
    launch.makeController = [&services] { return AppController::create(std::move(services)); };
    launch.makeStatusItem = [&tray, &mascot]() -> std::unique_ptr<StatusItem> {
        tray = std::make_unique<QSystemTrayIcon>();
        mascot = std::make_unique<TrayMascot>(*tray);
        auto item = std::make_unique<TrayStatusItem>(*tray);
        mascot->setVisible(true);
        return item;
    };
    launch.makeStatusView = [&mascot](StatusItem&) -> std::unique_ptr<StatusView> {
        return std::make_unique<TrayStatusView>(*mascot);
    };
    launch.makeAuxiliary = [&](const std::shared_ptr<AppController>& controller) {
        return std::make_shared<AuxiliaryPanels>(
            controller, AuxiliaryPanels::Options{.pages = settingsPages(controller, pages,
                                                                        recordPages(controller, sites, icons)),
                                                 .availableHeight = {}});
    };
    launch.trayAvailable = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
    launch.refreshWidgetRegistration = [defaults](std::int64_t build) {
        WidgetRegistration::LinuxSystem system(Platform::backgroundExecutor());
        WidgetRegistration::refreshAfterUpdate(build, *defaults, WidgetRegistration::plugInsFolder(), system);
    };

    AppDelegate::Services shell;
    shell.main = gui->executor();
    shell.workspace = workspace;
    shell.sites = sites;
    shell.icons = icons;
    // Every way out goes through the bounded quit. A signal that comes during the launch waits in
    // the pipe until the event loop runs.
    std::unique_ptr<AppDelegate> delegate;
    QuitSignals signals([&delegate](int) {
        if (delegate) delegate->requestQuit();
    });
    delegate = AppDelegate::launch(std::move(launch), std::move(shell));
    // Asked once the icon is up: it waits on a bus.
    session = Platform::LogindSession::connect();
    mascot->observe(session->lifecycleCenter(), *appearance);

    instance.onReopen([&delegate] { delegate->reopen(); });
    QObject::connect(&application, &QGuiApplication::commitDataRequest, &application, [&delegate](QSessionManager&) {
        delegate->requestQuit();
    });

    const int status = QApplication::exec();
    delegate.reset();
    // The orderly shutdown has ended, but work handed to the shared background pool (a store
    // still opening when the quit came, a widget write) may still run: the process ends here, its
    // output flushed, before any static object that work may use is destroyed.
    std::fflush(nullptr);
    ::_exit(status);
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv, argv + argc);
    // Read beside the program; nothing is created or opened before the choice.
    Platform::BundleInfo bundle = Platform::BundleInfo::main();
    switch (chooseEntry(bundle.identifier(), arguments)) {
        case Entry::refused:
            std::fwrite(refusalText.data(), 1, refusalText.size(), stdout);
            std::fputc('\n', stdout);
            std::fflush(stdout);
            return refusalStatus;
        case Entry::iconReview:
            return runIconReview(argc, argv);
        case Entry::captureBaseline:
            return runCaptureBaseline(argc, argv, std::move(bundle));
        case Entry::application:
            break;
    }
    return runApplication(argc, argv, std::move(bundle));
}

}  // namespace MacHost::TolviApp
