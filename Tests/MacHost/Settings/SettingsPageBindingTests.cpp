#include "MacHost/Settings/SettingsPageBinding.hpp"

#include "MacHost/Settings/SettingsControllerFixture.hpp"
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

// The settings window's controller over fakes, as a distribution build, with the page services.
struct Controller : testing::SettingsController {
    Controller()
        : testing::SettingsController({{"CFBundleShortVersionString", "1.4.0"},
                                       {"CFBundleVersion", "57"},
                                       {"TolviDistributionBuild", true}}) {}

    SettingsPageServices pageServices() {
        return {defaults, systemSettings, [this] { log.push_back("request"); },
                Platform::BundleInfo::fromJson({{"CFBundleDisplayName", "Tolvi Beta"}}), std::nullopt};
    }

    std::vector<std::string> log;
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
    EXPECT_EQ(page->guide().step(1).text(), QStringLiteral("Applications that were already open may need a restart before Tolvi Beta can read their windows."));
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
