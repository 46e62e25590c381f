#pragma once

// The composition root of the application: it chooses the data root, opens the store in the
// background and wires the recording pipeline and the page models to it, follows the accessibility
// permission to start and stop the runtime, turns the runtime's snapshots and the store's changes
// into the interface's state, reacts to day, time-zone and memory-pressure events, publishes the
// widget snapshot and shuts everything down in a fixed order.
//
// One per process, made with create() and always held by a shared_ptr. Everything here runs on the
// main executor (the GUI thread in the application, a manual executor in tests); only the store's
// opening runs on the background executor. Every task, observer and loop it starts holds it weakly,
// except a runtime stop, which holds it until the stop returns.

#include "Capture/Collector/Capturing.hpp"
#include "Domain/Focus/FocusClassifying.hpp"
#include "FocusWidgets/StatisticsSnapshot.hpp"
#include "Intelligence/IsolatedIntelligence.hpp"
#include "Intelligence/ModelAvailabilityIssue.hpp"
#include "Intelligence/ModelErrorLog.hpp"
#include "Localization/Language.hpp"
#include "LocalStore/Store/Store.hpp"
#include "MacHost/Composition/AppUpdates.hpp"
#include "MacHost/Composition/DataRoot.hpp"
#include "MacHost/Composition/Expression.hpp"
#include "MacHost/Composition/WidgetPublisher.hpp"
#include "MacHost/FocusReview/ActivityLogModel.hpp"
#include "MacHost/FocusReview/FocusAnalysisFeed.hpp"
#include "MacHost/PageKit/Published.hpp"
#include "MacHost/Settings/HostSettings.hpp"
#include "MacHost/Settings/LaunchAtLogin.hpp"
#include "MacHost/Settings/SettingsPage.hpp"
#include "MacHost/Shell/ResourceRun.hpp"
#include "MacHost/Timeline/ActivityIndexModel.hpp"
#include "Platform/Accessibility/SecureInput.hpp"
#include "Platform/Concurrency/Awaitable.hpp"
#include "Platform/Concurrency/Clock.hpp"
#include "Platform/Concurrency/MainThread.hpp"
#include "Platform/Concurrency/Stream.hpp"
#include "Platform/Concurrency/Task.hpp"
#include "Platform/Defaults/UserDefaults.hpp"
#include "Platform/Desktop/Appearance.hpp"
#include "Platform/Desktop/LoginItem.hpp"
#include "Platform/Desktop/SystemEvents.hpp"
#include "Platform/Desktop/SystemSettings.hpp"
#include "Platform/Foundation/BundleInfo.hpp"
#include "Platform/Foundation/Paths.hpp"
#include "Platform/Session/NotificationCenter.hpp"
#include "Platform/Updates/UpdateFramework.hpp"
#include "Runtime/FocusAnalysisCache.hpp"
#include "Runtime/Runtime.hpp"
#include "Runtime/RuntimeSnapshot.hpp"
#include "Runtime/WorkflowEvents.hpp"
#include "ruvuzavoreduvoz/Capture/UiCaptureConfig.hpp"
#include "semantic/Registry/ParserRegistry.hpp"

#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace Platform {
class AtspiAccessibility;
class Workspace;
}

namespace MacHost {

class AppController : public std::enable_shared_from_this<AppController> {
public:
    // The one notice the focus panel shows.
    struct Notice {
        // The runtime, the store's preparation or the runtime's start failed, with this text.
        struct Failure {
            std::string text;
            friend bool operator==(const Failure&, const Failure&) = default;
        };
        // The accessibility permission is missing.
        struct Accessibility {
            friend bool operator==(const Accessibility&, const Accessibility&) = default;
        };
        // The on-device model is unavailable for this reason.
        struct Model {
            Intelligence::ModelAvailabilityIssue issue{};
            friend bool operator==(const Model&, const Model&) = default;
        };

        std::variant<Failure, Accessibility, Model> value;
        friend bool operator==(const Notice&, const Notice&) = default;
    };

    // The runtime as the controller drives it: started and stopped in the order asked (the runtime
    // serialises the requests), and its snapshots.
    class RuntimeControl {
    public:
        virtual ~RuntimeControl() = default;
        // Fails with the store's or the capture's error.
        virtual Platform::Awaitable<void> start() = 0;
        // Never fails.
        virtual Platform::Awaitable<void> stop() = 0;
        // The snapshots, newest only; read by one loop for the runtime's life.
        virtual Platform::Stream<Runtime::RuntimeSnapshot> updates() = 0;
    };

    // The store and the registry it was opened with.
    struct OpenedStore {
        std::shared_ptr<LocalStore::Store> store;
        semantic::ParserRegistry registry;
    };

    // What the runtime is made of.
    struct RuntimeParts {
        std::shared_ptr<Capture::Capturing> capture;
        std::shared_ptr<LocalStore::Store> store;
        std::shared_ptr<Domain::FocusClassifying> model;
        semantic::ParserRegistry registry;
        Runtime::Configuration configuration;
        std::shared_ptr<Intelligence::ModelErrorLog> modelLog;
        std::shared_ptr<Runtime::WorkflowEvents> events;
        std::shared_ptr<Platform::Clock> clock;
    };

    // Everything the controller reaches outside itself. Services::standard() gives the application's;
    // tests replace single members with fakes.
    struct Services {
        // The main thread.
        Platform::Executor main{};
        // Where the store is opened, off the main thread.
        Platform::Executor background{};
        std::shared_ptr<Platform::Clock> clock{};
        // The running program's information.
        Platform::BundleInfo bundle{};
        // The user's folders and TOLVI_DATA_DIRECTORY.
        Platform::Paths paths{};
        // The active resource run, if any.
        std::optional<ResourceRun> resourceRun{};
        // Whether this process may read other applications' accessibility trees.
        std::function<bool()> accessibilityTrusted{};
        // Why the on-device model cannot be used; none when it can. The model client's own answer
        // when empty.
        std::function<std::optional<Intelligence::ModelAvailabilityIssue>()> modelAvailability{};
        // Whether `modelAvailability` may block (it asks a server): it is then asked on `background`,
        // one question at a time, and its answer published on the main thread when it comes.
        bool modelAvailabilityBlocks = false;
        // Opens the store (the database file, whether raw batches are kept for diagnostics); runs on
        // `background`. Fails with the registry's or the store's error.
        std::function<OpenedStore(const std::filesystem::path& database, bool retainRaw)> openStore{};
        // Makes the capture around a new recorder with these settings and this capacity.
        std::function<std::shared_ptr<Capture::Capturing>(ruvuzavoreduvoz::UiCaptureConfig config,
                                                          std::int64_t capacity)>
            makeCollector{};
        // Whether secure text entry is on, asked by the recorder before each walk; `makeCollector`
        // hands it to the recorder. None: the gate never closes.
        std::shared_ptr<Platform::SecureInput> secureInput{};
        // Makes the runtime; runtimeOver on `background` when empty.
        std::function<std::shared_ptr<RuntimeControl>(RuntimeParts parts)> makeRuntime{};
        // The model error log of an ordinary run (a resource run keeps its own in its "logs").
        std::function<std::shared_ptr<Intelligence::ModelErrorLog>()> modelErrorLog{};
        // The worker executable of the model client; none: every model request fails.
        std::optional<std::filesystem::path> workerExecutable{};
        std::shared_ptr<Platform::SystemEvents> systemEvents{};
        std::shared_ptr<Platform::LoginItem> loginItem{};
        std::shared_ptr<Platform::UserDefaults> defaults{};
        std::shared_ptr<Platform::SystemSettings> systemSettings{};
        // The desktop's appearance settings (its colour scheme decides dark drawing); none: the
        // views go by their palette.
        std::shared_ptr<Platform::Appearance> appearance{};
        std::shared_ptr<Platform::UpdateFramework> updates{};
        // The folder shared with the widget host; none: no widget publication.
        std::optional<std::filesystem::path> widgetDirectory{};
        // Asks the widget host to reload after a write.
        std::function<void()> reloadTimelines{};
        // Makes the widget snapshot; FocusWidgets::StatisticsSnapshot::make when empty.
        std::function<Platform::Awaitable<FocusWidgets::StatisticsSnapshot>(
            FocusWidgets::StatisticsSnapshot::MakeParameters)>
            makeWidgetSnapshot{};
        // Ends the process at once after `message` (a resource run whose paths cannot be attested).
        std::function<void(const std::string& message)> stopProcess{};

        // The application's: on `mainThread` (the GUI thread), with the machine's clocks, the
        // running program's bundle, the process's environment, AT-SPI through `accessibility` (the
        // process's one layer) and `workspace` (the process's one workspace over it, which every
        // collector shares) with its secure text entry, the language-model server of the
        // setting file, the user's defaults and login item, the desktop's events, appearance
        // (the portal's) and settings tools.
        static Services standard(std::shared_ptr<Platform::MainThread> mainThread, Platform::Executor main,
                                 std::shared_ptr<Platform::AtspiAccessibility> accessibility,
                                 std::shared_ptr<Platform::Workspace> workspace);
    };

    // The runtime's intervals: the defaults of Runtime::Configuration.
    static constexpr Runtime::Configuration configuration{};
    static constexpr std::int64_t collectorCapacity = 32;
    static constexpr double modelTimeout = 30;
    static constexpr double permissionPollInterval = 2;
    static constexpr std::uintmax_t resourceRunLogBytes = 1'048'576;
    static constexpr std::string_view databaseName = "activity.sqlite";
    // The application's own name among the excluded applications: it never records itself.
    static constexpr std::string_view ownApplication = "Tolvi";
    // The user default that holds the application's own preferred languages.
    static constexpr std::string_view languagesKey = "AppleLanguages";

    // Creates and wires the controller; `dataDirectory` makes the run isolated and becomes the data
    // root. Call on the main thread.
    static std::shared_ptr<AppController> create(Services services,
                                                 std::optional<std::filesystem::path> dataDirectory = std::nullopt);
    ~AppController();
    AppController(const AppController&) = delete;
    AppController& operator=(const AppController&) = delete;

    // Published state (main thread).
    Published<HostSettings> settings;
    Published<Runtime::RuntimeSnapshot> snapshot;
    Published<SettingsPage> settingsPage{SettingsPage::review};
    Published<bool> accessibilityGranted{false};
    Published<std::optional<std::string>> settingsFailure;
    Published<std::optional<std::string>> widgetFailure;
    Published<LaunchAtLogin::State> launchAtLogin{LaunchAtLogin::State::off};
    Published<std::optional<Intelligence::ModelAvailabilityIssue>> modelIssue;

    // Installed by the application delegate; called only when present.
    std::function<void()> showSettings;
    std::function<void()> languageChanged;
    std::function<void()> showMenu;

    const std::shared_ptr<FocusAnalysisFeed>& focusAnalysis() const { return focusAnalysis_; }
    const std::shared_ptr<ActivityLogModel>& activityLog() const { return activityLog_; }
    const std::shared_ptr<ActivityIndexModel>& activityIndex() const { return activityIndex_; }
    AppUpdater& updater() { return *updater_; }
    const std::shared_ptr<Intelligence::IsolatedIntelligence>& localModel() const { return localModel_; }
    // Set once the store is open; never replaced.
    const std::shared_ptr<LocalStore::Store>& store() const { return store_; }
    const std::shared_ptr<RuntimeControl>& runtime() const { return runtime_; }
    const std::optional<std::filesystem::path>& dataRoot() const { return dataRoot_; }
    bool isolated() const { return isolated_; }
    bool began() const { return began_; }
    bool closing() const { return closing_; }
    bool preparing() const { return preparation_.has_value(); }
    bool polling() const { return permissionPoll_.has_value(); }
    WidgetPublisher& widgets() { return *widgets_; }

    // The application's runtime over `parts`, its steps on `executor`.
    static std::shared_ptr<RuntimeControl> runtimeOver(RuntimeParts parts, Platform::Executor executor);

    // The runtime is healthy: running, without a failure, with focus tracking not suspended.
    static bool isHealthy(const Runtime::RuntimeSnapshot& snapshot);

    // Opens the store and builds the pipeline; nothing while a preparation runs, once the store is
    // open, or without a data root.
    void prepareStore();
    // Checks the permission and the model's availability again, and starts or stops the runtime.
    void refreshAccessibilityPermission();
    // The ordered stop; never fails, harmless to repeat.
    Platform::Awaitable<void> shutdown();
    void publishWidget(bool force);

    // The mascot's expression for the published state.
    Expression visualState() const;
    std::optional<Notice> notice() const;
    // The focus panel's action for the current notice.
    void resolveNotice();
    // Stores `settings`; success clears `settingsFailure`, a failure sets it.
    void saveSettings();
    // Asks the login item for the change; success reads the state back (leaving `settingsFailure`),
    // a failure sets `settingsFailure`.
    void setLaunchAtLogin(bool enabled);
    // Reads the launch state back from the login item (the user may have changed it elsewhere).
    void refreshLaunchAtLogin();

    // The application's own preferred languages: [code] for a language, removed without one. This
    // desktop's system language does not follow it. Fails as `defaults` does.
    static void applyBundleLanguage(Platform::UserDefaults& defaults, std::optional<Localization::Language> language);
    // The address of the system's privacy settings at `anchor`: scheme, ":", pane, "?", anchor.
    static std::string systemAddress(std::string_view anchor);
    static std::string modelSettingsAddress();
    // Opens the address when it is a valid one; reports nothing.
    static void openSystem(Platform::SystemSettings& settings, std::string_view anchor);
    static void openAppleIntelligenceSettings(Platform::SystemSettings& settings);

    struct Token {};
    AppController(Token, Services services);

private:
    void initialize(std::optional<std::filesystem::path> dataDirectory);
    void preparationFailed(std::exception_ptr error);
    void preparationSucceeded(OpenedStore opened);
    void startRuntime();
    void stopRuntime();
    void calendarChanged();
    void memoryPressure();
    WidgetPublisher::Inputs widgetInputs() const;

    static Platform::Awaitable<void> prepare(std::weak_ptr<AppController> weak, Platform::Task<OpenedStore> opening);
    static Platform::Awaitable<void> followSnapshots(std::weak_ptr<AppController> weak,
                                                     Platform::Stream<Runtime::RuntimeSnapshot> updates);
    static Platform::Awaitable<void> followActivity(std::weak_ptr<AppController> weak,
                                                    Platform::Stream<std::int64_t> changes);
    static Platform::Awaitable<void> poll(std::weak_ptr<AppController> weak, std::shared_ptr<Platform::Clock> clock);
    void askModelAvailability();
    static Platform::Awaitable<void> publishModelAvailability(
        std::weak_ptr<AppController> weak, Platform::Task<std::optional<Intelligence::ModelAvailabilityIssue>> asking);
    static Platform::Awaitable<void> startThenMaybeStop(std::weak_ptr<AppController> weak,
                                                        std::shared_ptr<RuntimeControl> runtime,
                                                        Platform::Task<void> starting, Platform::Executor main);
    static Platform::Awaitable<void> awaitStop(std::shared_ptr<AppController> self, Platform::Task<void> stopping);
    static Platform::Awaitable<void> shutdownSteps(std::shared_ptr<AppController> self);

    Services services_;
    std::shared_ptr<FocusAnalysisFeed> focusAnalysis_;
    std::shared_ptr<ActivityLogModel> activityLog_;
    std::shared_ptr<ActivityIndexModel> activityIndex_;
    std::unique_ptr<AppUpdater> updater_;
    std::shared_ptr<Intelligence::IsolatedIntelligence> localModel_;
    std::unique_ptr<WidgetPublisher> widgets_;
    std::shared_ptr<LocalStore::Store> store_;
    std::shared_ptr<RuntimeControl> runtime_;
    std::optional<Platform::Task<void>> subscription_;
    std::optional<Platform::Task<void>> runtimeLifecycle_;
    std::optional<Platform::Task<void>> preparation_;
    std::optional<Platform::Task<void>> activitySubscription_;
    std::optional<Platform::Task<void>> permissionPoll_;
    std::optional<Platform::Task<void>> modelQuestion_;
    std::vector<Platform::NotificationCenter::Token> systemObservers_;
    std::vector<Platform::NotificationCenter::Token> memoryMonitor_;
    std::optional<std::filesystem::path> dataRoot_;
    bool isolated_ = false;
    bool began_ = false;
    bool closing_ = false;
};

}  // namespace MacHost
