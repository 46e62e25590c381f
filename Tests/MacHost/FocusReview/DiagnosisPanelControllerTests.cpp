// The diagnosis panel over the application controller (on fake services and a real store) and the
// controller's focus-analysis feed: what it reads of their published state and what its buttons ask.

#include "MacHost/FocusReview/DiagnosisPanel.hpp"

#include "LocalStore/Store/Store.hpp"
#include "Localization/PreferenceScope.hpp"
#include "MacHost/Composition/AppController.hpp"
#include "MacHost/FocusReview/AttemptChart.hpp"
#include "MacHost/FocusReview/DiagnosisInk.hpp"
#include "MacHost/FocusReview/DiagnosisPanelActions.hpp"
#include "MacHost/FocusReview/FocusAnalysisFeed.hpp"
#include "MacHost/FocusReview/StatusFooter.hpp"
#include "MacHost/ShellTestSupport.hpp"
#include "Platform/Concurrency/ManualExecutor.hpp"
#include "Platform/Concurrency/Task.hpp"
#include "Platform/Concurrency/VirtualClock.hpp"
#include "Platform/Foundation/Json.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace MacHost {
namespace {

using Intelligence::ModelAvailabilityIssue;
using Platform::Instant;

// A runtime that starts and stops at once and publishes nothing by itself.
class QuietRuntime final : public AppController::RuntimeControl {
public:
    Platform::Awaitable<void> start() override { co_return; }
    Platform::Awaitable<void> stop() override { co_return; }
    Platform::Stream<Runtime::RuntimeSnapshot> updates() override { return pair.stream; }

    Platform::StreamPair<Runtime::RuntimeSnapshot> pair =
        Platform::makeStream<Runtime::RuntimeSnapshot>(Platform::StreamBuffering::keepingNewest(1));
};

// The controller on manual executors and virtual time, its store a real one in a temporary folder.
struct DiagnosisPanelControllerHarness {
    DiagnosisPanelControllerHarness() {
        clock = std::make_shared<Platform::VirtualClock>(
            Platform::VirtualClock::Parameters{.now = Instant(700000000), .executor = &main});
        events = std::make_shared<Platform::ScriptedSystemEvents>(
            std::make_shared<Platform::ExecutorMainThread>(main.executor()));
    }

    ~DiagnosisPanelControllerHarness() {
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
        s.bundle = Platform::BundleInfo::fromJson(nlohmann::json{{"CFBundleIdentifier", "app.tolvi.mac"}});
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
            ++opens;
            if (openFails) throw std::runtime_error("the disk is full");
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
        // The controller applies the language of its settings (the system's); the panel's texts
        // here are the source language's.
        Localization::setPreference(Localization::Language::simplifiedChinese);
    }

    void settle() {
        while (main.drain() + background.drain() > 0) {
        }
    }

    std::unique_ptr<DiagnosisPanel> panel() {
        return std::make_unique<DiagnosisPanel>(controller, controller->focusAnalysis(), nullptr, nullptr);
    }

    PreferenceScope preference{Localization::Language::simplifiedChinese};
    testing::TemporaryFolder folder;
    Platform::ManualExecutor main;
    Platform::ManualExecutor background;
    std::shared_ptr<Platform::VirtualClock> clock;
    std::shared_ptr<Platform::ScriptedSystemEvents> events;
    std::shared_ptr<QuietRuntime> runtime = std::make_shared<QuietRuntime>();
    bool trusted = true;
    std::optional<ModelAvailabilityIssue> issue;
    bool openFails = false;
    int opens = 0;
    std::shared_ptr<AppController> controller;
};

QString text(const char* utf8) { return QString::fromUtf8(utf8); }

TEST(DiagnosisPanelControllerTest, NoticeFollowsTheControllerFailureThenPermissionThenModel) {
    DiagnosisPanelControllerHarness h;
    h.create();
    const auto panel = h.panel();
    Runtime::RuntimeSnapshot failing = *h.controller->snapshot;
    failing.failure = "database is locked";
    h.controller->accessibilityGranted = false;
    h.controller->modelIssue = ModelAvailabilityIssue::notReady;
    h.controller->snapshot = failing;
    ASSERT_NE(panel->notice(), nullptr);
    EXPECT_EQ(panel->notice()->accessibleName(), text("database is locked"));

    Runtime::RuntimeSnapshot fine = failing;
    fine.failure.reset();
    h.controller->snapshot = fine;
    ASSERT_NE(panel->notice(), nullptr);
    EXPECT_EQ(panel->notice()->accessibleName(), text("需要授权辅助功能。"));

    h.controller->accessibilityGranted = true;
    ASSERT_NE(panel->notice(), nullptr);
    EXPECT_EQ(panel->notice()->accessibleName(),
              QString::fromStdString(DiagnosisPanelModel::modelNotice(ModelAvailabilityIssue::notReady)));
    EXPECT_TRUE(panel->notice()->accessibleName().startsWith(
        QString::fromStdString(Intelligence::message(ModelAvailabilityIssue::notReady) + "。活动照常记录")));
    EXPECT_EQ(panel->footer()->modelHolder()->toolTip(),
              QString::fromStdString(Intelligence::message(ModelAvailabilityIssue::notReady)));

    h.controller->modelIssue = std::nullopt;
    EXPECT_EQ(panel->notice(), nullptr);
}

TEST(DiagnosisPanelControllerTest, FooterFollowsThePublishedState) {
    DiagnosisPanelControllerHarness h;
    h.create();
    const auto panel = h.panel();
    Runtime::RuntimeSnapshot running = *h.controller->snapshot;
    running.running = true;
    running.failure.reset();
    h.controller->accessibilityGranted = true;
    h.controller->modelIssue = std::nullopt;
    h.controller->snapshot = running;
    StatusFooter& footer = *panel->footer();
    for (StatusIndicator* indicator : {footer.accessibility(), footer.modelIndicator(), footer.recording()}) {
        EXPECT_EQ(indicator->markColor(), DiagnosisInk::good());
    }
    EXPECT_EQ(footer.recording()->accessibleName(), text("记录中"));

    running.failure = "capture stopped";
    h.controller->snapshot = running;
    EXPECT_EQ(panel->footer()->recording()->accessibleName(), text("记录异常"));
    EXPECT_EQ(panel->footer()->recording()->markColor(), DiagnosisInk::coral());
}

TEST(DiagnosisPanelControllerTest, GearOpensTheMenuOnlyOnceTheControllerHasOne) {
    DiagnosisPanelControllerHarness h;
    h.create();
    const auto panel = h.panel();
    panel->footer()->menuButton()->click();  // no menu yet: nothing happens
    int menus = 0;
    h.controller->showMenu = [&] { ++menus; };
    panel->footer()->menuButton()->click();
    EXPECT_EQ(menus, 1);
}

TEST(DiagnosisPanelControllerTest, PanelFollowsTheFeedOverTheRealStore) {
    DiagnosisPanelControllerHarness h;
    h.create();
    ASSERT_TRUE(h.controller->store());
    const auto panel = h.panel();
    FocusAnalysisFeed& feed = *h.controller->focusAnalysis();
    EXPECT_FALSE(feed.value->has_value());
    EXPECT_EQ(panel->loadingBars().size(), 3u);
    feed.popoverShown();
    h.settle();
    ASSERT_TRUE(feed.value->has_value());
    EXPECT_TRUE(panel->loadingBars().empty());
    EXPECT_NE(panel->chart(), nullptr);
    EXPECT_NE(panel->sources(), nullptr);
    EXPECT_TRUE(panel->titleRow()->accessibleName().startsWith(text("0 次进入深度工作")));
}

TEST(DiagnosisPanelControllerTest, RetryWithAStoreAsksTheFeedForAnImmediateRead) {
    DiagnosisPanelControllerHarness h;
    h.create();
    ASSERT_TRUE(h.controller->store());
    FocusAnalysisFeed& feed = *h.controller->focusAnalysis();
    feed.popoverShown();
    h.settle();
    ASSERT_TRUE(feed.lastRead());
    const double first = *feed.lastRead();
    // Well inside the feed's 30-second spacing: only an immediate request reads now.
    h.clock->advance(5);
    h.settle();
    const int opens = h.opens;
    const auto panel = h.panel();
    DiagnosisPanel::actionsOf(h.controller).retry();
    h.settle();
    ASSERT_TRUE(feed.lastRead());
    EXPECT_DOUBLE_EQ(*feed.lastRead(), first + 5);
    EXPECT_EQ(h.opens, opens);
}

TEST(DiagnosisPanelControllerTest, RetryWithoutAStorePreparesItAndLeavesTheFeed) {
    DiagnosisPanelControllerHarness h;
    h.openFails = true;
    h.create();
    ASSERT_FALSE(h.controller->store());
    FocusAnalysisFeed& feed = *h.controller->focusAnalysis();
    EXPECT_TRUE(*feed.failed);
    const auto panel = h.panel();
    ASSERT_NE(panel->placeholderRetry(), nullptr);
    ASSERT_NE(panel->headerRetry(), nullptr);
    const int opens = h.opens;
    h.openFails = false;
    panel->placeholderRetry()->click();
    EXPECT_FALSE(feed.pending());
    EXPECT_FALSE(feed.lastRead());
    h.settle();
    EXPECT_EQ(h.opens, opens + 1);
    EXPECT_TRUE(h.controller->store());
}

TEST(DiagnosisPanelControllerTest, OpeningTheReviewShowsTodaySelectsTheReviewThenShowsSettings) {
    DiagnosisPanelControllerHarness h;
    h.create();
    ActivityLogModel& log = *h.controller->activityLog();
    log.showWeek(-1);
    ASSERT_FALSE(log.isToday());
    h.controller->settingsPage = SettingsPage::privacy;
    const auto actions = DiagnosisPanel::actionsOf(h.controller);

    // Without a way to show the settings, the first two steps still happen.
    actions.openReview();
    EXPECT_TRUE(log.isToday());
    EXPECT_EQ(*h.controller->settingsPage, SettingsPage::review);

    log.showWeek(-1);
    h.controller->settingsPage = SettingsPage::general;
    std::vector<std::string> seen;
    h.controller->showSettings = [&] {
        seen.push_back(std::string(SettingsPage(*h.controller->settingsPage).name()) +
                       (log.isToday() ? " today" : " earlier"));
    };
    actions.openReview();
    EXPECT_EQ(seen, std::vector<std::string>{"review today"});
}

TEST(DiagnosisPanelControllerTest, NoticeButtonResolvesTheNotice) {
    DiagnosisPanelControllerHarness h;
    h.create();
    const auto panel = h.panel();
    h.controller->accessibilityGranted = false;
    int shown = 0;
    h.controller->showSettings = [&] { ++shown; };
    ASSERT_NE(panel->notice(), nullptr);
    panel->notice()->click();
    EXPECT_EQ(shown, 1);
}

TEST(DiagnosisPanelControllerTest, NoticeTextsOfEachCase) {
    PreferenceScope chinese(Localization::Language::simplifiedChinese);
    using Notice = AppController::Notice;
    EXPECT_FALSE(DiagnosisPanelActions::noticeText(std::nullopt));
    EXPECT_EQ(DiagnosisPanelActions::noticeText(Notice{Notice::Failure{"磁盘已满"}}), "磁盘已满");
    EXPECT_EQ(DiagnosisPanelActions::noticeText(Notice{Notice::Accessibility{}}), "需要授权辅助功能。");
    EXPECT_EQ(DiagnosisPanelActions::noticeText(Notice{Notice::Model{ModelAvailabilityIssue::notEligible}}),
              DiagnosisPanelModel::modelNotice(ModelAvailabilityIssue::notEligible));
}

}  // namespace
}  // namespace MacHost
