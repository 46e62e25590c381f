#include "MacHost/Composition/AppController.hpp"

#include "LocalStore/Store/Store.hpp"
#include "Localization/PreferenceScope.hpp"
#include "MacHost/ShellTestSupport.hpp"
#include "Platform/Concurrency/ManualExecutor.hpp"
#include "Platform/Concurrency/Task.hpp"
#include "Platform/Concurrency/VirtualClock.hpp"
#include "Capture/Collector/Collector.hpp"
#include "Platform/Accessibility/ScriptedAccessibility.hpp"
#include "Platform/Foundation/Json.hpp"
#include "Platform/Workspace/ScriptedWorkspace.hpp"
#include "ruvuzavoreduvoz/Recorder/UiRecorder.hpp"
#include "Support/BuildPaths.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace MacHost {
namespace {

using Intelligence::ModelAvailabilityIssue;
using Notice = AppController::Notice;
using Platform::Instant;

// What the fakes were asked, in order.
using Log = std::vector<std::string>;

bool contains(const Log& log, const std::string& entry) {
    return std::find(log.begin(), log.end(), entry) != log.end();
}

std::ptrdiff_t position(const Log& log, const std::string& entry) {
    auto found = std::find(log.begin(), log.end(), entry);
    return found == log.end() ? -1 : found - log.begin();
}

std::ptrdiff_t count(const Log& log, const std::string& entry) { return std::count(log.begin(), log.end(), entry); }

// The entries of `log` from the first `from` on.
Log after(const Log& log, const std::string& from) {
    auto found = std::find(log.begin(), log.end(), from);
    return Log(found, log.end());
}

// The entries that are not widget publications (those run as tasks of their own).
Log withoutWidgets(const Log& log) {
    Log kept;
    for (const auto& entry : log)
        if (entry.rfind("widget", 0) != 0) kept.push_back(entry);
    return kept;
}

// A runtime that records its starts and stops; a start may take virtual time or fail.
class FakeRuntime final : public AppController::RuntimeControl {
public:
    FakeRuntime(Log& log, std::shared_ptr<Platform::VirtualClock> clock) : log_(log), clock_(std::move(clock)) {}

    Platform::Awaitable<void> start() override {
        log_.push_back("start");
        if (startDelay > 0) {
            auto sleeping = clock_->sleep(startDelay);
            co_await std::move(sleeping);
        }
        if (startFailure) std::rethrow_exception(startFailure);
        running = true;
        log_.push_back("started");
    }
    Platform::Awaitable<void> stop() override {
        log_.push_back("stop");
        if (onStop) onStop();
        running = false;
        co_return;
    }
    Platform::Stream<Runtime::RuntimeSnapshot> updates() override {
        log_.push_back("updates");
        if (onUpdates) onUpdates();
        return pair.stream;
    }

    std::exception_ptr startFailure;
    double startDelay = 0;
    std::function<void()> onUpdates;
    std::function<void()> onStop;
    bool running = false;
    Platform::StreamPair<Runtime::RuntimeSnapshot> pair =
        Platform::makeStream<Runtime::RuntimeSnapshot>(Platform::StreamBuffering::keepingNewest(1));

private:
    Log& log_;
    std::shared_ptr<Platform::VirtualClock> clock_;
};

// Defaults whose writes fail while `failing` is set.
class FlakyDefaults final : public Platform::UserDefaults {
public:
    std::optional<Value> value(std::string_view key) const override { return kept.value(key); }
    void set(std::string_view key, Value value) override {
        if (failing) throw std::runtime_error("disk full");
        kept.set(key, std::move(value));
    }
    void remove(std::string_view key) override {
        if (failing) throw std::runtime_error("disk full");
        kept.remove(key);
    }

    Platform::InMemoryDefaults kept;
    bool failing = false;
};

// A controller over fakes: the main thread, the background and the store are manual executors
// the test runs; time is virtual; every folder is below a temporary one.
struct Harness {
    Harness() {
        clock = std::make_shared<Platform::VirtualClock>(
            Platform::VirtualClock::Parameters{.now = Instant(700000000), .executor = &main});
        runtime = std::make_shared<FakeRuntime>(log, clock);
        runtime->onUpdates = [this] { cacheAtUpdates = feedHasCache(); };
        runtime->onStop = [this] { cacheAtStops.push_back(feedHasCache()); };
        events = std::make_shared<Platform::ScriptedSystemEvents>(
            std::make_shared<Platform::ExecutorMainThread>(main.executor()));
        environment["XDG_DATA_HOME"] = (folder.path() / "data-home").string();
    }

    // Every task of the controller ends before the executors go: a sleep still pending on the
    // virtual clock would hold its task for ever.
    ~Harness() {
        if (controller && !controller->closing()) {
            auto task = Platform::spawn(main.executor(), controller->shutdown());
            settle();
        }
        settle();
    }

    AppController::Services services() {
        AppController::Services s;
        s.main = main.executor();
        s.background = background.executor();
        s.clock = clock;
        s.bundle = Platform::BundleInfo::fromJson(
            identifier ? nlohmann::json{{"CFBundleIdentifier", *identifier}} : nlohmann::json::object());
        s.paths = Platform::Paths(Platform::Paths::Source{
            .variable = [this](std::string_view name) -> std::optional<std::string> {
                auto found = environment.find(std::string(name));
                if (found == environment.end()) return std::nullopt;
                return found->second;
            },
            .passwordHome = [this] { return std::optional<std::string>((folder.path() / "home").string()); },
            .workingDirectory = [this] { return std::optional<std::string>((folder.path() / "cwd").string()); }});
        s.resourceRun = resourceRun;
        s.accessibilityTrusted = [this] {
            log.push_back("permission");
            cacheAtChecks.push_back(feedHasCache());
            return trusted;
        };
        s.modelAvailability = [this] {
            log.push_back("model");
            return issue;
        };
        s.openStore = [this](const std::filesystem::path& database, bool retainRaw) {
            log.push_back("open");
            openedAt = database;
            if (openFailure) std::rethrow_exception(openFailure);
            auto store = LocalStore::Store::open({.url = database,
                                                  .retainRawForDiagnostics = retainRaw,
                                                  .executor = main.executor(),
                                                  .clock = clock});
            return AppController::OpenedStore{.store = std::move(store), .registry = {}};
        };
        s.makeCollector = [this](ruvuzavoreduvoz::UiCaptureConfig config, std::int64_t capacity)
            -> std::shared_ptr<Capture::Capturing> {
            log.push_back("collector");
            excludedApps = config.excludedApps;
            collectorCapacity = capacity;
            return nullptr;
        };
        s.makeRuntime = [this](AppController::RuntimeParts parts) -> std::shared_ptr<AppController::RuntimeControl> {
            log.push_back("runtime");
            runtimeParts = std::move(parts);
            return runtime;
        };
        s.modelErrorLog = [this] {
            return std::make_shared<Intelligence::ModelErrorLog>(folder.path() / "model-log", 1000);
        };
        s.systemEvents = events;
        s.loginItem = loginItem;
        s.defaults = defaults;
        s.systemSettings = systemSettings;
        s.widgetDirectory = folder.path() / "widgets";
        s.makeWidgetSnapshot = [this](FocusWidgets::StatisticsSnapshot::MakeParameters parameters)
            -> Platform::Awaitable<FocusWidgets::StatisticsSnapshot> {
            log.push_back(parameters.healthy || parameters.running ? "widget.live" : "widget");
            co_return FocusWidgets::StatisticsSnapshot{.updatedAt = parameters.at};
        };
        s.stopProcess = [this](const std::string& message) { stopped = message; };
        return s;
    }

    void create(std::optional<std::filesystem::path> passed = std::nullopt) {
        controller = AppController::create(services(), std::move(passed));
        settle();
    }

    // Runs the main thread and the background until neither has anything ready.
    void settle() {
        while (main.drain() + background.drain() > 0) {
        }
    }

    // Creates the controller and opens its store.
    void createOpen(std::optional<std::filesystem::path> passed = std::nullopt) {
        create(std::move(passed));
        settle();
        ASSERT_TRUE(controller->store());
    }

    void shutdown() {
        auto task = Platform::spawn(main.executor(), controller->shutdown());
        settle();
        ASSERT_TRUE(task.isDone());
    }

    // The controller sets the process's interface language from the settings; taken back at the end.
    PreferenceScope preference{std::nullopt};
    testing::TemporaryFolder folder;
    Platform::ManualExecutor main;
    Platform::ManualExecutor background;
    std::shared_ptr<Platform::VirtualClock> clock;
    Log log;
    std::map<std::string, std::string> environment;
    std::optional<std::string> identifier = std::string(DataRoot::productionIdentifier);
    std::optional<ResourceRun> resourceRun;
    bool trusted = false;
    std::optional<ModelAvailabilityIssue> issue;
    std::exception_ptr openFailure;
    std::optional<std::filesystem::path> openedAt;
    std::vector<std::string> excludedApps;
    std::int64_t collectorCapacity = 0;
    std::optional<AppController::RuntimeParts> runtimeParts;
    std::shared_ptr<FakeRuntime> runtime;
    // Whether the popover's feed had its cache at each permission check, when the snapshot loop
    // began and at each stop of the runtime.
    bool feedHasCache() const { return controller && controller->focusAnalysis()->hasCache(); }
    std::vector<bool> cacheAtChecks;
    std::optional<bool> cacheAtUpdates;
    std::vector<bool> cacheAtStops;
    std::shared_ptr<Platform::ScriptedSystemEvents> events;
    std::shared_ptr<Platform::ScriptedLoginItem> loginItem = std::make_shared<Platform::ScriptedLoginItem>();
    std::shared_ptr<FlakyDefaults> defaults = std::make_shared<FlakyDefaults>();
    std::shared_ptr<Platform::ScriptedSystemSettings> systemSettings =
        std::make_shared<Platform::ScriptedSystemSettings>();
    std::optional<std::string> stopped;
    std::shared_ptr<AppController> controller;
    std::weak_ptr<Capture::Capturing> collector;
};

// ---- Data root ------------------------------------------------------------------------------

TEST(DataRootTest, ChoosesTheFolderAndIsolationFirstMatchWins) {
    const Platform::Paths::Source base{
        .variable = {},
        .passwordHome = [] { return std::optional<std::string>("/home/u"); },
        .workingDirectory = [] { return std::optional<std::string>("/work/here"); }};
    struct Case {
        const char* name;
        std::optional<std::string> identifier;
        std::optional<std::string> variable;  // TOLVI_DATA_DIRECTORY
        std::optional<std::filesystem::path> passed;
        bool resourceRun;
        std::filesystem::path folder;
        bool isolated;
    };
    const std::vector<Case> cases{
        {"production", "app.tolvi.mac", std::nullopt, std::nullopt, false, "/home/u/.local/share/tolvi", false},
        {"another identifier", "app.tolvi.dev", std::nullopt, std::nullopt, false,
         "/home/u/.local/share/tolvi-validation", true},
        {"no identifier", std::nullopt, std::nullopt, std::nullopt, false, "/home/u/.local/share/tolvi-validation",
         true},
        {"identifier differs in case", "app.tolvi.MAC", std::nullopt, std::nullopt, false,
         "/home/u/.local/share/tolvi-validation", true},
        {"empty variable", "app.tolvi.mac", "", std::nullopt, false, "/work/here", true},
        {"absolute variable", "app.tolvi.mac", "/x", std::nullopt, false, "/x", true},
        {"relative variable", "app.tolvi.mac", "d/../e/", std::nullopt, false, "/work/here/e", true},
        {"passed folder", "app.tolvi.mac", std::nullopt, "/p", false, "/p", true},
        {"passed before the variable", "app.tolvi.mac", "/x", "/p", false, "/p", true},
        {"resource run before all", "app.tolvi.mac", "/x", "/p", true, "/run/data", true},
        {"resource run alone", "app.tolvi.mac", std::nullopt, std::nullopt, true, "/run/data", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Platform::Paths::Source source = base;
        source.variable = [&c](std::string_view name) -> std::optional<std::string> {
            if (name == "TOLVI_DATA_DIRECTORY") return c.variable;
            return std::nullopt;
        };
        DataRoot::Inputs inputs{.passed = c.passed, .identifier = c.identifier};
        if (c.resourceRun) inputs.resourceRun = ResourceRun{.root = "/run"};
        const DataRoot root = DataRoot::choose(inputs, Platform::Paths(source));
        EXPECT_EQ(root.folder, c.folder);
        EXPECT_EQ(root.isolated, c.isolated);
    }
}

TEST(AppControllerTest, DataRootOfTheProductionRunIsBelowTheDataHome) {
    Harness h;
    h.createOpen();
    EXPECT_FALSE(h.controller->isolated());
    EXPECT_EQ(h.controller->dataRoot(), h.folder.path() / "data-home" / "tolvi");
    EXPECT_EQ(h.openedAt, h.folder.path() / "data-home" / "tolvi" / "activity.sqlite");
    // Made private to the user, with its missing parents.
    const auto perms = std::filesystem::status(*h.controller->dataRoot()).permissions();
    EXPECT_EQ(perms & std::filesystem::perms::all, std::filesystem::perms::owner_all);
}

TEST(AppControllerTest, ResourceRunUsesItsDataFolderAndAttestsBeforeTheStoreOpens) {
    Harness h;
    const std::filesystem::path runRoot = h.folder.path() / "run";
    std::filesystem::create_directories(runRoot);
    h.resourceRun = ResourceRun{.root = runRoot};
    h.controller = AppController::create(h.services(), h.folder.path() / "passed");
    // Nothing has run yet: the attestation is written, the store not opened.
    EXPECT_TRUE(std::filesystem::exists(runRoot / ResourceRun::attestationName));
    EXPECT_FALSE(contains(h.log, "open"));
    h.settle();
    EXPECT_EQ(h.openedAt, runRoot / "data" / "activity.sqlite");
    ASSERT_TRUE(h.runtimeParts);
    EXPECT_EQ(h.runtimeParts->modelLog->directory(), runRoot / "logs");
    EXPECT_FALSE(h.stopped);
}

TEST(AppControllerTest, AnAttestationThatFailsStopsTheProcessWithItsMessage) {
    Harness h;
    // The run's root is a file: nothing can be written below it.
    h.resourceRun = ResourceRun{.root = h.folder.path() / "file"};
    testing::writeFile(h.folder.path() / "file", "x");
    h.controller = AppController::create(h.services());
    ASSERT_TRUE(h.stopped);
    EXPECT_EQ(h.stopped->rfind("Cannot attest resource baseline paths: ", 0), 0u) << *h.stopped;
    h.settle();
    EXPECT_FALSE(contains(h.log, "open"));
}

// ---- Creation and store preparation -----------------------------------------------------------

TEST(AppControllerTest, CreationPublishesTheDefaults) {
    Harness h;
    h.loginItem->currentStatus = Platform::LoginItem::requiresApproval;
    h.create();
    const AppController& c = *h.controller;
    EXPECT_EQ(*c.settings, HostSettings{});
    EXPECT_EQ(*c.settingsPage, SettingsPage::review);
    EXPECT_FALSE(*c.accessibilityGranted);
    EXPECT_FALSE(*c.settingsFailure);
    EXPECT_EQ(*c.launchAtLogin, LaunchAtLogin::State::awaitingApproval);
    EXPECT_FALSE(c.snapshot->running);
    EXPECT_TRUE(c.snapshot->focus.suspended);
    EXPECT_EQ(c.snapshot->focus.verdict, Domain::FocusVerdict::insufficientEvidence);
    EXPECT_EQ(c.snapshot->updatedAt, Instant(700000000));
    // The settings were saved back at once.
    EXPECT_TRUE(h.defaults->data(HostSettings::defaultsKey));
}

TEST(AppControllerTest, SettingsThatCannotBeLoadedLeaveTheDefaultsAndTheFailure) {
    Harness h;
    const std::string garbage = "not json";
    h.defaults->set(HostSettings::defaultsKey, Platform::UserDefaults::Data(garbage.begin(), garbage.end()));
    h.create();
    EXPECT_TRUE(*h.controller->settingsFailure);
    EXPECT_EQ(*h.controller->settings, HostSettings{});
    // What was stored is kept.
    EXPECT_EQ(h.defaults->data(HostSettings::defaultsKey), Platform::UserDefaults::Data(garbage.begin(), garbage.end()));
}

TEST(AppControllerTest, PreparationRunsItsStepsInOrder) {
    Harness h;
    h.trusted = true;
    h.create();
    // Before the store: the permission was checked, nothing started.
    EXPECT_EQ(h.log, (Log{"permission", "model", "open", "collector", "runtime", "updates", "permission", "model",
                          "start", "started", "widget"}))
        << ::testing::PrintToString(h.log);
    // The feed got its cache after the snapshot loop began and before the permission was checked.
    EXPECT_EQ(h.cacheAtUpdates, false);
    EXPECT_EQ(h.cacheAtChecks, (std::vector<bool>{false, true}));
    EXPECT_EQ(h.excludedApps.back(), "Tolvi");
    EXPECT_EQ(h.collectorCapacity, 32);
    ASSERT_TRUE(h.runtimeParts);
    const auto& configuration = h.runtimeParts->configuration;
    EXPECT_EQ(configuration.evaluationInterval, 30);
    EXPECT_EQ(configuration.contextWindow, 300);
    EXPECT_EQ(configuration.tickInterval, 1);
    EXPECT_EQ(configuration.processingInterval, 0.25);
    EXPECT_EQ(configuration.rawCleanupInterval, 60);
    EXPECT_EQ(configuration.retentionInterval, 3600);
    EXPECT_EQ(h.runtimeParts->store, h.controller->store());
    EXPECT_EQ(h.runtimeParts->model, h.controller->localModel());
    EXPECT_EQ(h.runtimeParts->modelLog->directory(), h.folder.path() / "model-log");
    EXPECT_TRUE(h.controller->focusAnalysis()->hasCache());
    EXPECT_FALSE(h.controller->preparing());
    EXPECT_TRUE(h.controller->began());

    // The activity page has its listing: shown, it reads the store.
    h.controller->activityIndex()->setVisible(true);
    h.settle();
    EXPECT_TRUE(*h.controller->activityIndex()->index);
}

TEST(AppControllerTest, AnOpenPopoverReadsOnceTheStoreIsOpen) {
    Harness h;
    h.controller = AppController::create(h.services());
    h.main.drain();
    FocusAnalysisFeed& feed = *h.controller->focusAnalysis();
    feed.popoverShown();
    EXPECT_FALSE(feed.subscribed());
    h.settle();
    EXPECT_TRUE(feed.hasCache());
    EXPECT_TRUE(feed.subscribed());
    EXPECT_TRUE(feed.lastRead());
}

TEST(AppControllerTest, AFailedPreparationIsShownAndARetryThatSucceedsClearsIt) {
    Harness h;
    h.trusted = true;
    h.openFailure = std::make_exception_ptr(std::runtime_error("database is locked"));
    h.create();
    EXPECT_EQ(h.controller->snapshot->failure, "database is locked");
    EXPECT_EQ(after(h.log, "open"), (Log{"open"}));
    const FocusAnalysisFeed& feed = *h.controller->focusAnalysis();
    EXPECT_FALSE(feed.healthy());
    EXPECT_TRUE(*feed.failed);
    EXPECT_FALSE(*feed.loading);
    EXPECT_FALSE(feed.hasCache());
    EXPECT_FALSE(h.controller->preparing());
    EXPECT_FALSE(h.controller->store());
    EXPECT_EQ(h.controller->visualState(), Expression::failed);

    h.openFailure = nullptr;
    h.controller->prepareStore();
    h.settle();
    EXPECT_FALSE(h.controller->snapshot->failure);
    ASSERT_TRUE(h.controller->store());
    EXPECT_TRUE(h.runtime->running);
    // Open now: another preparation does nothing.
    h.log.clear();
    h.controller->prepareStore();
    h.settle();
    EXPECT_FALSE(contains(h.log, "open"));
}

TEST(AppControllerTest, AResultArrivingAfterShutdownIsDropped) {
    Harness h;
    h.controller = AppController::create(h.services());
    h.main.drain();
    // The store is still opening when the application quits.
    auto shutdown = Platform::spawn(h.main.executor(), h.controller->shutdown());
    h.main.drain();
    EXPECT_TRUE(shutdown.isDone());
    h.settle();
    EXPECT_TRUE(contains(h.log, "open"));
    EXPECT_FALSE(h.controller->store());
    EXPECT_FALSE(contains(h.log, "collector"));
    EXPECT_FALSE(h.controller->snapshot->failure);
    // Without a store the last publication writes nothing.
    EXPECT_FALSE(contains(h.log, "widget"));
}

// ---- Permission ---------------------------------------------------------------------------------

TEST(AppControllerTest, AMissingPermissionIsCheckedEveryTwoSecondsUntilGranted) {
    Harness h;
    h.createOpen();
    EXPECT_TRUE(h.controller->polling());
    EXPECT_FALSE(contains(h.log, "start"));
    const auto checks = count(h.log, "permission");
    h.clock->advance(1.9);
    EXPECT_EQ(count(h.log, "permission"), checks);
    h.clock->advance(0.1);
    EXPECT_EQ(count(h.log, "permission"), checks + 1);
    h.clock->advance(2);
    EXPECT_EQ(count(h.log, "permission"), checks + 2);

    // Granted: the next poll starts the runtime, and the poll ends.
    h.trusted = true;
    h.clock->advance(2);
    h.settle();
    EXPECT_TRUE(*h.controller->accessibilityGranted);
    EXPECT_TRUE(h.runtime->running);
    EXPECT_FALSE(h.controller->polling());
    const auto granted = count(h.log, "permission");
    h.clock->advance(60);
    EXPECT_EQ(count(h.log, "permission"), granted);
    // The change of permission forced a publication.
    EXPECT_TRUE(contains(after(h.log, "start"), "widget"));
}

TEST(AppControllerTest, APermissionGrantedBeforeTheStoreStartsAtThePreparationsEnd) {
    Harness h;
    h.trusted = true;
    h.controller = AppController::create(h.services());
    h.main.drain();
    EXPECT_TRUE(*h.controller->accessibilityGranted);
    EXPECT_FALSE(h.controller->polling());
    EXPECT_FALSE(h.controller->began());
    EXPECT_FALSE(contains(h.log, "start"));
    h.settle();
    EXPECT_GT(position(h.log, "start"), position(h.log, "updates"));
    EXPECT_EQ(h.cacheAtChecks, (std::vector<bool>{false, true}));
    EXPECT_TRUE(h.runtime->running);
}

TEST(AppControllerTest, WithdrawnThenGrantedQueuesAStopThenAStartAndEndsStarted) {
    Harness h;
    h.trusted = true;
    h.createOpen();
    ASSERT_TRUE(h.runtime->running);
    Runtime::RuntimeSnapshot healthy;
    healthy.running = true;
    healthy.focus.suspended = false;
    h.runtime->pair.continuation.yield(healthy);
    h.settle();
    ASSERT_TRUE(h.controller->focusAnalysis()->healthy());
    h.log.clear();

    h.trusted = false;
    h.controller->refreshAccessibilityPermission();
    EXPECT_FALSE(h.controller->began());
    // The feed hears of it at once.
    EXPECT_FALSE(h.controller->focusAnalysis()->healthy());
    EXPECT_TRUE(h.controller->polling());
    h.trusted = true;
    h.controller->refreshAccessibilityPermission();
    EXPECT_TRUE(h.controller->began());
    h.settle();
    EXPECT_LT(position(h.log, "stop"), position(h.log, "start"));
    EXPECT_TRUE(h.runtime->running);
    EXPECT_FALSE(h.controller->polling());
}

TEST(AppControllerTest, AStartThatWasWithdrawnWhileRunningIsUndoneWhenItReturns) {
    Harness h;
    // Shorter than a poll.
    h.runtime->startDelay = 1.5;
    h.trusted = true;
    h.createOpen();
    ASSERT_TRUE(contains(h.log, "start"));
    h.trusted = false;
    h.controller->refreshAccessibilityPermission();
    h.settle();
    // The stop was asked for while the start ran; the start's own task stops again once it returns.
    h.clock->advance(1.5);
    h.settle();
    EXPECT_EQ(withoutWidgets(after(h.log, "start")),
              (Log{"start", "permission", "model", "stop", "started", "stop"}))
        << ::testing::PrintToString(h.log);
    EXPECT_FALSE(h.runtime->running);
}

TEST(AppControllerTest, AFailingStartSetsTheFailureAndIsTriedAgainAtTheNextCheck) {
    Harness h;
    h.trusted = true;
    h.runtime->startFailure = std::make_exception_ptr(std::runtime_error("accessibility refused"));
    h.createOpen();
    EXPECT_EQ(h.controller->snapshot->failure, "accessibility refused");
    EXPECT_FALSE(h.controller->began());
    EXPECT_EQ(h.controller->notice(), (Notice{Notice::Failure{"accessibility refused"}}));
    // Granted: no poll; the next explicit check starts again.
    EXPECT_FALSE(h.controller->polling());
    h.runtime->startFailure = nullptr;
    h.controller->refreshAccessibilityPermission();
    h.settle();
    EXPECT_TRUE(h.runtime->running);
    EXPECT_TRUE(h.controller->began());
}

TEST(AppControllerTest, TheModelsAvailabilityIsPublishedWhenItChanges) {
    Harness h;
    h.trusted = true;
    h.issue = ModelAvailabilityIssue::notReady;
    h.createOpen();
    EXPECT_EQ(*h.controller->modelIssue, ModelAvailabilityIssue::notReady);
    int told = 0;
    h.controller->modelIssue.observe([&](const auto&) { ++told; });
    h.controller->refreshAccessibilityPermission();
    EXPECT_EQ(told, 0);
    h.issue = std::nullopt;
    h.controller->refreshAccessibilityPermission();
    EXPECT_EQ(told, 1);
    EXPECT_FALSE(*h.controller->modelIssue);
}

// ---- Snapshots and store changes ------------------------------------------------------------

TEST(AppControllerTest, EachSnapshotIsStoredAndItsHealthToldToTheFeed) {
    Harness h;
    h.trusted = true;
    h.createOpen();
    h.log.clear();
    Runtime::RuntimeSnapshot healthy;
    healthy.running = true;
    healthy.focus.suspended = false;
    healthy.updatedAt = Instant(700000100);
    h.runtime->pair.continuation.yield(healthy);
    h.settle();
    EXPECT_TRUE(h.controller->snapshot->running);
    EXPECT_EQ(h.controller->snapshot->updatedAt, healthy.updatedAt);
    EXPECT_TRUE(h.controller->focusAnalysis()->healthy());

    Runtime::RuntimeSnapshot failing = healthy;
    failing.failure = "disk I/O error";
    h.runtime->pair.continuation.yield(failing);
    h.settle();
    EXPECT_EQ(h.controller->snapshot->failure, "disk I/O error");
    EXPECT_FALSE(h.controller->focusAnalysis()->healthy());
}

// ---- Day change and memory pressure -----------------------------------------------------------

TEST(AppControllerTest, ADayChangeMovesFeedLogAndIndexAndForcesAPublication) {
    for (auto name : {Platform::SystemEventNotification::dayChanged, Platform::SystemEventNotification::timeZoneChanged}) {
        SCOPED_TRACE(std::string(name));
        Harness h;
        h.createOpen();
        auto& index = *h.controller->activityIndex();
        index.index = ActivityIndex(TodayActivity::Source{}, index.range(), index.calendar());
        const auto generation = h.controller->focusAnalysis()->generation();
        h.log.clear();
        h.events->post(name);
        h.settle();
        EXPECT_EQ(h.log, (Log{"widget"})) << ::testing::PrintToString(h.log);
        EXPECT_EQ(h.controller->focusAnalysis()->generation(), generation + 1);
        EXPECT_TRUE(*h.controller->focusAnalysis()->loading);
        EXPECT_FALSE(*index.index);
    }
}

TEST(AppControllerTest, MemoryPressureDropsTheIndexOnlyWhileItsPageIsHidden) {
    for (bool visible : {false, true}) {
        SCOPED_TRACE(visible ? "visible" : "hidden");
        Harness h;
        h.createOpen();
        auto& index = *h.controller->activityIndex();
        if (visible) {
            index.setVisible(true);
            h.settle();
        }
        index.index = ActivityIndex(TodayActivity::Source{}, index.range(), index.calendar());
        h.controller->focusAnalysis()->value = Domain::FocusAnalysis::Result{};
        h.log.clear();
        h.events->post(Platform::SystemEventNotification::memoryWarning);
        h.settle();
        EXPECT_EQ(h.log, Log{});
        // The popover is closed: its feed gives its value back too.
        EXPECT_FALSE(*h.controller->focusAnalysis()->value);
        EXPECT_EQ(index.index->has_value(), visible);
    }
}

// ---- Shutdown ---------------------------------------------------------------------------------

TEST(AppControllerTest, ShutdownStopsInOrderAndIsHarmlessTwice) {
    Harness h;
    h.trusted = true;
    h.createOpen();
    ASSERT_TRUE(h.runtime->running);
    h.log.clear();
    h.shutdown();
    EXPECT_EQ(h.log, (Log{"stop", "widget"})) << ::testing::PrintToString(h.log);
    // The page models were shut down before the runtime stopped.
    EXPECT_EQ(h.cacheAtStops, std::vector<bool>{false});
    EXPECT_TRUE(h.controller->closing());
    EXPECT_FALSE(h.runtime->running);

    // Closing ends every reaction: checks, events, polls.
    h.log.clear();
    h.controller->refreshAccessibilityPermission();
    h.events->post(Platform::SystemEventNotification::dayChanged);
    h.events->post(Platform::SystemEventNotification::memoryCritical);
    h.clock->advance(10);
    h.settle();
    EXPECT_EQ(h.log, Log{});

    h.shutdown();
    EXPECT_EQ(h.log, (Log{"stop", "widget"}));
}

TEST(AppControllerTest, ShutdownAwaitsAStartInFlightWhichStopsItself) {
    Harness h;
    h.runtime->startDelay = 5;
    h.trusted = true;
    h.createOpen();
    h.log.clear();
    auto shutdown = Platform::spawn(h.main.executor(), h.controller->shutdown());
    h.settle();
    EXPECT_FALSE(shutdown.isDone());
    h.clock->advance(5);
    h.settle();
    EXPECT_TRUE(shutdown.isDone());
    EXPECT_EQ(h.log, (Log{"started", "stop", "stop", "widget"})) << ::testing::PrintToString(h.log);
    // A failing start during the shutdown writes no failure.
    EXPECT_FALSE(h.controller->snapshot->failure);
}

TEST(AppControllerTest, AFailingStartDuringShutdownWritesNoFailure) {
    Harness h;
    h.runtime->startDelay = 5;
    h.runtime->startFailure = std::make_exception_ptr(std::runtime_error("late"));
    h.trusted = true;
    h.createOpen();
    auto shutdown = Platform::spawn(h.main.executor(), h.controller->shutdown());
    h.settle();
    h.clock->advance(5);
    h.settle();
    EXPECT_TRUE(shutdown.isDone());
    EXPECT_FALSE(h.controller->snapshot->failure);
}

// ---- State and actions --------------------------------------------------------------------------

TEST(AppControllerTest, VisualStateAndNoticeFollowOneTruthTable) {
    Harness h;
    h.create();
    AppController& c = *h.controller;
    struct Case {
        const char* name;
        std::optional<std::string> failure;
        bool granted;
        bool running;  // an opening instant, not suspended
        Domain::FocusVerdict verdict;
        std::optional<ModelAvailabilityIssue> issue;
        Expression expression;
        std::optional<Notice> notice;
    };
    using V = Domain::FocusVerdict;
    const std::vector<Case> cases{
        {"failure and no permission", "boom", false, false, V::insufficientEvidence, ModelAvailabilityIssue::notReady,
         Expression::failed, Notice{Notice::Failure{"boom"}}},
        {"failure while running", "boom", true, true, V::deepWork, std::nullopt, Expression::failed,
         Notice{Notice::Failure{"boom"}}},
        {"no permission", std::nullopt, false, true, V::deepWork, ModelAvailabilityIssue::notEnabled,
         Expression::failed, Notice{Notice::Accessibility{}}},
        {"running whatever the verdict", std::nullopt, true, true, V::notDeepWork, std::nullopt, Expression::absorbed,
         std::nullopt},
        {"not deep work", std::nullopt, true, false, V::notDeepWork, std::nullopt, Expression::daydreaming,
         std::nullopt},
        {"insufficient evidence", std::nullopt, true, false, V::insufficientEvidence, std::nullopt, Expression::idle,
         std::nullopt},
        {"deep work not running", std::nullopt, true, false, V::deepWork, ModelAvailabilityIssue::notReady,
         Expression::idle, Notice{Notice::Model{ModelAvailabilityIssue::notReady}}},
        {"model unknown", std::nullopt, true, false, V::deepWork, ModelAvailabilityIssue::unknown, Expression::idle,
         Notice{Notice::Model{ModelAvailabilityIssue::unknown}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        c.snapshot.modify([&](Runtime::RuntimeSnapshot& s) {
            s.failure = k.failure;
            s.focus.verdict = k.verdict;
            s.focus.suspended = !k.running;
            s.focus.openedAt = Instant(700000000);
        });
        c.accessibilityGranted = k.granted;
        c.modelIssue = k.issue;
        EXPECT_EQ(c.visualState(), k.expression);
        EXPECT_EQ(c.notice(), k.notice);
    }
}

TEST(AppControllerTest, ResolvingTheNoticeOpensWhatItNeeds) {
    struct Case {
        const char* name;
        bool granted;
        std::optional<ModelAvailabilityIssue> issue;
        std::optional<std::string> failure;
        bool shown;
        SettingsPage page;
        std::vector<std::string> opened;
    };
    const std::vector<Case> cases{
        {"model not enabled", true, ModelAvailabilityIssue::notEnabled, std::nullopt, false, SettingsPage::general,
         {"x-apple.systempreferences:com.apple.Siri-Settings.extension"}},
        {"model not ready", true, ModelAvailabilityIssue::notReady, std::nullopt, true, SettingsPage::privacy, {}},
        {"model not eligible", true, ModelAvailabilityIssue::notEligible, std::nullopt, true, SettingsPage::privacy, {}},
        {"no notice", true, std::nullopt, std::nullopt, true, SettingsPage::general, {}},
        {"accessibility", false, ModelAvailabilityIssue::notEnabled, std::nullopt, true, SettingsPage::general, {}},
        {"failure", true, ModelAvailabilityIssue::notEnabled, "boom", true, SettingsPage::general, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Harness h;
        h.create();
        AppController& c = *h.controller;
        c.settingsPage = SettingsPage::general;
        c.accessibilityGranted = k.granted;
        c.modelIssue = k.issue;
        c.snapshot.modify([&](Runtime::RuntimeSnapshot& s) { s.failure = k.failure; });
        int shown = 0;
        c.resolveNotice();  // without a callback nothing is called
        c.settingsPage = SettingsPage::general;
        h.systemSettings->opened.clear();
        c.showSettings = [&] { ++shown; };
        c.resolveNotice();
        EXPECT_EQ(shown, k.shown ? 1 : 0);
        EXPECT_EQ(*c.settingsPage, k.page);
        EXPECT_EQ(h.systemSettings->opened, k.opened);
    }
}

TEST(AppControllerTest, SavingClearsTheSettingsFailureAndLaunchAtLoginDoesNot) {
    Harness h;
    h.create();
    AppController& c = *h.controller;
    h.defaults->failing = true;
    c.settings.modify([](HostSettings& s) { s.language = Localization::Language::simplifiedChinese; });
    c.saveSettings();
    EXPECT_EQ(*c.settingsFailure, "disk full");
    h.defaults->failing = false;
    c.saveSettings();
    EXPECT_FALSE(*c.settingsFailure);
    EXPECT_EQ(HostSettings::load(*h.defaults).language, Localization::Language::simplifiedChinese);

    // A refused change: the failure, and the state as it was.
    h.loginItem->registerFailure = std::make_exception_ptr(std::runtime_error("refused"));
    c.setLaunchAtLogin(true);
    EXPECT_EQ(*c.settingsFailure, "refused");
    EXPECT_EQ(*c.launchAtLogin, LaunchAtLogin::State::off);
    // Accepted, but awaiting the user's approval: the state read back, the failure left.
    h.loginItem->registerFailure = nullptr;
    h.loginItem->statusAfterRegister = Platform::LoginItem::requiresApproval;
    c.setLaunchAtLogin(true);
    EXPECT_EQ(*c.launchAtLogin, LaunchAtLogin::State::awaitingApproval);
    EXPECT_EQ(*c.settingsFailure, "refused");
    c.setLaunchAtLogin(false);
    EXPECT_EQ(*c.launchAtLogin, LaunchAtLogin::State::off);
}

TEST(AppControllerTest, TheBundleLanguageIsSetOrRemoved) {
    Platform::InMemoryDefaults defaults;
    AppController::applyBundleLanguage(defaults, std::nullopt);
    EXPECT_FALSE(defaults.value("AppleLanguages"));
    AppController::applyBundleLanguage(defaults, Localization::Language::simplifiedChinese);
    EXPECT_EQ(defaults.textList("AppleLanguages"), (std::vector<std::string>{"zh-Hans"}));
    AppController::applyBundleLanguage(defaults, std::nullopt);
    EXPECT_FALSE(defaults.value("AppleLanguages"));

    // At start-up, after the settings were loaded.
    Harness h;
    HostSettings chosen;
    chosen.language = Localization::Language::japanese;
    chosen.save(*h.defaults);
    h.create();
    EXPECT_EQ(h.defaults->textList("AppleLanguages"), (std::vector<std::string>{"ja"}));
    EXPECT_EQ(Localization::preference(), Localization::Language::japanese);
}

TEST(AppControllerTest, TheSystemSettingsAddressesAreExact) {
    Platform::ScriptedSystemSettings settings;
    AppController::openSystem(settings, "Privacy_Accessibility");
    AppController::openAppleIntelligenceSettings(settings);
    EXPECT_EQ(settings.opened,
              (std::vector<std::string>{"x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility",
                                        "x-apple.systempreferences:com.apple.Siri-Settings.extension"}));
    // An anchor that makes no valid address opens nothing.
    AppController::openSystem(settings, "a b");
    EXPECT_EQ(settings.opened.size(), 2u);
}

// ---- The real pipeline ----------------------------------------------------------------------------

// The application's own pipeline in a temporary XDG root: the real store with the built-in parsers,
// a collector around a recorder on the scripted accessibility service and workspace, the runtime, the
// model client over the scripted model worker. The main thread, the background and the store run on
// one manual executor; the recorder's accessibility reads on its own worker thread.
struct Pipeline {
    Pipeline() {
        ax->setTrusted(false);
        const auto mail = ax->addApplication(100, "Mail");
        const auto inbox = ax->addElement(mail, {{"AXRole", std::string("AXWindow")},
                                                 {"AXTitle", std::string("Inbox")},
                                                 {"AXPosition", Platform::AccessibilityPoint{100, 50}},
                                                 {"AXSize", Platform::AccessibilitySize{800, 600}}});
        ax->addElement(inbox, {{"AXRole", std::string("AXStaticText")},
                               {"AXValue", std::string("Quarterly report draft")},
                               {"AXPosition", Platform::AccessibilityPoint{110, 60}},
                               {"AXSize", Platform::AccessibilitySize{300, 20}}});
        ax->setFocusedWindow(mail, inbox);
        workspace->launch({.pid = 100, .id = "org.example.Mail", .localizedName = "Mail", .executableName = "mail"});
        workspace->activate(100);
        main.drain();
    }

    ~Pipeline() {
        if (controller && !controller->closing()) {
            auto stopping = Platform::spawn(main.executor(), controller->shutdown());
            settle([&] { return stopping.isDone(); });
        }
        // A sample still being read on the recorder's thread holds the collector until its answer has
        // come back to the main thread, and a read that queued behind it holds it until its next look
        // at the worker's slot, on this clock: let time pass until both are back, so nothing is left
        // for the leak check. Whatever still waits on this clock (that look, a model run's deadline)
        // holds the clock in turn, through the coroutine that waits: let time pass until nothing
        // does, or the clock and those coroutines outlive the test.
        controller.reset();
        for (int step = 0; step < 6000 && (!collector.expired() || clock->pendingTimers() > 0); ++step)
            advance(0.1);
        settle([&] { return collector.expired(); });
        main.drain();
    }

    std::filesystem::path root() const { return folder.path(); }

    AppController::Services services() {
        AppController::Services s;
        s.main = main.executor();
        s.background = main.executor();
        s.clock = clock;
        s.bundle = Platform::BundleInfo::fromJson(nlohmann::json{{"CFBundleIdentifier", "app.tolvi.mac"}});
        const std::filesystem::path base = root();
        s.paths = Platform::Paths(Platform::Paths::Source{
            .variable = [base](std::string_view name) -> std::optional<std::string> {
                if (name == "XDG_DATA_HOME") return (base / "data").string();
                if (name == "XDG_STATE_HOME") return (base / "state").string();
                if (name == "XDG_CONFIG_HOME") return (base / "config").string();
                if (name == "HOME") return (base / "home").string();
                return std::nullopt;
            },
            .passwordHome = [base] { return std::optional<std::string>((base / "home").string()); }});
        s.accessibilityTrusted = [ax = ax] { return ax->isTrusted(); };
        s.modelAvailability = [] { return std::optional<Intelligence::ModelAvailabilityIssue>(); };
        s.openStore = [this](const std::filesystem::path& database, bool retainRaw) {
            semantic::ParserRegistry registry = semantic::ParserRegistry::builtins();
            auto store = LocalStore::Store::open({.url = database,
                                                  .retainRawForDiagnostics = retainRaw,
                                                  .registry = registry,
                                                  .executor = main.executor(),
                                                  .clock = clock});
            return AppController::OpenedStore{.store = std::move(store), .registry = std::move(registry)};
        };
        s.makeCollector = [this](ruvuzavoreduvoz::UiCaptureConfig config,
                                 std::int64_t capacity) -> std::shared_ptr<Capture::Capturing> {
            auto recorder = ruvuzavoreduvoz::UiRecorder::make({.config = std::move(config),
                                                               .accessibility = ax,
                                                               .workspace = workspace,
                                                               .mainThread = mainThread,
                                                               .clock = clock,
                                                               .executor = main.executor(),
                                                               .processID = 1});
            auto made = Capture::Collector::make(
                {.recorder = recorder, .capacity = capacity, .clock = clock, .executor = main.executor()});
            collector = made;
            return made;
        };
        s.modelErrorLog = [base] {
            return std::make_shared<Intelligence::ModelErrorLog>(
                Intelligence::ModelErrorLog::sharedDirectory(Platform::Paths(Platform::Paths::Source{
                    .variable = [base](std::string_view name) -> std::optional<std::string> {
                        if (name == "XDG_STATE_HOME") return (base / "state").string();
                        return std::nullopt;
                    },
                    .passwordHome = [base] { return std::optional<std::string>((base / "home").string()); }})),
                Intelligence::ModelErrorLog::defaultMaxBytes);
        };
        s.workerExecutable = std::filesystem::path(BuildPaths::scriptedModelWorker());
        s.systemEvents = std::make_shared<Platform::ScriptedSystemEvents>(mainThread);
        s.loginItem = std::make_shared<Platform::XdgAutostartLoginItem>(Platform::XdgAutostartLoginItem::Parameters{
            .folder = base / "config" / "autostart",
            .fileName = "tolvi.desktop",
            .name = "Tolvi",
            .executable = "/usr/bin/tolvi"});
        s.defaults = std::make_shared<Platform::FileDefaults>(base / "config" / "tolvi");
        s.systemSettings = std::make_shared<Platform::ScriptedSystemSettings>();
        s.widgetDirectory = base / "widgets";
        return s;
    }

    // Runs the main thread until `done`, giving the recorder's worker thread its turns.
    template <class Done>
    void settle(Done done) {
        for (long i = 0; i < 20'000'000; ++i) {
            main.drain();
            if (done()) return;
            std::this_thread::yield();
        }
        FAIL() << "the pipeline did not get there";
    }

    // Moves virtual time on in small steps, letting everything that became due run.
    void advance(double seconds) {
        for (double passed = 0; passed < seconds; passed += 0.1) {
            clock->advance(0.1);
            settle([] { return true; });
        }
    }

    // Every frame of the store, oldest first.
    std::vector<LocalStore::Observation> frames() {
        std::vector<LocalStore::Observation> result;
        for (std::int64_t id = 1;; ++id) {
            std::optional<LocalStore::Observation> found = controller->store()->observation(id);
            if (!found) break;
            result.push_back(std::move(*found));
        }
        return result;
    }

    PreferenceScope preference{std::nullopt};
    testing::TemporaryFolder folder;
    Platform::ManualExecutor main;
    std::shared_ptr<Platform::VirtualClock> clock = std::make_shared<Platform::VirtualClock>(
        Platform::VirtualClock::Parameters{.now = Instant(700000000), .executor = &main});
    std::shared_ptr<Platform::MainThread> mainThread = std::make_shared<Platform::ExecutorMainThread>(main.executor());
    std::shared_ptr<Platform::ScriptedAccessibility> ax = std::make_shared<Platform::ScriptedAccessibility>();
    std::shared_ptr<Platform::ScriptedWorkspace> workspace = std::make_shared<Platform::ScriptedWorkspace>(mainThread);
    std::shared_ptr<AppController> controller;
    std::weak_ptr<Capture::Capturing> collector;
};

TEST(AppControllerPipelineTest, AGrantStartsRecordingAndShutdownStoresTheGap) {
    Pipeline p;
    p.controller = AppController::create(p.services());
    p.settle([&] { return p.controller->store() != nullptr; });
    ASSERT_TRUE(p.controller->runtime());
    EXPECT_EQ(p.controller->dataRoot(), p.root() / "data" / "tolvi");
    EXPECT_TRUE(std::filesystem::exists(p.root() / "data" / "tolvi" / "activity.sqlite"));
    // Not granted: nothing starts, nothing is recorded.
    p.advance(1);
    EXPECT_FALSE(p.controller->snapshot->running);
    EXPECT_TRUE(p.frames().empty());

    // Granted: the next poll starts the runtime, which records its restart gap and the window.
    p.ax->setTrusted(true);
    p.advance(2);
    p.settle([&] { return p.controller->snapshot->running; });
    EXPECT_TRUE(*p.controller->accessibilityGranted);
    const auto isWindow = [](const LocalStore::Observation& frame) {
        return frame.gaps.empty() && frame.window == "Inbox";
    };
    // The recorder reads on a thread of its own: on a loaded machine its first reads can come after a
    // few samples, so wait for the window's frame rather than for a count of frames.
    for (int i = 0; i < 20 && std::ranges::none_of(p.frames(), isWindow); ++i) p.advance(1);
    const std::vector<LocalStore::Observation> recorded = p.frames();
    ASSERT_GE(recorded.size(), 2u);
    EXPECT_EQ(recorded.front().gaps, std::vector<std::string>{"restart"});
    const auto window = std::ranges::find_if(recorded, isWindow);
    ASSERT_NE(window, recorded.end()) << [&] {
        std::string kept;
        for (const auto& frame : recorded) {
            kept += "[" + frame.window + "|";
            for (const auto& gap : frame.gaps) kept += gap + " ";
            kept += "] ";
        }
        return kept;
    }();
    ASSERT_TRUE(window->app);
    EXPECT_FALSE(p.controller->snapshot->failure);

    // The ordered stop records the shutdown gap last.
    auto stopping = Platform::spawn(p.main.executor(), p.controller->shutdown());
    p.settle([&] { return stopping.isDone(); });
    const std::vector<LocalStore::Observation> after = p.frames();
    ASSERT_GT(after.size(), recorded.size() - 1);
    EXPECT_EQ(after.back().gaps, std::vector<std::string>{"shutdown"});
    EXPECT_FALSE(p.controller->snapshot->running);

    // Everything the run kept is below the XDG root.
    EXPECT_TRUE(std::filesystem::exists(p.root() / "config" / "tolvi" / "defaults.json"));
    for (const auto& entry : std::filesystem::directory_iterator(p.root())) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == "data" || name == "config" || name == "state" || name == "widgets") << name;
    }
}

}  // namespace
}  // namespace MacHost
