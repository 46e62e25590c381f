#include "MacHost/Shell/AppDelegate.hpp"

#include "LocalStore/Store/Store.hpp"
#include "Localization/PreferenceScope.hpp"
#include "MacHost/Shell/MainPanel.hpp"
#include "MacHost/Shell/PerformanceSignposts.hpp"
#include "MacHost/ShellTestSupport.hpp"
#include "Platform/Concurrency/MainThread.hpp"
#include "Platform/Concurrency/ManualExecutor.hpp"
#include "Platform/Concurrency/Stream.hpp"
#include "Platform/Concurrency/Task.hpp"
#include "Platform/Concurrency/VirtualClock.hpp"
#include "Platform/Desktop/LoginItem.hpp"
#include "Platform/Desktop/SystemEvents.hpp"
#include "Platform/Foundation/Json.hpp"
#include "Platform/Updates/ScriptedUpdateFramework.hpp"
#include "Platform/Workspace/ScriptedWorkspace.hpp"

#include <QDialog>
#include <QKeyEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace MacHost {
namespace {

constexpr std::int32_t ownPid = 4242;
constexpr std::int32_t editorPid = 100;
constexpr std::int32_t browserPid = 200;

struct Entry {
    std::string event;
    std::map<std::string, std::string> fields;
};

// The entries of a panel log, in the order written.
std::vector<Entry> panelEntries(const std::filesystem::path& log) {
    std::vector<Entry> result;
    std::ifstream file(log);
    std::string line;
    while (std::getline(file, line)) {
        const auto json = Platform::Json::parse(line);
        Entry entry{json.at("event").get<std::string>(), {}};
        for (const auto& [key, value] : json.at("fields").items()) entry.fields[key] = value.get<std::string>();
        result.push_back(std::move(entry));
    }
    return result;
}

// A widget that counts the keys that reach it.
class KeyCounter : public QWidget {
public:
    int escapes = 0;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Escape) ++escapes;
        QWidget::keyPressEvent(event);
    }
};

// The delegate on a controller over fakes (isolated, its store never opens), a scripted status item
// and workspace, and a panel log in a temporary folder; the test runs the executors.
class AppDelegateTest : public ::testing::Test {
public:
    AppDelegateTest() {
        clock = std::make_shared<Platform::VirtualClock>(Platform::VirtualClock::Parameters{
            .now = Platform::Instant(700000000), .uptime = 5123.75, .executor = &main});
        AppController::Services s;
        s.main = main.executor();
        s.background = background.executor();
        s.clock = clock;
        s.bundle = Platform::BundleInfo::fromJson({{"CFBundleShortVersionString", "1.4.0"}, {"CFBundleVersion", "57"}});
        s.accessibilityTrusted = [this] { return trusted; };
        s.modelAvailability = [] { return std::optional<Intelligence::ModelAvailabilityIssue>(); };
        s.openStore = [](const std::filesystem::path&, bool) -> AppController::OpenedStore {
            throw std::runtime_error("no store in these tests");
        };
        s.makeCollector = [](ruvuzavoreduvoz::UiCaptureConfig, std::int64_t) -> std::shared_ptr<Capture::Capturing> {
            return nullptr;
        };
        s.modelErrorLog = [this] {
            return std::make_shared<Intelligence::ModelErrorLog>(folder.path() / "model-log", 1000);
        };
        s.systemEvents = std::make_shared<Platform::ScriptedSystemEvents>(mainThread);
        s.loginItem = std::make_shared<Platform::ScriptedLoginItem>();
        s.defaults = std::make_shared<Platform::InMemoryDefaults>();
        s.systemSettings = std::make_shared<Platform::ScriptedSystemSettings>();
        s.updates = std::make_shared<Platform::ScriptedUpdateFramework>();
        s.stopProcess = [](const std::string&) {};
        controller = AppController::create(std::move(s), folder.path() / "data");
        settle();

        workspace->launch({.pid = editorPid, .id = "org.example.Editor"});
        workspace->launch({.pid = browserPid, .id = "org.example.Browser"});
        workspace->launch({.pid = ownPid, .id = "app.tolvi.mac"});
        workspace->activate(editorPid);

        AppDelegate::Services services;
        services.main = main.executor();
        services.clock = clock;
        services.workspace = workspace;
        services.activateApplication = [this](const Platform::RunningApplication& app) {
            activated.push_back(app.pid.value_or(-1));
        };
        services.processID = ownPid;
        services.panelLog = &log;
        services.signposter = &signposter;
        services.applicationActive = [this] { return active; };
        services.keyWindow = [this] { return keyWindow; };
        auxiliary = std::make_shared<AuxiliaryPanels>(
            controller, AuxiliaryPanels::Options{.pages = {}, .availableHeight = [] { return std::optional<int>(900); }});
        services.auxiliary = auxiliary;
        services.makeContent = [] {
            auto* content = new QWidget;
            content->setMinimumSize(320, 400);
            return content;
        };
        services.terminate = [this] { ++terminations; };
        services.exitNow = [this] { ++exits; };
        delegate = std::make_unique<AppDelegate>(controller, item, std::move(services));
        delegate->installDismissalHandlers();
        delegate->installMenu();
    }

    ~AppDelegateTest() override {
        delegate.reset();
        auxiliary->shutdown();
        auxiliary.reset();
        if (controller && !controller->closing()) {
            auto task = Platform::spawn(main.executor(), controller->shutdown());
            settle();
        }
        settle();
    }

    void settle() {
        while (main.drain() + background.drain() > 0) {
        }
    }

protected:
    // Opens the popover with the permission granted, then forgets the entries so far.
    void open() {
        trusted = true;
        item.click(StatusItem::Activation::trigger);
        settle();
        ASSERT_TRUE(delegate->popover().shown());
        skip = entries().size();
    }

    std::vector<Entry> entries() const { return panelEntries(folder.path() / "logs" / "panel.jsonl"); }

    // The events recorded since open().
    std::vector<std::string> events() {
        std::vector<std::string> names;
        const auto all = entries();
        for (std::size_t i = skip; i < all.size(); ++i) names.push_back(all[i].event);
        return names;
    }

    std::optional<Entry> last(std::string_view event) {
        std::optional<Entry> found;
        for (auto& entry : entries()) {
            if (entry.event == event) found = entry;
        }
        return found;
    }

public:
    PreferenceScope preference{Localization::Language::english};
    testing::TemporaryFolder folder;
    Platform::ManualExecutor main;
    Platform::ManualExecutor background;
    std::shared_ptr<Platform::MainThread> mainThread = std::make_shared<Platform::ExecutorMainThread>(main.executor());
    std::shared_ptr<Platform::VirtualClock> clock;
    std::shared_ptr<Platform::ScriptedWorkspace> workspace = std::make_shared<Platform::ScriptedWorkspace>(mainThread);
    PanelLog log{folder.path() / "logs", PanelLog::Options{.clock = clock, .pid = ownPid}};
    Platform::Log::Signposter signposter{std::string("app.tolvi.mac"), [this] { return clock->uptime(); }};
    ScriptedStatusItem item;
    std::shared_ptr<AppController> controller;
    std::unique_ptr<AppDelegate> delegate;
    std::vector<std::int32_t> activated;
    QWidget* keyWindow = nullptr;
    bool trusted = false;
    bool active = true;
    std::shared_ptr<AuxiliaryPanels> auxiliary;

    bool settingsShown() const { return auxiliary->window() && auxiliary->window()->isVisible(); }
    int terminations = 0;
    int exits = 0;
    std::size_t skip = 0;
};

TEST_F(AppDelegateTest, ClickWithoutPermissionOpensTheSettingsOnPrivacyInsteadOfThePopover) {
    controller->settingsPage = SettingsPage::general;
    item.click(StatusItem::Activation::trigger);
    settle();
    EXPECT_FALSE(delegate->popover().shown());
    EXPECT_EQ(events(), (std::vector<std::string>{"panel.open-request"}));
    EXPECT_TRUE(settingsShown());
    EXPECT_EQ(controller->settingsPage.get(), SettingsPage::privacy);
    EXPECT_FALSE(delegate->panelOpenedAt());
}

TEST_F(AppDelegateTest, ClickOpensThePopoverStartsTheFeedAndEndsTheOpeningInterval) {
    trusted = true;
    item.setGeometry(QRect(400, 0, 24, 24));
    item.click(StatusItem::Activation::trigger);
    settle();
    ASSERT_TRUE(delegate->popover().shown());
    EXPECT_EQ(events(), (std::vector<std::string>{"panel.open-request", "panel.show-request", "panel.did-show"}));
    EXPECT_TRUE(controller->focusAnalysis()->visible());
    EXPECT_EQ(signposter.summary(Performance::panelOpen).intervals, 1U);
    EXPECT_EQ(delegate->priorApplication()->pid, editorPid);

    const auto request = last("panel.open-request");
    EXPECT_EQ(request->fields.at("shown"), "false");
    EXPECT_EQ(request->fields.count("openedUptime"), 0U);
    EXPECT_EQ(request->fields.at("frame"), "{{0, 0}, {0, 0}}");
    EXPECT_EQ(request->fields.at("key"), "false");
    EXPECT_EQ(request->fields.at("active"), "true");

    const auto shown = last("panel.did-show");
    EXPECT_EQ(shown->fields.at("shown"), "true");
    EXPECT_EQ(shown->fields.at("openedUptime"), "5123.75");
    EXPECT_EQ(shown->fields.at("frame"), "{{252, 24}, {320, 400}}");

    // Opening again while shown records nothing.
    const auto before = entries().size();
    delegate->show();
    EXPECT_EQ(entries().size(), before);
}

TEST_F(AppDelegateTest, OpeningTimeIsAWholeNumberWithItsFraction) {
    clock->advance(0.25);
    open();
    EXPECT_EQ(last("panel.did-show")->fields.at("openedUptime"), "5124.0");
}

TEST_F(AppDelegateTest, SecondClickClosesAndHandsTheFocusBackOnlyWhileInFront) {
    struct Case {
        const char* name;
        std::int32_t frontAtClose;
        std::vector<std::int32_t> activated;
    };
    const std::vector<Case> cases{
        {"this application in front: the editor comes back", ownPid, {editorPid}},
        {"another application already in front: nothing", browserPid, {}},
    };
    for (const auto& c : cases) {
        activated.clear();
        workspace->activate(editorPid);
        open();
        workspace->activate(c.frontAtClose);
        item.click(StatusItem::Activation::trigger);
        settle();
        EXPECT_FALSE(delegate->popover().shown()) << c.name;
        EXPECT_EQ(events(), (std::vector<std::string>{"panel.dismiss", "panel.will-close", "panel.did-close"}))
            << c.name;
        const auto dismiss = last("panel.dismiss");
        EXPECT_EQ(dismiss->fields.at("reason"), "status-item") << c.name;
        EXPECT_EQ(dismiss->fields.at("shown"), "true") << c.name;
        EXPECT_EQ(last("panel.did-close")->fields.at("openedUptime"), "5123.75") << c.name;
        EXPECT_EQ(activated, c.activated) << c.name;
        EXPECT_FALSE(controller->focusAnalysis()->visible()) << c.name;
        EXPECT_FALSE(delegate->panelOpenedAt()) << c.name;
        EXPECT_FALSE(delegate->priorApplication()) << c.name;
    }
}

TEST_F(AppDelegateTest, OpenedWhileInFrontRemembersNoApplication) {
    workspace->activate(ownPid);
    open();
    EXPECT_FALSE(delegate->priorApplication());
    delegate->dismiss("status-item", true);
    EXPECT_TRUE(activated.empty());
}

TEST_F(AppDelegateTest, DismissalsRecordTheirReasonAndRestoreOnlyWhereTheyShould) {
    struct Case {
        const char* reason;
        std::function<void(AppDelegateTest&)> act;
        bool restores;
    };
    const std::vector<Case> cases{
        {"status-menu", [](AppDelegateTest& t) { t.item.click(StatusItem::Activation::controlTrigger); }, false},
        {"status-menu", [](AppDelegateTest& t) { t.item.click(StatusItem::Activation::context); }, false},
        {"status-menu", [](AppDelegateTest& t) { t.delegate->showStatusMenu(); }, false},
        {"settings", [](AppDelegateTest& t) { t.delegate->showSettings(); }, false},
        {"escape", [](AppDelegateTest& t) { QTest::keyClick(&t.delegate->popover(), Qt::Key_Escape); }, true},
        {"command-w", [](AppDelegateTest& t) { t.delegate->closeFrontSurface(); }, true},
        {"application-deactivated", [](AppDelegateTest& t) { t.delegate->applicationDeactivated(); }, false},
    };
    for (const auto& c : cases) {
        activated.clear();
        workspace->activate(editorPid);
        open();
        workspace->activate(ownPid);
        c.act(*this);
        settle();
        EXPECT_FALSE(delegate->popover().shown()) << c.reason;
        EXPECT_EQ(last("panel.dismiss")->fields.at("reason"), c.reason);
        EXPECT_EQ(events(), (std::vector<std::string>{"panel.dismiss", "panel.will-close", "panel.did-close"}))
            << c.reason;
        EXPECT_EQ(activated, c.restores ? std::vector<std::int32_t>{editorPid} : std::vector<std::int32_t>{})
            << c.reason;
    }
}

TEST_F(AppDelegateTest, ControlOrContextClickShowsTheStatusMenuAndAPlainClickStillOpens) {
    item.click(StatusItem::Activation::controlTrigger);
    item.click(StatusItem::Activation::context);
    EXPECT_EQ(item.menusShown, 2);
    EXPECT_EQ(item.menu(), &delegate->statusMenu());
    EXPECT_TRUE(events().empty()) << "nothing to dismiss while closed";
    open();
    EXPECT_TRUE(delegate->popover().shown());
}

TEST_F(AppDelegateTest, StatusMenuIsRebuiltWhenItOpensAndRunsItsCommands) {
    QMenu& menu = delegate->statusMenu();
    menu.aboutToShow();
    auto actions = menu.actions();
    ASSERT_EQ(actions.size(), 4);
    EXPECT_EQ(actions[0]->text(), QStringLiteral("Settings…"));
    EXPECT_FALSE(actions[1]->isEnabled()) << "a local build";
    menu.aboutToShow();
    EXPECT_EQ(menu.actions().size(), 4) << "rebuilt, not added to";

    open();
    menu.actions()[0]->trigger();
    EXPECT_TRUE(settingsShown());
    EXPECT_FALSE(delegate->popover().shown());
    EXPECT_EQ(last("panel.dismiss")->fields.at("reason"), "settings");
}

TEST_F(AppDelegateTest, ClickElsewhereClosesWithoutDismissalOrRestore) {
    open();
    workspace->activate(ownPid);
    delegate->popover().close();
    settle();
    EXPECT_EQ(events(), (std::vector<std::string>{"panel.will-close", "panel.did-close"}));
    EXPECT_TRUE(activated.empty());
    EXPECT_FALSE(controller->focusAnalysis()->visible());
}

TEST_F(AppDelegateTest, EscapeIsPassedOnWhileClosedOrUnderADialog) {
    KeyCounter other;
    other.show();
    QTest::keyClick(&other, Qt::Key_Escape);
    EXPECT_EQ(other.escapes, 1) << "Escape while closed reaches its widget";
    EXPECT_TRUE(events().empty());

    // A modal dialog keeps its Escape.
    QDialog modal;
    modal.setModal(true);
    modal.show();
    ASSERT_EQ(QApplication::activeModalWidget(), &modal);
    QTest::keyClick(&modal, Qt::Key_Escape);
    EXPECT_FALSE(modal.isVisible()) << "the dialog got its Escape";

    open();
    auto* child = new QDialog(delegate->popover().content());
    child->show();
    // Showing another window closes a popup on this desktop; the dialog still gets its key.
    QTest::keyClick(child, Qt::Key_Escape);
    EXPECT_FALSE(child->isVisible()) << "a dialog from the popover keeps its Escape";
    for (const auto& name : events()) EXPECT_NE(name, "panel.dismiss");
}

TEST_F(AppDelegateTest, CommandWClosesTheFocusedWindowWhileThePopoverIsClosed) {
    delegate->showSettings();
    SettingsWindow* settings = auxiliary->window();
    ASSERT_NE(settings, nullptr);
    ASSERT_TRUE(settings->isVisible());
    keyWindow = settings;
    delegate->closeFrontSurface();
    EXPECT_FALSE(settings->isVisible());
    EXPECT_TRUE(events().empty());

    // The settings window carries the window commands: its Ctrl+W closes it too.
    delegate->showSettings();
    ASSERT_TRUE(settings->isVisible());
    QAction* close = nullptr;
    for (QAction* action : settings->actions()) {
        if (action->shortcut() == QKeySequence(QStringLiteral("Ctrl+W"))) close = action;
    }
    ASSERT_NE(close, nullptr);
    close->trigger();
    EXPECT_FALSE(settings->isVisible());

    QWidget fixed(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    fixed.show();
    keyWindow = &fixed;
    delegate->closeFrontSurface();
    EXPECT_TRUE(fixed.isVisible()) << "a window without a close button stays";
}

TEST_F(AppDelegateTest, TooltipIsWrittenOnlyWhenItChanges) {
    delegate->refreshIcon();
    EXPECT_EQ(item.toolTip(), "Tolvi, Grant Accessibility permission.");
    delegate->refreshIcon();
    EXPECT_EQ(item.toolTipWrites, 1);
    controller->accessibilityGranted = true;
    delegate->refreshIcon();
    EXPECT_EQ(item.toolTip(), "Tolvi, ");
    EXPECT_EQ(item.toolTipWrites, 2);
}

TEST_F(AppDelegateTest, PopoverHoldsTheFocusPanelByDefault) {
    ScriptedStatusItem other;
    AppDelegate::Services services;
    services.main = main.executor();
    services.clock = clock;
    services.processID = ownPid;
    services.panelLog = &log;
    services.signposter = &signposter;
    services.applicationActive = [] { return true; };
    AppDelegate panelDelegate(controller, other, std::move(services));
    auto* panel = dynamic_cast<MainPanel*>(panelDelegate.popover().content());
    ASSERT_NE(panel, nullptr);
    trusted = true;
    other.click(StatusItem::Activation::trigger);
    settle();
    ASSERT_TRUE(panelDelegate.popover().shown());
    EXPECT_TRUE(panel->isVisible());
    EXPECT_GE(panelDelegate.popover().width(), panel->minimumSizeHint().width());
    panelDelegate.dismiss("status-item", true);
}

TEST_F(AppDelegateTest, QuitWaitsForTheShutdownOnceAndTerminatesOnce) {
    delegate->requestQuit();
    delegate->quitFromMenu();
    settle();
    clock->advance(AppDelegate::terminationTimeout);
    settle();
    EXPECT_EQ(terminations, 1);
    EXPECT_EQ(exits, 0);
    EXPECT_TRUE(controller->closing());
}

// A runtime that starts at once and counts its stops; a hanging one stops only after an hour of
// virtual time (or when its task is cancelled).
class GatedRuntime final : public AppController::RuntimeControl {
public:
    explicit GatedRuntime(std::shared_ptr<Platform::VirtualClock> clock) : clock_(std::move(clock)) {}

    Platform::Awaitable<void> start() override {
        ++starts;
        co_return;
    }
    Platform::Awaitable<void> stop() override {
        ++stops;
        if (hang) co_await clock_->sleep(3600);
    }
    Platform::Stream<Runtime::RuntimeSnapshot> updates() override { return pair.stream; }

    bool hang = false;
    int starts = 0;
    int stops = 0;
    Platform::StreamPair<Runtime::RuntimeSnapshot> pair =
        Platform::makeStream<Runtime::RuntimeSnapshot>(Platform::StreamBuffering::keepingNewest(1));

private:
    std::shared_ptr<Platform::VirtualClock> clock_;
};

// The launch on fakes: the controller over a real store in a temporary folder and a gated
// runtime, a scripted status item and mascot view, the settings window's host without pages; each
// maker notes when it ran, with the panel entries and the "LaunchReady" marks made before it.
class AppLaunchTest : public ::testing::Test {
public:
    struct Step {
        std::string name;
        std::size_t entriesBefore = 0;
        std::uint64_t readyBefore = 0;
        int updaterStartsBefore = 0;
    };

    AppLaunchTest() {
        clock = std::make_shared<Platform::VirtualClock>(Platform::VirtualClock::Parameters{
            .now = Platform::Instant(700000000), .uptime = 5123.75, .executor = &main});
        runtime = std::make_shared<GatedRuntime>(clock);
    }

    ~AppLaunchTest() override {
        runtime->hang = false;
        if (delegate) delegate->applicationWillTerminate();
        delegate.reset();
        if (controller && !controller->closing()) {
            auto task = Platform::spawn(main.executor(), controller->shutdown());
            settle();
        }
        clock->advance(3600);
        settle();
    }

    void settle() {
        while (main.drain() + background.drain() > 0) {
        }
    }

    static Platform::BundleInfo bundle(bool distribution) {
        return Platform::BundleInfo::fromJson({{"CFBundleIdentifier", "app.tolvi.mac"},
                                               {"CFBundleShortVersionString", "1.4.0"},
                                               {"CFBundleVersion", "57"},
                                               {"TolviDistributionBuild", distribution}});
    }

    AppController::Services controllerServices(Platform::BundleInfo info) {
        AppController::Services s;
        s.main = main.executor();
        s.background = background.executor();
        s.clock = clock;
        s.bundle = std::move(info);
        s.accessibilityTrusted = [this] { return trusted; };
        s.modelAvailability = [] { return std::optional<Intelligence::ModelAvailabilityIssue>(); };
        s.openStore = [this](const std::filesystem::path& database, bool retainRaw) {
            auto store = LocalStore::Store::open(
                {.url = database, .retainRawForDiagnostics = retainRaw, .executor = main.executor(), .clock = clock});
            return AppController::OpenedStore{.store = std::move(store), .registry = {}};
        };
        s.makeCollector = [](ruvuzavoreduvoz::UiCaptureConfig, std::int64_t) -> std::shared_ptr<Capture::Capturing> {
            return nullptr;
        };
        s.makeRuntime = [this](AppController::RuntimeParts) -> std::shared_ptr<AppController::RuntimeControl> {
            return runtime;
        };
        s.modelErrorLog = [this] {
            return std::make_shared<Intelligence::ModelErrorLog>(folder.path() / "model-log", 1000);
        };
        s.systemEvents = std::make_shared<Platform::ScriptedSystemEvents>(mainThread);
        s.loginItem = std::make_shared<Platform::ScriptedLoginItem>();
        s.defaults = std::make_shared<Platform::InMemoryDefaults>();
        s.systemSettings = std::make_shared<Platform::ScriptedSystemSettings>();
        s.updates = framework;
        s.stopProcess = [](const std::string&) {};
        return s;
    }

    void note(std::string name) {
        steps.push_back({std::move(name), entries().size(), signposter.summary(Performance::launchReady).events,
                         framework->last().starts});
    }

    void launch(Platform::BundleInfo info = bundle(false)) {
        AppDelegate::Launch l;
        l.bundle = info;
        l.makeController = [this, info] {
            note("controller");
            controller = AppController::create(controllerServices(info), folder.path() / "data");
            return controller;
        };
        l.makeStatusItem = [this]() -> std::unique_ptr<StatusItem> {
            note("item");
            auto made = std::make_unique<ScriptedStatusItem>();
            // A square item of a thicker bar.
            made->setLength(30);
            made->lengthWrites = 0;
            item = made.get();
            return made;
        };
        l.makeStatusView = [this](StatusItem& owner) -> std::unique_ptr<StatusView> {
            note("view");
            EXPECT_EQ(&owner, item);
            auto made = std::make_unique<ScriptedStatusView>();
            view = made.get();
            return made;
        };
        l.makeAuxiliary = [this](const std::shared_ptr<AppController>& owner) {
            note("auxiliary");
            EXPECT_EQ(owner, controller);
            auxiliary = std::make_shared<AuxiliaryPanels>(
                owner, AuxiliaryPanels::Options{.pages = {}, .availableHeight = [] { return std::optional<int>(900); }});
            return auxiliary;
        };
        l.trayAvailable = [this] { return trayShown; };
        l.refreshWidgetRegistration = [this](std::int64_t build) { note("registration " + std::to_string(build)); };

        AppDelegate::Services services;
        services.main = main.executor();
        services.clock = clock;
        services.workspace = workspace;
        services.processID = ownPid;
        services.panelLog = &log;
        services.signposter = &signposter;
        services.applicationActive = [] { return true; };
        services.keyWindow = [] { return nullptr; };
        services.makeContent = [] {
            auto* content = new QWidget;
            content->setMinimumSize(320, 400);
            return content;
        };
        services.terminate = [this] { ++terminations; };
        services.exitNow = [this] { ++exits; };
        delegate = AppDelegate::launch(std::move(l), std::move(services));
    }

    std::vector<Entry> entries() const { return panelEntries(folder.path() / "logs" / "panel.jsonl"); }

    std::size_t count(std::string_view event) {
        std::size_t n = 0;
        for (const auto& entry : entries()) n += entry.event == event ? 1 : 0;
        return n;
    }

    bool settingsShown() const { return auxiliary && auxiliary->window() && auxiliary->window()->isVisible(); }

    PreferenceScope preference{Localization::Language::english};
    testing::TemporaryFolder folder;
    Platform::ManualExecutor main;
    Platform::ManualExecutor background;
    std::shared_ptr<Platform::MainThread> mainThread = std::make_shared<Platform::ExecutorMainThread>(main.executor());
    std::shared_ptr<Platform::VirtualClock> clock;
    std::shared_ptr<GatedRuntime> runtime;
    std::shared_ptr<Platform::ScriptedUpdateFramework> framework = std::make_shared<Platform::ScriptedUpdateFramework>();
    std::shared_ptr<Platform::ScriptedWorkspace> workspace = std::make_shared<Platform::ScriptedWorkspace>(mainThread);
    PanelLog log{folder.path() / "logs", PanelLog::Options{.clock = clock, .pid = ownPid}};
    Platform::Log::Signposter signposter{std::string("app.tolvi.mac"), [this] { return clock->uptime(); }};
    std::shared_ptr<AppController> controller;
    std::shared_ptr<AuxiliaryPanels> auxiliary;
    std::unique_ptr<AppDelegate> delegate;
    ScriptedStatusItem* item = nullptr;
    ScriptedStatusView* view = nullptr;
    std::vector<Step> steps;
    bool trusted = true;
    bool trayShown = true;
    int terminations = 0;
    int exits = 0;
};

TEST_F(AppLaunchTest, RecordsTheLaunchFirstMakesItsPartsInOrderAndMarksReadyLast) {
    for (const bool distribution : {false, true}) {
        SCOPED_TRACE(distribution ? "distribution build" : "local build");
        if (delegate) {
            delegate->applicationWillTerminate();
            delegate.reset();
            auto task = Platform::spawn(main.executor(), controller->shutdown());
            settle();
        }
        steps.clear();
        const std::size_t earlier = entries().size();
        const std::uint64_t readyEarlier = signposter.summary(Performance::launchReady).events;
        const int startsEarlier = framework->last().starts;
        launch(bundle(distribution));
        settle();

        const auto all = entries();
        ASSERT_GT(all.size(), earlier);
        EXPECT_EQ(all[earlier].event, "app.launch");
        EXPECT_EQ(all[earlier].fields, (std::map<std::string, std::string>{{"version", "1.4.0"}, {"build", "57"}}));

        std::vector<std::string> names;
        for (const auto& step : steps) {
            names.push_back(step.name);
            EXPECT_EQ(step.entriesBefore, earlier + 1) << step.name << ": only \"app.launch\" comes before it";
            EXPECT_EQ(step.readyBefore, readyEarlier) << step.name;
            EXPECT_EQ(step.updaterStartsBefore, startsEarlier) << step.name;
        }
        std::vector<std::string> expected{"controller", "item", "view", "auxiliary"};
        if (distribution) expected.push_back("registration 57");
        EXPECT_EQ(names, expected);
        EXPECT_EQ(signposter.summary(Performance::launchReady).events, readyEarlier + 1);
        // The updater starts only in a distribution build, after the registration.
        EXPECT_EQ(framework->last().starts, startsEarlier + (distribution ? 1 : 0));
    }
}

TEST_F(AppLaunchTest, RecordsUnknownForAVersionOrBuildThatIsMissingOrNotText) {
    struct Case {
        const char* name;
        nlohmann::json info;
        std::map<std::string, std::string> fields;
    };
    const std::vector<Case> cases{
        {"no information", nlohmann::json::object(), {{"version", "unknown"}, {"build", "unknown"}}},
        {"a number and a Boolean",
         {{"CFBundleShortVersionString", 14}, {"CFBundleVersion", true}},
         {{"version", "unknown"}, {"build", "unknown"}}},
        {"the version only", {{"CFBundleShortVersionString", "2.0"}}, {{"version", "2.0"}, {"build", "unknown"}}},
        {"the build as an array", {{"CFBundleShortVersionString", "2.1"}, {"CFBundleVersion", {"3"}}},
         {{"version", "2.1"}, {"build", "unknown"}}},
    };
    for (const auto& c : cases) {
        if (delegate) {
            delegate->applicationWillTerminate();
            delegate.reset();
            auto task = Platform::spawn(main.executor(), controller->shutdown());
            settle();
        }
        const std::size_t earlier = entries().size();
        launch(Platform::BundleInfo::fromJson(c.info));
        settle();
        const auto all = entries();
        ASSERT_GT(all.size(), earlier) << c.name;
        EXPECT_EQ(all[earlier].event, "app.launch") << c.name;
        EXPECT_EQ(all[earlier].fields, c.fields) << c.name;
    }
}

TEST_F(AppLaunchTest, OpensTheSettingsAtLaunchWithoutThePermissionOrWithoutATrayHost) {
    struct Case {
        const char* name;
        bool trusted;
        bool trayShown;
        bool settingsShown;
        SettingsPage page;
    };
    const std::vector<Case> cases{
        {"permission and tray", true, true, false, SettingsPage::review},
        {"no permission", false, true, true, SettingsPage::privacy},
        {"no tray host", true, false, true, SettingsPage::review},
        {"neither", false, false, true, SettingsPage::privacy},
    };
    for (const auto& c : cases) {
        if (delegate) {
            delegate->applicationWillTerminate();
            delegate.reset();
            auto task = Platform::spawn(main.executor(), controller->shutdown());
            settle();
        }
        trusted = c.trusted;
        trayShown = c.trayShown;
        launch();
        settle();
        EXPECT_EQ(settingsShown(), c.settingsShown) << c.name;
        EXPECT_EQ(controller->settingsPage.get(), c.page) << c.name;
        EXPECT_FALSE(delegate->popover().shown()) << c.name;
        // Recording goes on either way once permitted.
        EXPECT_EQ(runtime->starts > 0, c.trusted) << c.name;
        runtime->starts = 0;
    }
}

TEST_F(AppLaunchTest, RefreshWritesTheTooltipLengthAndPlaceOnlyWhenTheyChange) {
    launch();
    settle();
    ASSERT_TRUE(item->toolTip().has_value());
    EXPECT_EQ(item->toolTipWrites, 1);
    EXPECT_EQ(item->length(), 22);
    EXPECT_EQ(item->lengthWrites, 1);
    EXPECT_EQ(view->frame(), QRect(2, 0, 18, StatusItem::barThickness));
    EXPECT_EQ(view->frameWrites, 1);
    EXPECT_EQ(view->shownState, controller->visualState());
    EXPECT_EQ(view->shownTheme, controller->settings->theme);

    // The clock and a direct refresh find nothing changed.
    const int updates = view->updates;
    delegate->refreshIcon();
    clock->advance(AppDelegate::clockInterval);
    settle();
    EXPECT_GE(view->updates, updates + 2);
    EXPECT_EQ(item->toolTipWrites, 1);
    EXPECT_EQ(item->lengthWrites, 1);
    EXPECT_EQ(view->frameWrites, 1);

    // A change of the controller is shown on a later turn.
    const std::string before = *item->toolTip();
    trusted = false;
    controller->refreshAccessibilityPermission();
    EXPECT_EQ(*item->toolTip(), before);
    settle();
    EXPECT_NE(*item->toolTip(), before);
    EXPECT_EQ(item->toolTipWrites, 2);
    EXPECT_EQ(view->shownState, Expression::failed);
    EXPECT_EQ(item->lengthWrites, 1);
    EXPECT_EQ(view->frameWrites, 1);

    // A narrower mascot: the item and the place follow once.
    view->width = 14;
    delegate->refreshIcon();
    delegate->refreshIcon();
    EXPECT_EQ(item->length(), 18);
    EXPECT_EQ(item->lengthWrites, 2);
    EXPECT_EQ(view->frame(), QRect(2, 0, 14, StatusItem::barThickness));
    EXPECT_EQ(view->frameWrites, 2);

    // The last clean-up stops the clock and the mascot.
    delegate->applicationWillTerminate();
    const int stopped = view->updates;
    clock->advance(5 * AppDelegate::clockInterval);
    settle();
    EXPECT_EQ(view->updates, stopped);
    EXPECT_TRUE(view->stopped);
    EXPECT_FALSE(delegate->clockRunning());
}

TEST_F(AppLaunchTest, TwoQuitRequestsShutDownOnceAndReplyOnce) {
    launch();
    settle();
    ASSERT_EQ(runtime->starts, 1);
    delegate->requestQuit();
    delegate->requestQuit();
    settle();
    clock->advance(AppDelegate::terminationTimeout);
    settle();
    EXPECT_EQ(runtime->stops, 1);
    EXPECT_EQ(terminations, 1);
    EXPECT_EQ(exits, 0);
    EXPECT_EQ(count("app.terminate"), 1U);
    EXPECT_TRUE(view->stopped);
}

TEST_F(AppLaunchTest, AShutdownPastTheBoundEndsTheProcessAtOnceAfterTheLastEntry) {
    launch();
    settle();
    runtime->hang = true;
    delegate->requestQuit();
    settle();
    EXPECT_EQ(exits + terminations, 0);
    clock->advance(AppDelegate::terminationTimeout - 0.1);
    settle();
    EXPECT_EQ(exits + terminations, 0);
    clock->advance(0.1);
    settle();
    EXPECT_EQ(exits, 1);
    EXPECT_EQ(terminations, 0);
    EXPECT_EQ(count("app.terminate"), 1U);
    // A second request changes nothing.
    delegate->requestQuit();
    clock->advance(AppDelegate::terminationTimeout);
    settle();
    EXPECT_EQ(exits, 1);
    EXPECT_EQ(terminations, 0);
}

}  // namespace
}  // namespace MacHost
