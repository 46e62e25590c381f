#include "Capture/Collector/Collector.hpp"
#include "FocusWidgets/StatisticsSnapshotStore.hpp"
#include "Intelligence/AppleIntelligence.hpp"
#include "MacHost/Composition/AppController.hpp"
#include "MacHost/Composition/ModelSettingFile.hpp"
#include "MacHost/Timeline/ActivityLinkButton.hpp"
#include "Platform/Accessibility/AtspiAccessibility.hpp"
#include "Platform/Accessibility/AtspiSecureInput.hpp"
#include "Platform/LocalModelServer/LanguageModelSetting.hpp"
#include "Platform/LocalModelServer/LocalServerLanguageModel.hpp"
#include "Platform/Workspace/Workspace.hpp"
#include "ruvuzavoreduvoz/Recorder/UiRecorder.hpp"

#include <asio/thread_pool.hpp>

#include <memory>
#include <utility>

namespace MacHost {

namespace {

// The store's one thread, kept for the life of the process: reads may still be queued while it
// exits.
Platform::Executor storeExecutor() {
    static asio::thread_pool* thread = new asio::thread_pool(1);
    return thread->get_executor();
}

// The recorder's polling loop, ten passes a second, on a thread of its own, kept for the life of
// the process like the store's. A pass's timer then wakes that one thread, which runs the pass
// itself; on the shared background pool each pass woke one thread for the timer, a second to wait
// for the next timer in its place, and often a third to run the pass.
Platform::Executor recorderPollingExecutor() {
    static asio::thread_pool* thread = new asio::thread_pool(1);
    return thread->get_executor();
}

template <class Made, class Fallback>
auto orElse(Made made, Fallback fallback) -> decltype(fallback()) {
    try {
        return made();
    } catch (...) {
        return fallback();
    }
}

}  // namespace

AppController::Services AppController::Services::standard(std::shared_ptr<Platform::MainThread> mainThread,
                                                          Platform::Executor main,
                                                          std::shared_ptr<Platform::AtspiAccessibility> accessibility,
                                                          std::shared_ptr<Platform::Workspace> workspace) {
    Services services;
    services.main = std::move(main);
    services.background = Platform::backgroundExecutor();
    services.clock = Platform::systemClock();
    services.bundle = Platform::BundleInfo::main();
    services.resourceRun = ResourceRun::current();

    services.accessibilityTrusted = [accessibility] { return accessibility->isTrusted(); };

    // The model the worker uses, asked the same way: the setting file, then its server (which may
    // take up to a second to answer, so the controller asks off the main thread).
    services.modelAvailability = [model = std::make_shared<Platform::LocalServerLanguageModel>()] {
        return Intelligence::AppleIntelligence(model).availabilityIssue();
    };
    services.modelAvailabilityBlocks = true;

    services.openStore = [clock = services.clock, identifier = services.bundle.identifier()](
                             const std::filesystem::path& database, bool retainRaw) {
        semantic::ParserRegistry registry = semantic::ParserRegistry::builtins();
        auto store = LocalStore::Store::open({.url = database,
                                              .retainRawForDiagnostics = retainRaw,
                                              .registry = registry,
                                              .executor = storeExecutor(),
                                              .clock = clock,
                                              .applicationIdentifier = identifier});
        return OpenedStore{.store = std::move(store), .registry = std::move(registry)};
    };

    services.secureInput = std::make_shared<Platform::AtspiSecureInput>(accessibility);
    services.makeCollector = [accessibility, mainThread, workspace, secureInput = services.secureInput](
                                 ruvuzavoreduvoz::UiCaptureConfig config,
                                 std::int64_t capacity) -> std::shared_ptr<Capture::Capturing> {
        return Capture::Collector::make(ruvuzavoreduvoz::UiRecorder::Parameters{.config = std::move(config),
                                                                               .accessibility = accessibility,
                                                                               .workspace = workspace,
                                                                               .mainThread = mainThread,
                                                                               .executor = recorderPollingExecutor(),
                                                                               .secureInput = secureInput},
                                        capacity);
    };

    services.workerExecutable = Intelligence::IsolatedIntelligence::workerExecutable();
    services.systemEvents = std::make_shared<Platform::LinuxSystemEvents>(mainThread, Platform::LinuxSystemEvents::Options{});
    services.loginItem = orElse(
        []() -> std::shared_ptr<Platform::LoginItem> {
            return std::make_shared<Platform::XdgAutostartLoginItem>(Platform::XdgAutostartLoginItem::standard());
        },
        // Without a home folder nothing can open at login: a login item that stays off.
        []() -> std::shared_ptr<Platform::LoginItem> { return std::make_shared<Platform::ScriptedLoginItem>(); });
    services.defaults = orElse(
        []() -> std::shared_ptr<Platform::UserDefaults> {
            return std::make_shared<Platform::FileDefaults>(Platform::FileDefaults::standard(Platform::Paths()).folder());
        },
        // Without a home folder the choices last for this run only.
        []() -> std::shared_ptr<Platform::UserDefaults> { return std::make_shared<Platform::InMemoryDefaults>(); });
    services.systemSettings = std::make_shared<Platform::DesktopSystemSettings>(Platform::backgroundExecutor());
    // The model is turned on in its setting file, which the desktop's handler for it opens.
    try {
        services.systemSettings = std::make_shared<ModelSettingFile>(
            services.systemSettings, Platform::LanguageModelSetting::location(Platform::Paths().configHome()),
            [](const std::filesystem::path& file) { return desktopLinkOpener().openFile(file); });
    } catch (const std::exception&) {
        // No home folder: no setting file to open.
    }
    services.appearance = std::make_shared<Platform::PortalAppearance>(mainThread, Platform::PortalAppearance::Options{});
    services.updates = Platform::makeUpdateFramework();
    services.widgetDirectory = FocusWidgets::StatisticsSnapshotStore::directory(services.bundle);
    return services;
}

}  // namespace MacHost
