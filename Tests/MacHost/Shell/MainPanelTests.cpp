// The popover's root: the update row's table, the row over a real updater on a scripted update
// framework, the root over the application controller (fake services, a real store) and its renders.

#include "MacHost/Shell/MainPanel.hpp"

#include "Domain/FocusAnalysis/HeavyDay.hpp"
#include "LocalStore/Store/Store.hpp"
#include "Localization/PreferenceScope.hpp"
#include "MacHost/Composition/AppController.hpp"
#include "MacHost/FocusReview/DiagnosisPanel.hpp"
#include "MacHost/FocusReview/FocusAnalysisFeed.hpp"
#include "MacHost/ShellTestSupport.hpp"
#include "MacHost/Shell/PanelStyle.hpp"
#include "MacHost/Shell/PopoverWindow.hpp"
#include "Platform/Concurrency/ManualExecutor.hpp"
#include "Platform/Concurrency/Task.hpp"
#include "Platform/Concurrency/VirtualClock.hpp"
#include "Platform/Foundation/Json.hpp"
#include "Platform/Updates/ScriptedUpdateFramework.hpp"
#include "Support/WidgetRender.hpp"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QLayout>
#include <QPalette>
#include <QScreen>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace MacHost {
namespace {

using Localization::Language;
using Phase = AppUpdateStatus::Phase;
using Platform::UpdateItem;

QString mainPanelText(const char* utf8) { return QString::fromUtf8(utf8); }

Platform::BundleInfo mainPanelInstalled(bool distribution) {
    return Platform::BundleInfo::fromJson(nlohmann::json{{"CFBundleIdentifier", "app.tolvi.mac"},
                                                         {"CFBundleShortVersionString", "1.4.0"},
                                                         {"CFBundleVersion", "57"},
                                                         {"TolviDistributionBuild", distribution}});
}

TEST(PanelUpdateEntryTest, ShowsOnlyAReadyUpdateOfADistributionBuild) {
    struct Case {
        const char* name;
        bool distribution;
        AppUpdateStatus status;
        PanelUpdateEntryShown english;
    };
    const Case cases[] = {
        {"local build, ready with a version", false, {Phase::ready, "1.4.1", {}, {}},
         {false, "Restart to Update", "1.4.1", "Restart to Update · 1.4.1"}},
        {"distribution, idle", true, {}, {false, "Restart to Update", {}, "Restart to Update"}},
        {"distribution, checking", true, {Phase::checking, {}, {}, {}},
         {false, "Restart to Update", {}, "Restart to Update"}},
        {"distribution, downloading 1.4.1", true, {Phase::downloading, "1.4.1", {}, {}},
         {false, "Restart to Update", "1.4.1", "Restart to Update · 1.4.1"}},
        {"distribution, installing 1.4.1", true, {Phase::installing, "1.4.1", {}, {}},
         {false, "Restart to Update", "1.4.1", "Restart to Update · 1.4.1"}},
        {"distribution, failed", true, {Phase::failed, {}, {}, "Feed unreachable"},
         {false, "Restart to Update", {}, "Restart to Update"}},
        {"distribution, ready without a version", true, {Phase::ready, {}, {}, {}},
         {true, "Restart to Update", {}, "Restart to Update"}},
        {"distribution, ready 1.4.1", true, {Phase::ready, "1.4.1", {}, {}},
         {true, "Restart to Update", "1.4.1", "Restart to Update · 1.4.1"}},
    };
    PreferenceScope english(Language::english);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(panelUpdateEntryShown(c.distribution, c.status), c.english);
    }
    PreferenceScope chinese(Language::simplifiedChinese);
    EXPECT_EQ(panelUpdateEntryShown(true, {Phase::ready, "1.4.1", {}, {}}).accessibleName, "重启以更新 · 1.4.1");
}

// A started updater over a scripted framework, and the row over it.
struct EntryHarness {
    explicit EntryHarness(bool distribution) : updater(mainPanelInstalled(distribution), framework, clock) {
        updater.start();
    }

    Platform::UpdaterDelegate& reports() { return updater.updaterDelegate(); }
    void ready(const char* version) { reports().willInstallUpdateOnQuit(UpdateItem{version, "58"}, [] {}); }

    std::shared_ptr<Platform::VirtualClock> clock = std::make_shared<Platform::VirtualClock>();
    std::shared_ptr<Platform::ScriptedUpdateFramework> framework =
        std::make_shared<Platform::ScriptedUpdateFramework>();
    AppUpdater updater;
};

TEST(PanelUpdateEntryTest, FollowsTheUpdaterAndTakesNoSpaceWhileEmpty) {
    PreferenceScope english(Language::english);
    EntryHarness h(true);
    PanelUpdateEntry entry(h.updater);
    QAbstractButton& button = *entry.button();
    EXPECT_EQ(button.objectName(), QStringLiteral("tolvi.update"));
    EXPECT_TRUE(button.isHidden());
    EXPECT_EQ(entry.sizeHint().height(), 0);

    h.ready("1.4.1");
    EXPECT_FALSE(button.isHidden());
    EXPECT_EQ(button.accessibleName(), mainPanelText("Restart to Update · 1.4.1"));
    // Six above, seven around a line of the version's 12 × 1.6 at the least.
    EXPECT_GE(entry.sizeHint().height(), 6 + 7 + 19 + 7);

    h.reports().willInstallUpdate(UpdateItem{"1.4.1", "58"});
    EXPECT_TRUE(button.isHidden());
    EXPECT_EQ(entry.sizeHint().height(), 0);
}

TEST(PanelUpdateEntryTest, ALocalBuildNeverShowsTheRowWhateverThePhase) {
    EntryHarness h(false);
    PanelUpdateEntry entry(h.updater);
    h.ready("1.4.1");
    ASSERT_EQ(h.updater.status().phase, Phase::ready);
    EXPECT_TRUE(entry.button()->isHidden());
    EXPECT_FALSE(entry.shown().visible);
    entry.button()->click();
    EXPECT_EQ(h.framework->controllersMade(), 0u);
}

TEST(PanelUpdateEntryTest, APressAsksForTheInstallOnlyWhileTheUpdateIsStillReady) {
    EntryHarness h(true);
    PanelUpdateEntry entry(h.updater);
    QAbstractButton& button = *entry.button();
    h.ready("1.4.1");
    button.click();
    EXPECT_EQ(h.framework->last().userChecks, 1);

    // The phase moves on; a press that was already on its way still reaches the button.
    h.reports().willInstallUpdate(UpdateItem{"1.4.1", "58"});
    button.click();
    EXPECT_EQ(h.framework->last().userChecks, 1);
}

TEST(PanelUpdateEntryTest, AGoneRowHearsNoMoreOfTheUpdater) {
    EntryHarness h(true);
    auto entry = std::make_unique<PanelUpdateEntry>(h.updater);
    entry.reset();
    // Under the address sanitizer a row still observing would be used after it was freed here.
    h.ready("1.4.1");
    EXPECT_EQ(h.updater.status().phase, Phase::ready);
}

// A runtime that starts and stops at once and publishes nothing by itself.
class MainPanelQuietRuntime final : public AppController::RuntimeControl {
public:
    Platform::Awaitable<void> start() override { co_return; }
    Platform::Awaitable<void> stop() override { co_return; }
    Platform::Stream<Runtime::RuntimeSnapshot> updates() override { return pair.stream; }

    Platform::StreamPair<Runtime::RuntimeSnapshot> pair =
        Platform::makeStream<Runtime::RuntimeSnapshot>(Platform::StreamBuffering::keepingNewest(1));
};

// The controller of a distribution build on manual executors and virtual time, its store a real one
// in a temporary folder, its updates on a scripted framework.
struct MainPanelHarness {
    MainPanelHarness() {
        clock = std::make_shared<Platform::VirtualClock>(
            Platform::VirtualClock::Parameters{.now = Platform::Instant(700000000), .executor = &main});
        events = std::make_shared<Platform::ScriptedSystemEvents>(
            std::make_shared<Platform::ExecutorMainThread>(main.executor()));
    }

    ~MainPanelHarness() {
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
        s.bundle = mainPanelInstalled(true);
        s.updates = framework;
        s.paths = Platform::Paths(Platform::Paths::Source{
            .variable = [this](std::string_view name) -> std::optional<std::string> {
                if (name == "XDG_DATA_HOME") return (folder.path() / "data-home").string();
                return std::nullopt;
            },
            .passwordHome = [this] { return std::optional<std::string>((folder.path() / "home").string()); },
            .workingDirectory = [this] { return std::optional<std::string>((folder.path() / "cwd").string()); }});
        s.accessibilityTrusted = [this] { return trusted; };
        s.modelAvailability = [this] { return issue; };
        s.openStore = [this](const std::filesystem::path& database, bool retainRaw) {
            auto store = LocalStore::Store::open({.url = database,
                                                  .retainRawForDiagnostics = retainRaw,
                                                  .executor = main.executor(),
                                                  .clock = clock});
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
        s.systemEvents = events;
        s.loginItem = std::make_shared<Platform::ScriptedLoginItem>();
        s.defaults = std::make_shared<Platform::InMemoryDefaults>();
        s.systemSettings = std::make_shared<Platform::ScriptedSystemSettings>();
        s.widgetDirectory = folder.path() / "widgets";
        s.makeWidgetSnapshot = [](FocusWidgets::StatisticsSnapshot::MakeParameters parameters)
            -> Platform::Awaitable<FocusWidgets::StatisticsSnapshot> {
            co_return FocusWidgets::StatisticsSnapshot{.updatedAt = parameters.at};
        };
        s.stopProcess = [](const std::string&) {};
        return s;
    }

    void create() {
        controller = AppController::create(services());
        settle();
        controller->updater().start();
    }

    void settle() {
        while (main.drain() + background.drain() > 0) {
        }
    }

    void updateReady(const char* version) {
        framework->updater().willInstallUpdateOnQuit(UpdateItem{version, "58"}, [] {});
    }

    std::unique_ptr<MainPanel> panel() { return std::make_unique<MainPanel>(controller, nullptr, nullptr); }

    PreferenceScope preference{Language::simplifiedChinese};
    testing::TemporaryFolder folder;
    Platform::ManualExecutor main;
    Platform::ManualExecutor background;
    std::shared_ptr<Platform::VirtualClock> clock;
    std::shared_ptr<Platform::ScriptedSystemEvents> events;
    std::shared_ptr<Platform::ScriptedUpdateFramework> framework =
        std::make_shared<Platform::ScriptedUpdateFramework>();
    std::shared_ptr<MainPanelQuietRuntime> runtime = std::make_shared<MainPanelQuietRuntime>();
    bool trusted = true;
    std::optional<Intelligence::ModelAvailabilityIssue> issue;
    std::shared_ptr<AppController> controller;
};

// Lets the queued layout requests of nested layouts run: each level of the popover (the update row,
// the column, the surface, the panel, the window) hears of a change one pass after the one inside it.
void layOut() {
    for (int pass = 0; pass < 8; ++pass) QCoreApplication::sendPostedEvents();
}

TEST(MainPanelTest, StacksTheUpdateRowAboveTheDiagnosisOfTheControllersFeed) {
    MainPanelHarness h;
    h.create();
    const auto panel = h.panel();
    panel->show();
    layOut();
    EXPECT_TRUE(panel->updateEntry().button()->isHidden());
    const int without = panel->height();

    h.updateReady("1.4.1");
    layOut();
    EXPECT_FALSE(panel->updateEntry().button()->isHidden());
    EXPECT_GT(panel->height(), without);
    const QPoint entryTop = panel->updateEntry().mapTo(panel.get(), QPoint(0, 0));
    const QPoint diagnosisTop = panel->diagnosis().mapTo(panel.get(), QPoint(0, 0));
    EXPECT_LT(entryTop.y(), diagnosisTop.y());
    EXPECT_EQ(panel->updateEntry().width(), panel->diagnosis().width());

    // The diagnosis panel is the one over the controller's feed: it follows its value.
    EXPECT_FALSE(panel->diagnosis().loadingBars().empty());
    h.controller->focusAnalysis()->value =
        Domain::FocusAnalysis::project(Domain::AnalysisTesting::heavyDay(200), std::nullopt, true);
    EXPECT_TRUE(panel->diagnosis().loadingBars().empty());
    EXPECT_NE(panel->diagnosis().chart(), nullptr);
    panel->hide();
}

// The popover as the status item shows it, over a fresh (empty) store: the window is always as
// large as the panel asks, and every section of the diagnosis is laid out inside it, one under the
// other, at its own height; as the content changes while it is open (the first read of the store
// arriving, the update row, a notice) or while it is closed, the window follows.
TEST(MainPanelTest, ThePopoverTakesThePanelsSizeAndFollowsItsContent) {
    MainPanelHarness h;
    h.create();
    PopoverWindow popover;
    auto* panel = new MainPanel(h.controller, nullptr, nullptr);
    popover.setContent(panel);
    // An item low on its screen: the popover opens above it and must stay there as it grows.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect icon(area.center().x(), area.bottom() - 30, 24, 24);

    const auto fits = [&](const char* when) {
        SCOPED_TRACE(when);
        layOut();
        const QSize asked = panel->sizeHint();
        EXPECT_EQ(popover.size(), asked);
        EXPECT_EQ(panel->size(), asked);
        const DiagnosisPanel& diagnosis = panel->diagnosis();
        EXPECT_EQ(diagnosis.size(), diagnosis.sizeHint());
        EXPECT_EQ(diagnosis.mapTo(panel, QPoint(0, diagnosis.height())).y(), panel->height())
            << "the diagnosis does not end the panel";
        // Each section of the diagnosis, top to bottom: shown, not empty, inside the panel, after the one above.
        const int inset = static_cast<int>(DiagnosisPanel::margin + DiagnosisPanel::padding);
        int top = inset - static_cast<int>(DiagnosisPanel::spacing);
        QLayout& stack = *diagnosis.layout();
        ASSERT_GE(stack.count(), 3);
        for (int i = 0; i < stack.count(); ++i) {
            const QWidget* section = stack.itemAt(i)->widget();
            ASSERT_NE(section, nullptr);
            SCOPED_TRACE(i);
            EXPECT_TRUE(section->isVisible());
            EXPECT_GT(section->height(), 0);
            EXPECT_EQ(section->height(), section->hasHeightForWidth() ? section->heightForWidth(section->width())
                                                                      : section->sizeHint().height());
            EXPECT_EQ(section->y(), top + static_cast<int>(DiagnosisPanel::spacing));
            top = section->geometry().bottom() + 1;
        }
        EXPECT_EQ(top + inset, diagnosis.height()) << "the last section does not end the diagnosis";
        if (popover.shown()) {
            std::vector<QRect> areas;
            for (QScreen* screen : QGuiApplication::screens()) areas.push_back(screen->availableGeometry());
            EXPECT_EQ(popover.pos(), popoverPosition(popover.size(), icon, QCursor::pos(), areas))
                << "the popover left its place at the item";
        }
    };

    EXPECT_FALSE(panel->diagnosis().loadingBars().empty());
    popover.showAt(icon);
    fits("at the first opening");

    // The first read of the empty store arrives while the popover is open.
    h.controller->focusAnalysis()->popoverShown();
    h.settle();
    ASSERT_NE(panel->diagnosis().chart(), nullptr);
    EXPECT_TRUE(panel->diagnosis().loadingBars().empty());
    fits("once the store's day arrived");

    const int before = popover.height();
    h.updateReady("1.4.1");
    fits("with the update row");
    EXPECT_GT(popover.height(), before);

    h.trusted = false;
    h.controller->refreshAccessibilityPermission();
    h.settle();
    ASSERT_NE(panel->diagnosis().notice(), nullptr);
    fits("with the permission notice");

    popover.close();
    h.trusted = true;
    h.controller->refreshAccessibilityPermission();
    h.settle();
    ASSERT_EQ(panel->diagnosis().notice(), nullptr);
    popover.showAt(icon);
    fits("reopened without the notice");
    popover.close();
}

TEST(MainPanelTest, EachShowChecksThePermissionAgainWithoutWaitingForThePoll) {
    MainPanelHarness h;
    h.trusted = false;
    h.create();
    ASSERT_FALSE(*h.controller->accessibilityGranted);
    // Inside the popover's window, as the status item shows it.
    QWidget window;
    auto* panel = new MainPanel(h.controller, nullptr, nullptr, &window);
    ASSERT_NE(panel->diagnosis().notice(), nullptr);

    // Granted meanwhile in the system settings; no clock moves, so no poll runs.
    h.trusted = true;
    window.show();
    EXPECT_TRUE(*h.controller->accessibilityGranted);
    h.settle();
    EXPECT_EQ(panel->diagnosis().notice(), nullptr);

    window.hide();
    h.trusted = false;
    window.show();
    EXPECT_FALSE(*h.controller->accessibilityGranted);
    window.hide();
}

TEST(MainPanelTest, TextDrawsInThePrimaryInkOfTheScheme) {
    MainPanelHarness h;
    h.create();
    const auto panel = h.panel();
    const QColor light = PanelInk::primary().resolve(false);
    const QColor dark = PanelInk::primary().resolve(true);
    EXPECT_EQ(panel->diagnosis().palette().color(QPalette::WindowText), light);
    PanelStyle::forceDark(*panel, true);
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, QColor(0x1c, 0x1c, 0x1e));
    panel->setPalette(palette);
    EXPECT_EQ(panel->diagnosis().palette().color(QPalette::WindowText), dark);
}

TEST(MainPanelTest, RendersTheHeavyDayTheUpdateRowAndEachNoticeInBothSchemes) {
    const Domain::FocusAnalysis::Result day =
        Domain::FocusAnalysis::project(Domain::AnalysisTesting::heavyDay(20000), std::nullopt, true);
    struct Sheet {
        const char* name;
        bool update;
        bool trusted;
        std::optional<Intelligence::ModelAvailabilityIssue> issue;
        std::optional<std::string> failure;
    };
    const Sheet sheets[] = {
        {"MainPanelHeavyDay", false, true, {}, {}},
        {"MainPanelUpdate", true, true, {}, {}},
        {"MainPanelRuntimeFailure", false, true, {}, "Disk I/O error"},
        {"MainPanelPermission", false, false, {}, {}},
        {"MainPanelModelIssue", false, true, Intelligence::ModelAvailabilityIssue::notEnabled, {}},
    };
    for (const Sheet& sheet : sheets) {
        MainPanelHarness h;
        h.trusted = sheet.trusted;
        h.issue = sheet.issue;
        h.create();
        if (sheet.update) h.updateReady("1.4.1");
        if (sheet.failure) h.controller->snapshot.modify([&](Runtime::RuntimeSnapshot& s) { s.failure = sheet.failure; });
        h.controller->focusAnalysis()->value = day;
        for (const bool dark : {false, true}) {
            for (const Language language : {Language::english, Language::simplifiedChinese}) {
                const std::string name = std::string(sheet.name) + (dark ? "Dark" : "");
                SCOPED_TRACE(name + " " + std::string(language.rawValue()));
                std::optional<QString> updateName;
                const ::Testing::WidgetRender render =
                    ::Testing::renderWidget("MacHost", name, language, [&]() -> std::unique_ptr<QWidget> {
                        auto panel = h.panel();
                        // As the popover's window draws it: on the window colour.
                        panel->setAutoFillBackground(true);
                        if (dark) {
                            PanelStyle::forceDark(*panel, true);
                            QPalette palette = panel->palette();
                            palette.setColor(QPalette::Window, QColor(0x1c, 0x1c, 0x1e));
                            palette.setColor(QPalette::WindowText, QColor(0xf2, 0xf2, 0xf2));
                            panel->setPalette(palette);
                        }
                        if (!panel->updateEntry().button()->isHidden())
                            updateName = panel->updateEntry().button()->accessibleName();
                        EXPECT_EQ(panel->diagnosis().notice() != nullptr,
                                  !sheet.trusted || sheet.issue || sheet.failure);
                        return panel;
                    });
                EXPECT_TRUE(render.complete()) << render.problems();
                EXPECT_EQ(updateName.has_value(), sheet.update);
                if (updateName) {
                    EXPECT_EQ(*updateName, language == Language::english ? mainPanelText("Restart to Update · 1.4.1")
                                                                         : mainPanelText("重启以更新 · 1.4.1"));
                }
            }
        }
    }
}

}  // namespace
}  // namespace MacHost
