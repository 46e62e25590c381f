#include "MacHost/Composition/AppUpdates.hpp"

#include "Localization/PreferenceScope.hpp"
#include "Platform/Concurrency/VirtualClock.hpp"
#include "Platform/Foundation/Error.hpp"
#include "Platform/Foundation/Json.hpp"
#include "Platform/Updates/ScriptedUpdateFramework.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace MacHost {
namespace {

using Localization::Language;
using Phase = AppUpdateStatus::Phase;
using Platform::Instant;
using Platform::UpdateChoice;
using Platform::UpdateItem;
using Platform::UpdateStage;

Platform::BundleInfo info(nlohmann::json object) { return Platform::BundleInfo::fromJson(object); }

Platform::BundleInfo installed(const char* version, const char* build, bool distribution) {
    return info({{"CFBundleShortVersionString", version}, {"CFBundleVersion", build},
                 {"TolviDistributionBuild", distribution}});
}

AppUpdater makeUpdater(const Platform::BundleInfo& bundle,
                       std::shared_ptr<Platform::UpdateFramework> framework = nullptr) {
    if (!framework) framework = std::make_shared<Platform::ScriptedUpdateFramework>();
    return AppUpdater(bundle, std::move(framework), std::make_shared<Platform::VirtualClock>());
}

Platform::Error::Pointer failure(std::int64_t code, std::string text) {
    return std::make_shared<Platform::PlatformError>("Platform.UpdateFramework", code, std::move(text));
}

TEST(AppUpdaterTests, ReadsTheInstalledBuildVersionAndDistributionFlagWithTheirTypes) {
    struct Case {
        nlohmann::json build;
        std::int64_t expected;
    };
    const Case cases[] = {
        {"57", 57},
        {"+57", 57},
        {"-3", -3},
        {"", 0},
        {" 57", 0},
        {"57 ", 0},
        {"57a", 0},
        {"+", 0},
        {"-", 0},
        {"0x10", 0},
        {"９", 0},
        {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
        {"9223372036854775808", 0},
        {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
        {"-9223372036854775809", 0},
        {57, 0},  // a number, not a text
        {nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.build.dump());
        nlohmann::json object = nlohmann::json::object();
        if (!c.build.is_null()) object["CFBundleVersion"] = c.build;
        EXPECT_EQ(makeUpdater(info(object)).currentBuild(), c.expected);
    }

    EXPECT_FALSE(makeUpdater(info({{"TolviDistributionBuild", "true"}})).distributionBuild());
    EXPECT_FALSE(makeUpdater(info({{"TolviDistributionBuild", 1}})).distributionBuild());
    EXPECT_FALSE(makeUpdater(info(nlohmann::json::object())).distributionBuild());
    EXPECT_TRUE(makeUpdater(info({{"TolviDistributionBuild", true}})).distributionBuild());

    EXPECT_EQ(makeUpdater(info(nlohmann::json::object())).currentVersion(), "");
    EXPECT_EQ(makeUpdater(info({{"CFBundleShortVersionString", 1.4}})).currentVersion(), "");
    EXPECT_EQ(makeUpdater(info({{"CFBundleShortVersionString", "1.4.0"}})).currentVersion(), "1.4.0");
}

TEST(AppUpdaterTests, ReleaseVersionsTakeExactlyThreePlainNumbersAndCompareNumerically) {
    for (const char* text : {"1.2", "1.2.3.4", "1..3", ".1.2", "1.2.", "", "01.2.3", "1.02.3", "1.2.00",
                             "1.2.3-beta", "v1.2.3", "1.2.3 ", " 1.2.3", "1.2.+3", "1.-2.3", "１.2.3", "1.2.3\n",
                             "1.2.9223372036854775808"}) {
        EXPECT_EQ(AppReleaseVersion::parse(text), std::nullopt) << '"' << text << '"';
    }
    struct Case {
        const char* text;
        AppReleaseVersion expected;
    };
    const Case accepted[] = {
        {"0.0.0", {0, 0, 0}},
        {"1.4.0", {1, 4, 0}},
        {"10.20.30", {10, 20, 30}},
        {"1.2.9223372036854775807", {1, 2, std::numeric_limits<std::int64_t>::max()}},
    };
    for (const Case& c : accepted) EXPECT_EQ(AppReleaseVersion::parse(c.text), c.expected) << c.text;

    EXPECT_GT(*AppReleaseVersion::parse("1.10.0"), *AppReleaseVersion::parse("1.9.9"));
    EXPECT_GT(*AppReleaseVersion::parse("2.0.0"), *AppReleaseVersion::parse("1.99.99"));
    EXPECT_LT(*AppReleaseVersion::parse("1.4.0"), *AppReleaseVersion::parse("1.4.1"));
}

TEST(AppUpdaterTests, AnUpdateProceedsOnlyWhenBothItsVersionAndBuildAreNewer) {
    struct Case {
        const char* name;
        Platform::BundleInfo bundle;
        UpdateItem candidate;
        bool proceeds;
    };
    const Platform::BundleInfo current = installed("1.4.0", "57", true);
    const Case cases[] = {
        {"newer version and build", current, {"1.4.1", "58"}, true},
        {"numeric, not textual", current, {"1.10.0", "60"}, true},
        {"same build", current, {"1.4.1", "57"}, false},
        {"lower build", current, {"1.5.0", "12"}, false},
        {"same version", current, {"1.4.0", "58"}, false},
        {"older version", current, {"1.3.9", "99"}, false},
        {"empty build", current, {"1.4.1", ""}, false},
        {"build not a number", current, {"1.4.1", "58b"}, false},
        {"candidate version unreadable", current, {"1.4.1-beta", "58"}, false},
        {"installed version of two parts", installed("1.4", "57", true), {"1.4.1", "58"}, false},
        {"installed version empty", installed("", "57", true), {"1.4.1", "58"}, false},
        {"negative installed build, unreadable candidate build", installed("1.4.0", "-3", true), {"1.4.1", ""},
         false},
        {"negative installed build, readable candidate build", installed("1.4.0", "-3", true), {"1.4.1", "0"},
         true},
        {"local build", installed("1.4.0", "57", false), {"1.4.1", "58"}, false},
        {"distribution flag as text", info({{"CFBundleShortVersionString", "1.4.0"}, {"CFBundleVersion", "57"},
                                            {"TolviDistributionBuild", "true"}}),
         {"1.10.0", "60"}, false},
    };
    for (const Language language : {Language::simplifiedChinese, Language::english}) {
        PreferenceScope scope(language);
        const std::string refusal =
            language == Language::english ? "This update does not apply to this app." : "更新版本不适用于当前 App。";
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " / " + std::string(language.rawValue()));
            AppUpdater updater = makeUpdater(c.bundle);
            const AppUpdateStatus before = updater.status();
            try {
                updater.updaterDelegate().checkUpdateMayProceed(c.candidate);
                EXPECT_TRUE(c.proceeds);
            } catch (const Platform::Error& error) {
                EXPECT_FALSE(c.proceeds);
                EXPECT_EQ(error.domain(), "app.tolvi.update");
                EXPECT_EQ(error.code(), 1);
                EXPECT_EQ(error.message(), refusal);
            }
            EXPECT_EQ(updater.status(), before);
        }
    }
}

constexpr Instant t0 = Instant(1000);
constexpr Instant t1 = Instant(1060);

// A started distribution updater over a scripted framework and a clock at t0.
struct Started {
    Started() { updater.start(); }

    Platform::UpdaterDelegate& reports() { return updater.updaterDelegate(); }
    Platform::UserDriverDelegate& driver() { return updater.userDriverDelegate(); }

    std::shared_ptr<Platform::VirtualClock> clock =
        std::make_shared<Platform::VirtualClock>(Platform::VirtualClock::Parameters{.now = t0});
    std::shared_ptr<Platform::ScriptedUpdateFramework> framework =
        std::make_shared<Platform::ScriptedUpdateFramework>();
    AppUpdater updater{installed("1.4.0", "57", true), framework, clock};
};

class UpdaterPhases : public ::testing::Test, protected Started {};

TEST_F(UpdaterPhases, EveryReportMovesTheStatusAsTheTableSays) {
    using Step = std::function<void(Started&)>;
    const UpdateItem item{"1.4.1", "58"};
    const Step fresh = [](Started&) {};
    const Step downloading = [item](Started& f) { f.reports().willDownloadUpdate(item); };
    const Step ready = [item](Started& f) { EXPECT_FALSE(f.reports().willInstallUpdateOnQuit(item, [] {})); };
    const Step installing = [item](Started& f) {
        f.reports().willInstallUpdateOnQuit(item, [] {});
        f.reports().willInstallUpdate(item);
    };
    const Step failed = [](Started& f) { f.reports().didFinishUpdateCycle(failure(7, "Feed unreachable")); };
    const Step readyWithError = [item](Started& f) {
        f.reports().didFinishUpdateCycle(failure(7, "Feed unreachable"));
        f.driver().willShowUpdate(item, UpdateStage::downloaded);
    };

    struct Case {
        const char* name;
        Step before;  // at t0
        Step report;  // at t1
        AppUpdateStatus expected;
    };
    const UpdateItem other{"1.5.0", "60"};
    const Case cases[] = {
        {"found: version set, error cleared, phase kept", failed,
         [item](Started& f) { f.reports().didFindValidUpdate(item); }, {Phase::failed, "1.4.1", t0, {}}},
        {"found while idle", fresh, [item](Started& f) { f.reports().didFindValidUpdate(item); },
         {Phase::idle, "1.4.1", {}, {}}},
        {"will download", failed, [item](Started& f) { f.reports().willDownloadUpdate(item); },
         {Phase::downloading, "1.4.1", t0, {}}},
        {"install on quit: ready and checked now", downloading,
         [item](Started& f) { EXPECT_FALSE(f.reports().willInstallUpdateOnQuit(item, [] {})); },
         {Phase::ready, "1.4.1", t1, {}}},
        {"install now", ready, [item](Started& f) { f.reports().willInstallUpdate(item); },
         {Phase::installing, "1.4.1", t0, {}}},
        {"cycle ends without error", fresh, [](Started& f) { f.reports().didFinishUpdateCycle(nullptr); },
         {Phase::idle, {}, t1, {}}},
        {"cycle ends with 1001 after a check", fresh,
         [](Started& f) {
             f.updater.check();
             f.reports().didFinishUpdateCycle(failure(1001, "No update"));
         },
         {Phase::idle, {}, t1, {}}},
        {"cycle ends with 1001 after a failure", failed,
         [](Started& f) { f.reports().didFinishUpdateCycle(failure(1001, "No update")); },
         {Phase::idle, {}, t1, {}}},
        {"cycle ends with 1001 while ready", ready,
         [](Started& f) { f.reports().didFinishUpdateCycle(failure(1001, "No update")); },
         {Phase::ready, "1.4.1", t1, {}}},
        {"cycle ends without error while installing", installing,
         [](Started& f) { f.reports().didFinishUpdateCycle(nullptr); }, {Phase::installing, "1.4.1", t1, {}}},
        {"cycle ends with another error", ready,
         [](Started& f) { f.reports().didFinishUpdateCycle(failure(7, "Feed unreachable")); },
         {Phase::failed, "1.4.1", t1, "Feed unreachable"}},
        {"shown, not downloaded", fresh,
         [other](Started& f) { f.driver().willShowUpdate(other, UpdateStage::notDownloaded); },
         {Phase::idle, "1.5.0", {}, {}}},
        {"shown, downloaded", fresh,
         [other](Started& f) { f.driver().willShowUpdate(other, UpdateStage::downloaded); },
         {Phase::ready, "1.5.0", {}, {}}},
        {"shown, installing", downloading,
         [other](Started& f) { f.driver().willShowUpdate(other, UpdateStage::installing); },
         {Phase::ready, "1.5.0", {}, {}}},
        {"shown again keeps the error", failed,
         [other](Started& f) { f.driver().willShowUpdate(other, UpdateStage::downloaded); },
         {Phase::ready, "1.5.0", t0, "Feed unreachable"}},
        {"skip clears the reminder but keeps the last check", readyWithError,
         [item](Started& f) { f.driver().didChooseUpdateAction(UpdateChoice::skip, item, UpdateStage::downloaded); },
         {Phase::idle, {}, t0, {}}},
        {"dismiss before download", downloading,
         [item](Started& f) {
             f.driver().didChooseUpdateAction(UpdateChoice::dismiss, item, UpdateStage::notDownloaded);
         },
         {Phase::idle, {}, {}, {}}},
        {"dismiss of a downloaded update", ready,
         [item](Started& f) { f.driver().didChooseUpdateAction(UpdateChoice::dismiss, item, UpdateStage::downloaded); },
         {Phase::ready, "1.4.1", t0, {}}},
        {"dismiss of an installing update", installing,
         [item](Started& f) { f.driver().didChooseUpdateAction(UpdateChoice::dismiss, item, UpdateStage::installing); },
         {Phase::installing, "1.4.1", t0, {}}},
        {"install chosen", downloading,
         [item](Started& f) {
             f.driver().didChooseUpdateAction(UpdateChoice::install, item, UpdateStage::notDownloaded);
         },
         {Phase::downloading, "1.4.1", {}, {}}},
        {"download cancelled", downloading, [item](Started& f) { f.driver().didCancelDownload(item); },
         {Phase::idle, {}, {}, {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Started f;
        c.before(f);
        f.clock->advance(t1 - t0);
        c.report(f);
        EXPECT_EQ(f.updater.status().phase, c.expected.phase);
        EXPECT_EQ(f.updater.status().version, c.expected.version);
        EXPECT_EQ(f.updater.status().lastCheck, c.expected.lastCheck);
        EXPECT_EQ(f.updater.status().error, c.expected.error);
    }
}

TEST_F(UpdaterPhases, AnswersTheFrameworksQuestionsAndFormatsVersionsWithTheInstalledLabel) {
    EXPECT_TRUE(driver().supportsGentleScheduledUpdateReminders());
    Platform::UpdateVersionDisplayer* displayer = driver().versionDisplayer();
    ASSERT_NE(displayer, nullptr);
    std::string shownInstalled = "1.4.0";
    EXPECT_EQ(displayer->formatUpdateVersion({"1.4.1", "58"}, shownInstalled), "1.4.1");
    EXPECT_EQ(shownInstalled, "1.4.0");
    EXPECT_EQ(displayer->formatInstalledVersion(), "1.4.0");
    EXPECT_EQ(updater.installedLabel(), "1.4.0");

    AppUpdater local = makeUpdater(installed("1.4.0", "57", false));
    EXPECT_EQ(local.installedLabel(), "1.4.0 (57)");
    shownInstalled = "1.4.0";
    EXPECT_EQ(local.userDriverDelegate().versionDisplayer()->formatUpdateVersion({"1.4.1", "58"}, shownInstalled),
              "1.4.1");
    EXPECT_EQ(shownInstalled, "1.4.0 (57)");
    EXPECT_EQ(local.userDriverDelegate().versionDisplayer()->formatInstalledVersion(), "1.4.0 (57)");
}

TEST_F(UpdaterPhases, AUserCheckShowsCheckingUnlessAnUpdateWaitsAndAlwaysClearsTheError) {
    // A waiting update with an error from an earlier cycle.
    reports().didFinishUpdateCycle(failure(7, "Feed unreachable"));
    driver().willShowUpdate({"1.4.1", "58"}, UpdateStage::downloaded);
    ASSERT_EQ(updater.status().phase, Phase::ready);
    updater.check();
    EXPECT_EQ(updater.status().phase, Phase::ready);
    EXPECT_EQ(updater.status().error, std::nullopt);
    EXPECT_EQ(updater.status().version, "1.4.1");
    EXPECT_EQ(framework->last().userChecks, 1);

    reports().willInstallUpdate({"1.4.1", "58"});
    updater.check();
    EXPECT_EQ(updater.status().phase, Phase::installing);
    EXPECT_EQ(framework->last().userChecks, 2);

    Started failedBefore;
    failedBefore.reports().didFinishUpdateCycle(failure(7, "Feed unreachable"));
    failedBefore.updater.check();
    EXPECT_EQ(failedBefore.updater.status(), (AppUpdateStatus{Phase::checking, {}, t0, {}}));

    // While the updater cannot check, nothing changes and nothing is asked.
    Started busy;
    busy.framework->script().canCheck = false;
    busy.reports().didFinishUpdateCycle(failure(7, "Feed unreachable"));
    const AppUpdateStatus before = busy.updater.status();
    busy.updater.check();
    EXPECT_EQ(busy.updater.status(), before);
    EXPECT_EQ(busy.framework->last().userChecks, 0);
    EXPECT_EQ(framework->controllersMade(), 1u);
}

TEST(AppUpdaterTests, StartMakesOneControllerAndChecksInTheBackgroundWhenTheUpdaterDoesSoByItself) {
    for (bool automatic : {false, true}) {
        SCOPED_TRACE(automatic);
        auto framework = std::make_shared<Platform::ScriptedUpdateFramework>(
            Platform::ScriptedUpdateFramework::Script{
                .startFailure = nullptr, .automaticallyChecks = automatic, .canCheck = true});
        AppUpdater updater = makeUpdater(installed("1.4.0", "57", true), framework);
        EXPECT_EQ(updater.controller(), nullptr);
        updater.start();
        updater.start();
        EXPECT_EQ(framework->controllersMade(), 1u);
        EXPECT_EQ(framework->last().starts, 1);
        EXPECT_EQ(framework->last().backgroundChecks, automatic ? 1 : 0);
        EXPECT_EQ(&framework->updater(), &updater.updaterDelegate());
        EXPECT_EQ(&framework->userDriver(), &updater.userDriverDelegate());
        EXPECT_EQ(updater.status(), AppUpdateStatus{});
    }

    // A user check starts the framework when launch did not.
    auto framework = std::make_shared<Platform::ScriptedUpdateFramework>();
    AppUpdater updater = makeUpdater(installed("1.4.0", "57", true), framework);
    updater.check();
    EXPECT_EQ(framework->controllersMade(), 1u);
    EXPECT_EQ(framework->last().starts, 1);
    EXPECT_EQ(framework->last().userChecks, 1);
    EXPECT_EQ(updater.status().phase, Phase::checking);
}

TEST(AppUpdaterTests, AFailedStartIsKeptAndNeverTriedAgain) {
    auto framework = std::make_shared<Platform::ScriptedUpdateFramework>(Platform::ScriptedUpdateFramework::Script{
        .startFailure = std::make_exception_ptr(Platform::PlatformError("Platform.UpdateFramework", 4, "Bad feed")),
        .automaticallyChecks = true,
        .canCheck = false,
    });
    AppUpdater updater = makeUpdater(installed("1.4.0", "57", true), framework);
    updater.start();
    const AppUpdateStatus failed{Phase::failed, {}, {}, "Bad feed"};
    EXPECT_EQ(updater.status(), failed);
    EXPECT_NE(updater.controller(), nullptr);
    updater.start();
    updater.check();
    EXPECT_EQ(updater.status(), failed);
    EXPECT_EQ(framework->controllersMade(), 1u);
    EXPECT_EQ(framework->last().starts, 1);
    EXPECT_EQ(framework->last().backgroundChecks, 0);
    EXPECT_EQ(framework->last().userChecks, 0);

    // This build's own framework has no feed.
    AppUpdater distribution = makeUpdater(installed("1.4.0", "57", true), Platform::makeUpdateFramework());
    distribution.start();
    EXPECT_EQ(distribution.status(),
              (AppUpdateStatus{Phase::failed, {}, {}, "No update feed is configured for this build."}));
    distribution.check();
    EXPECT_EQ(distribution.status().phase, Phase::failed);
}

TEST(AppUpdaterTests, ALocalBuildNeverMakesAController) {
    for (const Platform::BundleInfo& bundle :
         {installed("1.4.0", "57", false), info({{"CFBundleShortVersionString", "1.4.0"}, {"CFBundleVersion", "57"},
                                                 {"TolviDistributionBuild", "true"}})}) {
        auto framework = std::make_shared<Platform::ScriptedUpdateFramework>();
        AppUpdater updater = makeUpdater(bundle, framework);
        updater.start();
        updater.check();
        EXPECT_EQ(framework->controllersMade(), 0u);
        EXPECT_EQ(updater.controller(), nullptr);
        EXPECT_EQ(updater.status(), AppUpdateStatus{});
        EXPECT_EQ(updater.installedLabel(), "1.4.0 (57)");
    }
}

TEST_F(UpdaterPhases, EveryStatusViewHearsEachChangeAfterItTookEffectUntilItStops) {
    std::vector<std::string> heard;
    std::uint64_t second = 0;
    const std::uint64_t first = updater.observeStatus([&](const AppUpdateStatus& status) {
        EXPECT_EQ(status, updater.status());
        heard.push_back("first " + std::to_string(static_cast<int>(status.phase)));
    });
    second = updater.observeStatus([&](const AppUpdateStatus& status) {
        heard.push_back("second " + std::to_string(static_cast<int>(status.phase)));
        // A view that goes while it is told: the others are still told.
        updater.stopObservingStatus(second);
    });
    updater.check();
    reports().didFinishUpdateCycle(nullptr);
    reports().didFinishUpdateCycle(nullptr);  // nothing changes: nothing heard
    updater.stopObservingStatus(first);
    updater.check();
    const int checking = static_cast<int>(Phase::checking);
    const int idle = static_cast<int>(Phase::idle);
    EXPECT_EQ(heard, (std::vector<std::string>{"first " + std::to_string(checking), "second " + std::to_string(checking),
                                               "first " + std::to_string(idle)}));
}

TEST(AppUpdaterTests, TitlesFollowThePhaseAndTheInterfaceLanguage) {
    struct Case {
        AppUpdateStatus status;
        const char* chinese;
        const char* english;
    };
    const Case cases[] = {
        {{Phase::idle, {}, {}, {}}, "尚未检查更新", "Not yet checked for updates"},
        {{Phase::idle, {}, Instant(5), {}}, "已是最新版本", "Up to date"},
        {{Phase::checking, {}, {}, {}}, "正在检查更新…", "Checking for updates…"},
        {{Phase::downloading, "1.4.1", {}, {}}, "正在下载更新…", "Downloading update…"},
        {{Phase::ready, "1.4.1", {}, {}}, "重启以更新", "Restart to Update"},
        {{Phase::installing, "1.4.1", {}, {}}, "正在安装更新…", "Installing update…"},
        {{Phase::failed, {}, {}, "x"}, "更新暂未完成", "Update not completed"},
    };
    for (const Case& c : cases) {
        {
            PreferenceScope scope(Language::simplifiedChinese);
            EXPECT_EQ(c.status.title(), c.chinese);
        }
        PreferenceScope scope(Language::english);
        EXPECT_EQ(c.status.title(), c.english);
    }
}

}  // namespace
}  // namespace MacHost
