#include "MacHost/Composition/AppController.hpp"

#include "Localization/Localization.hpp"
#include "MacHost/Shell/PerformanceSignposts.hpp"
#include "MacHost/Timeline/TodayActivityLoader.hpp"
#include "Platform/Concurrency/CancellationError.hpp"
#include "Platform/Foundation/Calendar.hpp"
#include "Platform/Foundation/Url.hpp"

#include <asio/post.hpp>

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace MacHost {

namespace {

std::string describe(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& known) {
        return known.what();
    } catch (...) {
        return "unknown error";
    }
}

// Makes the data root with its missing parents, each new folder private to the user; an existing
// folder keeps its mode. Fails with std::filesystem::filesystem_error.
void makeDataRoot(const std::filesystem::path& root) {
    std::vector<std::filesystem::path> missing;
    for (std::filesystem::path folder = root; !folder.empty() && !std::filesystem::exists(folder);
         folder = folder.parent_path()) {
        missing.push_back(folder);
        if (folder == folder.parent_path()) break;
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        std::error_code error;
        if (::mkdir(it->c_str(), 0700) != 0 && errno != EEXIST)
            throw std::filesystem::filesystem_error("create the data folder", *it,
                                                    std::error_code(errno, std::generic_category()));
        std::filesystem::permissions(*it, std::filesystem::perms::owner_all, error);
    }
    if (!std::filesystem::is_directory(root))
        throw std::filesystem::filesystem_error("create the data folder", root,
                                                std::make_error_code(std::errc::not_a_directory));
}

// The store's opening, off the main thread: the data root, the registry and the store, inside the
// "ActivityStoreOpen" interval.
Platform::Awaitable<AppController::OpenedStore> openOffMain(
    std::function<AppController::OpenedStore(const std::filesystem::path&, bool)> open, std::filesystem::path root,
    bool retainRaw) {
    const auto interval = Performance::begin(Performance::activityStoreOpen);
    std::optional<AppController::OpenedStore> opened;
    std::exception_ptr error;
    try {
        makeDataRoot(root);
        opened = open(root / AppController::databaseName, retainRaw);
    } catch (...) {
        error = std::current_exception();
    }
    Performance::end(Performance::activityStoreOpen, interval);
    if (error) std::rethrow_exception(error);
    co_return std::move(*opened);
}

// The model's availability, asked where the question may block.
Platform::Awaitable<std::optional<Intelligence::ModelAvailabilityIssue>> askOffMain(
    std::function<std::optional<Intelligence::ModelAvailabilityIssue>()> ask) {
    co_return ask();
}

// The activity page's listing of `range`, or a cancellation once the store is gone.
Platform::Awaitable<TodayActivity::Source> loadListing(TodayActivityLoader loader,
                                                       std::shared_ptr<LocalStore::Store> store,
                                                       Domain::TimeRange range) {
    if (!store) throw Platform::CancellationError();
    auto loading = loader.load(range, std::move(store));
    co_return co_await std::move(loading);
}

// The runtime as the controller drives it.
class RuntimeLink final : public AppController::RuntimeControl {
public:
    explicit RuntimeLink(std::shared_ptr<Runtime::Runtime> runtime) : runtime_(std::move(runtime)) {}
    Platform::Awaitable<void> start() override { return runtime_->start(); }
    Platform::Awaitable<void> stop() override { return runtime_->stop(); }
    Platform::Stream<Runtime::RuntimeSnapshot> updates() override { return runtime_->updates(); }

private:
    std::shared_ptr<Runtime::Runtime> runtime_;
};

}  // namespace

std::shared_ptr<AppController::RuntimeControl> AppController::runtimeOver(RuntimeParts parts,
                                                                         Platform::Executor executor) {
    return std::make_shared<RuntimeLink>(Runtime::Runtime::create({.configuration = parts.configuration,
                                                                   .capture = std::move(parts.capture),
                                                                   .store = std::move(parts.store),
                                                                   .model = std::move(parts.model),
                                                                   .registry = std::move(parts.registry),
                                                                   .modelLog = std::move(parts.modelLog),
                                                                   .events = std::move(parts.events),
                                                                   .clock = std::move(parts.clock),
                                                                   .executor = std::move(executor)}));
}

bool AppController::isHealthy(const Runtime::RuntimeSnapshot& snapshot) {
    return snapshot.running && !snapshot.failure && !snapshot.focus.suspended;
}

std::shared_ptr<AppController> AppController::create(Services services,
                                                     std::optional<std::filesystem::path> dataDirectory) {
    auto controller = std::make_shared<AppController>(Token{}, std::move(services));
    controller->initialize(std::move(dataDirectory));
    return controller;
}

AppController::AppController(Token, Services services) : services_(std::move(services)) {
    if (!services_.clock) throw std::invalid_argument("AppController needs a clock");
    if (!services_.defaults) services_.defaults = std::make_shared<Platform::InMemoryDefaults>();
    if (!services_.loginItem) services_.loginItem = std::make_shared<Platform::ScriptedLoginItem>();
    if (!services_.systemSettings) services_.systemSettings = std::make_shared<Platform::ScriptedSystemSettings>();
    if (!services_.updates) services_.updates = Platform::makeUpdateFramework();
    if (!services_.modelErrorLog)
        services_.modelErrorLog = [] {
            // The process's log lives as long as the process.
            return std::shared_ptr<Intelligence::ModelErrorLog>(std::shared_ptr<void>(),
                                                                &Intelligence::ModelErrorLog::shared());
        };
    if (!services_.makeRuntime)
        services_.makeRuntime = [executor = services_.background](RuntimeParts parts) {
            return runtimeOver(std::move(parts), executor);
        };
    if (!services_.stopProcess)
        services_.stopProcess = [](const std::string& message) {
            std::fputs((message + "\n").c_str(), stderr);
            std::fflush(stderr);
            std::_Exit(1);
        };
}

AppController::~AppController() {
    for (auto& task : {&subscription_, &runtimeLifecycle_, &preparation_, &activitySubscription_, &permissionPoll_,
                       &modelQuestion_})
        if (*task) (*task)->cancel();
    if (services_.systemEvents) {
        for (auto token : systemObservers_) services_.systemEvents->center().remove(token);
        for (auto token : memoryMonitor_) services_.systemEvents->center().remove(token);
    }
}

void AppController::initialize(std::optional<std::filesystem::path> dataDirectory) {
    // 1. The defaults; launch at login as the login item reports it.
    snapshot.modify([this](Runtime::RuntimeSnapshot& value) {
        value = Runtime::RuntimeSnapshot{};
        value.updatedAt = services_.clock->now();
    });
    launchAtLogin = LaunchAtLogin::state(*services_.loginItem);

    // 3. The page models, each with the current calendar.
    const Platform::Calendar calendar = Platform::Calendar::current();
    focusAnalysis_ = FocusAnalysisFeed::make(
        {.main = services_.main, .clock = services_.clock, .calendar = calendar, .automatic = true});
    activityLog_ = ActivityLogModel::make(services_.main, services_.clock, calendar);
    activityIndex_ = ActivityIndexModel::make(services_.main, services_.clock, calendar, services_.background);

    // 4. The updater, from the bundle's information.
    updater_ = std::make_unique<AppUpdater>(services_.bundle, services_.updates, services_.clock);

    // 5. The model client.
    localModel_ = std::make_shared<Intelligence::IsolatedIntelligence>(Intelligence::IsolatedIntelligence::Parameters{
        .executable = services_.workerExecutable, .timeout = modelTimeout, .clock = services_.clock});
    if (!services_.modelAvailability)
        services_.modelAvailability = [model = std::weak_ptr(localModel_)]()
            -> std::optional<Intelligence::ModelAvailabilityIssue> {
            if (auto strong = model.lock()) return strong->availabilityIssue();
            return Intelligence::ModelAvailabilityIssue::unknown;
        };

    // The widget publication reads the controller's fields on the main thread.
    std::weak_ptr<AppController> weak = weak_from_this();
    widgets_ = std::make_unique<WidgetPublisher>(WidgetPublisher::Parameters{
        .main = services_.main,
        .clock = services_.clock,
        .inputs =
            [weak] {
                auto self = weak.lock();
                return self ? self->widgetInputs() : WidgetPublisher::Inputs{.closing = true};
            },
        .reloadTimelines = services_.reloadTimelines,
        .changed =
            [weak] {
                if (auto self = weak.lock()) self->widgetFailure = self->widgets_->widgetFailure();
            },
        .make = services_.makeWidgetSnapshot});

    // 7 and 10. Isolation and the data root.
    try {
        const DataRoot root = DataRoot::choose(
            {.passed = dataDirectory, .identifier = services_.bundle.identifier(), .resourceRun = services_.resourceRun},
            services_.paths);
        isolated_ = root.isolated;
        dataRoot_ = root.folder;
    } catch (...) {
        // No folder can be named (no home folder): there is nothing to open, and the panel says why.
        isolated_ = true;
        const std::string failure = describe(std::current_exception());
        snapshot.modify([&](Runtime::RuntimeSnapshot& value) { value.failure = failure; });
    }

    // 8. The host settings, loaded then saved at once; one failure scope.
    try {
        settings = HostSettings::load(*services_.defaults);
        settings->save(*services_.defaults);
    } catch (...) {
        settingsFailure = describe(std::current_exception());
    }

    // 9. The interface language.
    Localization::setPreference(settings->language);
    try {
        applyBundleLanguage(*services_.defaults, settings->language);
    } catch (...) {
        settingsFailure = describe(std::current_exception());
    }

    // 11. A resource run attests its paths before anything is opened.
    if (services_.resourceRun) {
        try {
            services_.resourceRun->attest(services_.widgetDirectory);
        } catch (...) {
            services_.stopProcess("Cannot attest resource baseline paths: " + describe(std::current_exception()));
            return;
        }
    }

    // 12.
    prepareStore();

    // 13 and 14. Day and zone changes; memory pressure.
    if (services_.systemEvents) {
        auto& center = services_.systemEvents->center();
        auto onCalendar = [weak, main = services_.main] {
            asio::post(main, [weak] {
                if (auto self = weak.lock()) self->calendarChanged();
            });
        };
        systemObservers_.push_back(center.add(Platform::SystemEventNotification::timeZoneChanged, onCalendar));
        systemObservers_.push_back(center.add(Platform::SystemEventNotification::dayChanged, onCalendar));
        auto onMemory = [weak] {
            if (auto self = weak.lock()) self->memoryPressure();
        };
        memoryMonitor_.push_back(center.add(Platform::SystemEventNotification::memoryWarning, onMemory));
        memoryMonitor_.push_back(center.add(Platform::SystemEventNotification::memoryCritical, onMemory));
    }

    // 15.
    refreshAccessibilityPermission();
}

WidgetPublisher::Inputs AppController::widgetInputs() const {
    return {.isolated = isolated_,
            .resourceRun = services_.resourceRun.has_value(),
            .store = store_,
            .widgetDirectory = services_.widgetDirectory,
            .snapshot = *snapshot,
            .language = settings->language,
            .accessibilityGranted = *accessibilityGranted,
            .closing = closing_};
}

void AppController::publishWidget(bool force) { widgets_->publishWidget(force); }

void AppController::prepareStore() {
    if (preparation_ || store_ || !dataRoot_ || closing_) return;
    const bool retainRaw = services_.bundle.boolean("TolviRetainRawForDiagnostics") == true;
    auto opening = Platform::spawn(services_.background, openOffMain(services_.openStore, *dataRoot_, retainRaw));
    preparation_ = Platform::spawn(services_.main, prepare(weak_from_this(), std::move(opening)));
}

Platform::Awaitable<void> AppController::prepare(std::weak_ptr<AppController> weak,
                                                 Platform::Task<OpenedStore> opening) {
    std::optional<OpenedStore> opened;
    std::exception_ptr error;
    try {
        auto waiting = opening.value();
        opened = co_await std::move(waiting);
    } catch (...) {
        error = std::current_exception();
    }
    auto asking = Platform::isCancelled();
    const bool cancelled = co_await std::move(asking);
    auto self = weak.lock();
    if (cancelled || !self) co_return;
    if (error) {
        self->preparationFailed(error);
    } else {
        self->preparationSucceeded(std::move(*opened));
    }
}

void AppController::preparationFailed(std::exception_ptr error) {
    preparation_.reset();
    const std::string failure = describe(error);
    snapshot.modify([&](Runtime::RuntimeSnapshot& value) { value.failure = failure; });
    focusAnalysis_->setHealthy(false);
    focusAnalysis_->loadingFailed();
}

void AppController::preparationSucceeded(OpenedStore opened) {
    std::weak_ptr<AppController> weak = weak_from_this();

    // 1.
    store_ = opened.store;
    preparation_.reset();
    snapshot.modify([](Runtime::RuntimeSnapshot& value) { value.failure.reset(); });

    // 2. The capture settings: the application never records itself.
    ruvuzavoreduvoz::UiCaptureConfig config;
    config.excludedApps.emplace_back(ownApplication);

    // 3. The model error log.
    std::shared_ptr<Intelligence::ModelErrorLog> modelLog =
        services_.resourceRun ? std::make_shared<Intelligence::ModelErrorLog>(services_.resourceRun->logsDirectory(),
                                                                              resourceRunLogBytes)
                              : services_.modelErrorLog();

    // 4 and 5. The collector and the runtime.
    auto collector = services_.makeCollector(std::move(config), collectorCapacity);
    runtime_ = services_.makeRuntime({.capture = std::move(collector),
                                      .store = store_,
                                      .model = localModel_,
                                      .registry = std::move(opened.registry),
                                      .configuration = configuration,
                                      .modelLog = std::move(modelLog),
                                      .events = Runtime::WorkflowEvents::create(services_.background),
                                      .clock = services_.clock});

    // 6. The snapshot loop.
    subscription_ = Platform::spawn(services_.main, followSnapshots(weak, runtime_->updates()));

    // 7. The popover's cache.
    focusAnalysis_->attach(FocusAnalysisFeed::cacheOver(store_, services_.background));

    // 8. The review page's log.
    activityLog_->connect(store_, [weak] {
        auto self = weak.lock();
        return self && isHealthy(*self->snapshot);
    });

    // 9. The activity page's listing.
    activityIndex_->setListing(
        [store = std::weak_ptr(store_), loader = TodayActivityLoader(services_.clock)](Domain::TimeRange range) {
            return loadListing(loader, store.lock(), range);
        });
    if (activityIndex_->visible()) activityIndex_->reload();

    // 10. The activity-change loop.
    activitySubscription_ = Platform::spawn(services_.main, followActivity(weak, store_->activityChanges()));

    // 11 and 12.
    refreshAccessibilityPermission();
    publishWidget(true);
}

Platform::Awaitable<void> AppController::followSnapshots(std::weak_ptr<AppController> weak,
                                                         Platform::Stream<Runtime::RuntimeSnapshot> updates) {
    for (;;) {
        auto next = updates.next();
        std::optional<Runtime::RuntimeSnapshot> received = co_await std::move(next);
        if (!received) co_return;
        auto self = weak.lock();
        if (!self) co_return;
        const bool healthy = isHealthy(*received);
        self->snapshot = std::move(*received);
        self->publishWidget(false);
        self->focusAnalysis_->setHealthy(healthy);
    }
}

Platform::Awaitable<void> AppController::followActivity(std::weak_ptr<AppController> weak,
                                                        Platform::Stream<std::int64_t> changes) {
    for (;;) {
        auto next = changes.next();
        std::optional<std::int64_t> received = co_await std::move(next);
        if (!received) co_return;
        auto asking = Platform::isCancelled();
        if (co_await std::move(asking)) co_return;
        auto self = weak.lock();
        if (!self) co_return;
        self->activityLog_->invalidate();
        self->activityIndex_->invalidate();
    }
}

void AppController::refreshAccessibilityPermission() {
    if (closing_) return;

    const bool granted = services_.accessibilityTrusted && services_.accessibilityTrusted();
    const bool changed = granted != *accessibilityGranted;
    if (changed) accessibilityGranted = granted;

    if (services_.modelAvailabilityBlocks) {
        askModelAvailability();
    } else {
        const std::optional<Intelligence::ModelAvailabilityIssue> issue = services_.modelAvailability();
        if (issue != *modelIssue) modelIssue = issue;
    }

    if (changed) publishWidget(true);

    if (granted) {
        if (permissionPoll_) {
            permissionPoll_->cancel();
            permissionPoll_.reset();
        }
    } else if (!permissionPoll_) {
        permissionPoll_ = Platform::spawn(services_.main, poll(weak_from_this(), services_.clock));
    }

    if (granted && !began_ && runtime_) {
        startRuntime();
    } else if (!granted && began_) {
        stopRuntime();
    }
}

void AppController::askModelAvailability() {
    if (modelQuestion_) return;
    auto asking = Platform::spawn(services_.background, askOffMain(services_.modelAvailability));
    modelQuestion_ = Platform::spawn(services_.main, publishModelAvailability(weak_from_this(), std::move(asking)));
}

Platform::Awaitable<void> AppController::publishModelAvailability(
    std::weak_ptr<AppController> weak, Platform::Task<std::optional<Intelligence::ModelAvailabilityIssue>> asking) {
    std::optional<Intelligence::ModelAvailabilityIssue> issue = Intelligence::ModelAvailabilityIssue::unknown;
    try {
        auto waiting = asking.value();
        issue = co_await std::move(waiting);
    } catch (...) {
        // A question that failed or was cancelled: the cause is unknown.
    }
    auto self = weak.lock();
    if (!self) co_return;
    self->modelQuestion_.reset();
    if (self->closing_) co_return;
    if (issue != *self->modelIssue) self->modelIssue = issue;
}

Platform::Awaitable<void> AppController::poll(std::weak_ptr<AppController> weak,
                                              std::shared_ptr<Platform::Clock> clock) {
    for (;;) {
        auto sleeping = clock->sleep(permissionPollInterval);
        co_await std::move(sleeping);
        auto self = weak.lock();
        if (!self) co_return;
        self->refreshAccessibilityPermission();
    }
}

void AppController::startRuntime() {
    began_ = true;
    // The start is asked for now, so that the runtime serves the requests in the order they came.
    auto starting = Platform::spawn(services_.main, runtime_->start());
    runtimeLifecycle_ =
        Platform::spawn(services_.main, startThenMaybeStop(weak_from_this(), runtime_, std::move(starting), services_.main));
}

Platform::Awaitable<void> AppController::startThenMaybeStop(std::weak_ptr<AppController> weak,
                                                            std::shared_ptr<RuntimeControl> runtime,
                                                            Platform::Task<void> starting, Platform::Executor main) {
    std::exception_ptr error;
    try {
        auto waiting = starting.value();
        co_await std::move(waiting);
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        auto self = weak.lock();
        if (self && !self->closing_) {
            const std::string failure = describe(error);
            self->snapshot.modify([&](Runtime::RuntimeSnapshot& value) { value.failure = failure; });
            self->began_ = false;
        }
        co_return;
    }
    auto asking = Platform::isCancelled();
    if (co_await std::move(asking)) {
        // Withdrawn or closing while it started: undone at once. The stop runs to its end whatever
        // happens to this task.
        auto stopping = Platform::spawn(main, runtime->stop());
        auto waiting = stopping.value();
        co_await std::move(waiting);
    }
}

void AppController::stopRuntime() {
    began_ = false;
    focusAnalysis_->setHealthy(false);
    if (runtimeLifecycle_) runtimeLifecycle_->cancel();
    Platform::Task<void> stopping;
    if (runtime_) stopping = Platform::spawn(services_.main, runtime_->stop());
    runtimeLifecycle_ = Platform::spawn(services_.main, awaitStop(shared_from_this(), std::move(stopping)));
}

Platform::Awaitable<void> AppController::awaitStop(std::shared_ptr<AppController> self, Platform::Task<void> stopping) {
    if (stopping.isValid()) {
        try {
            auto waiting = stopping.value();
            co_await std::move(waiting);
        } catch (...) {
            // A stop never fails; nothing to report if one does.
        }
    }
    self.reset();
}

void AppController::calendarChanged() {
    focusAnalysis_->calendarChanged();
    const Platform::Calendar calendar = Platform::Calendar::current();
    activityLog_->calendarChanged(calendar);
    activityIndex_->setCalendar(calendar);
    activityIndex_->index = std::nullopt;
    activityIndex_->reload();
    publishWidget(true);
}

void AppController::memoryPressure() {
    focusAnalysis_->memoryPressure();
    activityLog_->memoryPressure();
    if (!activityIndex_->visible()) activityIndex_->index = std::nullopt;
}

Platform::Awaitable<void> AppController::shutdown() { return shutdownSteps(shared_from_this()); }

Platform::Awaitable<void> AppController::shutdownSteps(std::shared_ptr<AppController> self) {
    AppController& c = *self;
    // 1 to 8: nothing new starts, and what runs is told to stop.
    c.closing_ = true;
    if (c.runtimeLifecycle_) c.runtimeLifecycle_->cancel();
    if (c.permissionPoll_) {
        c.permissionPoll_->cancel();
        c.permissionPoll_.reset();
    }
    if (c.preparation_) {
        c.preparation_->cancel();
        c.preparation_.reset();
    }
    c.focusAnalysis_->shutdown();
    c.activityLog_->shutdown();
    c.activityIndex_->shutdown();
    if (c.activitySubscription_) c.activitySubscription_->cancel();
    if (c.services_.systemEvents) {
        for (auto token : c.systemObservers_) c.services_.systemEvents->center().remove(token);
        for (auto token : c.memoryMonitor_) c.services_.systemEvents->center().remove(token);
    }
    c.systemObservers_.clear();
    c.memoryMonitor_.clear();

    // 9. The last start or stop ends.
    if (c.runtimeLifecycle_) {
        try {
            auto waiting = c.runtimeLifecycle_->value();
            co_await std::move(waiting);
        } catch (...) {
        }
    }
    // 10. The runtime stops: capture ends and the shutdown gap is recorded.
    if (c.runtime_) {
        auto stopping = Platform::spawn(c.services_.main, c.runtime_->stop());
        try {
            auto waiting = stopping.value();
            co_await std::move(waiting);
        } catch (...) {
        }
    }
    // 11.
    if (c.subscription_) c.subscription_->cancel();
    // 12 to 14. The last publication, as neither healthy nor running, and every publication a
    // pending forced request starts meanwhile.
    try {
        auto idle = c.widgets_->awaitIdle();
        co_await std::move(idle);
        c.publishWidget(true);
        auto last = c.widgets_->awaitIdle();
        co_await std::move(last);
    } catch (...) {
    }
}

Expression AppController::visualState() const {
    if (snapshot->failure) return Expression::failed;
    if (!*accessibilityGranted) return Expression::failed;
    if (snapshot->focus.running()) return Expression::absorbed;
    if (snapshot->focus.verdict == Domain::FocusVerdict::notDeepWork) return Expression::daydreaming;
    return Expression::idle;
}

std::optional<AppController::Notice> AppController::notice() const {
    if (snapshot->failure) return Notice{Notice::Failure{*snapshot->failure}};
    if (!*accessibilityGranted) return Notice{Notice::Accessibility{}};
    if (*modelIssue) return Notice{Notice::Model{**modelIssue}};
    return std::nullopt;
}

void AppController::resolveNotice() {
    const std::optional<Notice> current = notice();
    if (current) {
        if (const auto* model = std::get_if<Notice::Model>(&current->value)) {
            if (model->issue == Intelligence::ModelAvailabilityIssue::notEnabled) {
                openAppleIntelligenceSettings(*services_.systemSettings);
                return;
            }
            settingsPage = SettingsPage::privacy;
        }
    }
    if (showSettings) showSettings();
}

void AppController::saveSettings() {
    try {
        settings->save(*services_.defaults);
        settingsFailure = std::nullopt;
    } catch (...) {
        settingsFailure = describe(std::current_exception());
    }
}

void AppController::setLaunchAtLogin(bool enabled) {
    try {
        LaunchAtLogin::set(*services_.loginItem, enabled);
    } catch (...) {
        settingsFailure = describe(std::current_exception());
        return;
    }
    launchAtLogin = LaunchAtLogin::state(*services_.loginItem);
}

void AppController::refreshLaunchAtLogin() { launchAtLogin = LaunchAtLogin::state(*services_.loginItem); }

void AppController::applyBundleLanguage(Platform::UserDefaults& defaults,
                                        std::optional<Localization::Language> language) {
    if (language) {
        defaults.set(languagesKey, Platform::UserDefaults::TextList{std::string(language->rawValue())});
    } else {
        defaults.remove(languagesKey);
    }
}

std::string AppController::systemAddress(std::string_view anchor) {
    return std::string(Platform::SystemSettingsAddress::privacyAndSecurity) + std::string(anchor);
}

std::string AppController::modelSettingsAddress() { return std::string(Platform::SystemSettingsAddress::onDeviceModel); }

void AppController::openSystem(Platform::SystemSettings& settings, std::string_view anchor) {
    const std::string address = systemAddress(anchor);
    if (!Platform::Url::parse(address)) return;
    settings.open(address);
}

void AppController::openAppleIntelligenceSettings(Platform::SystemSettings& settings) {
    const std::string address = modelSettingsAddress();
    if (!Platform::Url::parse(address)) return;
    settings.open(address);
}

}  // namespace MacHost
