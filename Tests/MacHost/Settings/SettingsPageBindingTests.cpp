#include "MacHost/Settings/SettingsPageBinding.hpp"

#include "Localization/PreferenceScope.hpp"
#include "MacHost/ShellTestSupport.hpp"
#include "Platform/Concurrency/ManualExecutor.hpp"
#include "Platform/Concurrency/MainThread.hpp"
#include "Platform/Concurrency/Task.hpp"
#include "Platform/Concurrency/VirtualClock.hpp"
#include "Platform/Desktop/LoginItem.hpp"
#include "Platform/Desktop/SystemEvents.hpp"
#include "Platform/Foundation/Json.hpp"
#include "Platform/Updates/ScriptedUpdateFramework.hpp"

#include <QComboBox>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace MacHost {
namespace {

using Localization::Language;

// A controller over fakes, isolated in a temporary data root, whose store never opens; the test
// runs its executors.
struct Controller {
    Controller() {
        clock = std::make_shared<Platform::VirtualClock>(
            Platform::VirtualClock::Parameters{.now = Platform::Instant(700000000), .executor = &main});
        AppController::Services s;
        s.main = main.executor();
        s.background = background.executor();
        s.clock = clock;
        s.bundle = Platform::BundleInfo::fromJson(
            {{"CFBundleShortVersionString", "1.4.0"}, {"CFBundleVersion", "57"}, {"TolviDistributionBuild", true}});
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
        s.systemEvents = std::make_shared<Platform::ScriptedSystemEvents>(
            std::make_shared<Platform::ExecutorMainThread>(main.executor()));
        s.loginItem = loginItem;
        s.defaults = defaults;
        s.systemSettings = systemSettings;
        s.updates = updates;
        s.stopProcess = [](const std::string&) {};
        controller = AppController::create(std::move(s), folder.path() / "data");
        settle();
    }

    ~Controller() {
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

    SettingsPageServices pageServices() {
        return {defaults, systemSettings, [this] { log.push_back("request"); },
                Platform::BundleInfo::fromJson({{"CFBundleDisplayName", "Tolvi Beta"}}), std::nullopt};
    }

    PreferenceScope preference{std::nullopt};
    testing::TemporaryFolder folder;
    Platform::ManualExecutor main;
    Platform::ManualExecutor background;
    std::shared_ptr<Platform::VirtualClock> clock;
    bool trusted = false;
    std::vector<std::string> log;
    std::shared_ptr<Platform::ScriptedLoginItem> loginItem = std::make_shared<Platform::ScriptedLoginItem>();
    std::shared_ptr<Platform::InMemoryDefaults> defaults = std::make_shared<Platform::InMemoryDefaults>();
    std::shared_ptr<Platform::ScriptedSystemSettings> systemSettings =
        std::make_shared<Platform::ScriptedSystemSettings>();
    std::shared_ptr<Platform::ScriptedUpdateFramework> updates = std::make_shared<Platform::ScriptedUpdateFramework>();
    std::shared_ptr<AppController> controller;
};

TEST(SettingsPageBindingTests, TheGeneralPageFollowsTheControllerAndItsUpdater) {
    Controller f;
    AppController& c = *f.controller;
    auto page = makeGeneralPage(f.controller, f.pageServices());
    EXPECT_FALSE(page->launchRow().toggle().isChecked());
    EXPECT_TRUE(page->settingsFailure().parentWidget()->isHidden());

    c.settingsFailure = std::optional<std::string>("disk full");
    EXPECT_EQ(page->settingsFailure().text(), QStringLiteral("disk full"));
    EXPECT_FALSE(page->settingsFailure().parentWidget()->isHidden());

    // The switch asks the login item; the page shows what the controller reads back.
    f.loginItem->statusAfterRegister = Platform::LoginItem::requiresApproval;
    page->show();
    QTest::mouseClick(&page->launchRow().toggle(), Qt::LeftButton);
    EXPECT_EQ(f.loginItem->requests, std::vector<bool>{true});
    EXPECT_TRUE(page->launchRow().toggle().isChecked());
    EXPECT_FALSE(page->launchRow().loginItemsButton().isHidden());
    QTest::mouseClick(&page->launchRow().loginItemsButton(), Qt::LeftButton);
    EXPECT_EQ(f.systemSettings->opened, std::vector<std::string>{std::string(Platform::SystemSettingsAddress::loginItems)});

    // An update that becomes ready shows at once, with its one button.
    c.updater().start();
    EXPECT_FALSE(f.updates->updater().willInstallUpdateOnQuit(Platform::UpdateItem{"1.5.0", "60"}, [] {}));
    EXPECT_FALSE(page->updateRow().restartButton().isHidden());
    EXPECT_TRUE(page->updateRow().detailText().text().contains(QStringLiteral("1.5.0")));
    QTest::mouseClick(&page->updateRow().restartButton(), Qt::LeftButton);
    EXPECT_EQ(f.updates->last().userChecks, 1);

    // Once the page is gone the controller's changes reach nothing.
    page.reset();
    c.settingsFailure = std::nullopt;
    c.launchAtLogin = LaunchAtLogin::State::off;
    c.updater().check();
}

TEST(SettingsPageBindingTests, PickingALanguageRunsTheChangeThroughTheController) {
    Controller f;
    AppController& c = *f.controller;
    std::vector<std::string> told;
    c.languageChanged = [&] { told.push_back(std::string(Localization::language().rawValue())); };
    PreferenceScope english(Language::english);
    auto page = makeGeneralPage(f.controller, f.pageServices());
    QComboBox& picker = page->languagePicker();
    Q_EMIT picker.activated(picker.findText(QStringLiteral("Deutsch")));
    EXPECT_EQ(c.settings->language, Language::german);
    EXPECT_EQ(Localization::preference(), Language::german);
    EXPECT_EQ(f.defaults->textList(AppController::languagesKey), (std::vector<std::string>{"de"}));
    EXPECT_EQ(HostSettings::load(*f.defaults).language, Language::german);
    EXPECT_EQ(told, std::vector<std::string>{"de"});
    EXPECT_EQ(page->header().title().text(), QStringLiteral("Allgemein"));
    EXPECT_EQ(picker.currentText(), QStringLiteral("Deutsch"));

    // The system item stores no language.
    Q_EMIT picker.activated(0);
    EXPECT_EQ(c.settings->language, std::nullopt);
    EXPECT_EQ(HostSettings::load(*f.defaults).language, std::nullopt);
    EXPECT_EQ(f.defaults->value(AppController::languagesKey), std::nullopt);
    EXPECT_EQ(Localization::preference(), std::nullopt);
    EXPECT_EQ(told.size(), 2u);
}

TEST(SettingsPageBindingTests, ThePrivacyPageFollowsThePermissionAndAsksThroughTheDesktop) {
    Controller f;
    AppController& c = *f.controller;
    PreferenceScope english(Language::english);
    auto page = makePrivacyPage(f.controller, f.pageServices());
    EXPECT_FALSE(page->guideBox().isHidden());
    EXPECT_EQ(page->guide().step(1).text(), QStringLiteral("Find Tolvi Beta in the list and turn on its switch."));
    page->show();
    QTest::mouseClick(&page->authorizeButton(), Qt::LeftButton);
    EXPECT_EQ(f.log, std::vector<std::string>{"request"});
    EXPECT_EQ(f.systemSettings->opened, std::vector<std::string>{AppController::systemAddress("Privacy_Accessibility")});

    c.accessibilityGranted = true;
    EXPECT_TRUE(page->guideBox().isHidden());
    EXPECT_FALSE(page->nextSteps().isHidden());
    EXPECT_EQ(page->permissionStatus().text().text(), QStringLiteral("Authorized"));

    c.modelIssue = std::optional<Intelligence::ModelAvailabilityIssue>(Intelligence::ModelAvailabilityIssue::notEnabled);
    ASSERT_FALSE(page->modelButton().isHidden());
    QTest::mouseClick(&page->modelButton(), Qt::LeftButton);
    ASSERT_EQ(f.systemSettings->opened.size(), 2u);
    EXPECT_EQ(f.systemSettings->opened[1], AppController::modelSettingsAddress());
}

}  // namespace
}  // namespace MacHost
