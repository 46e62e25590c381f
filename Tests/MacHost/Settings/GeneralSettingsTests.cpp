#include "MacHost/Settings/GeneralSettings.hpp"

#include "Localization/PreferenceScope.hpp"
#include "MacHost/Settings/HostSettings.hpp"
#include "Platform/Defaults/UserDefaults.hpp"
#include "Platform/Concurrency/VirtualClock.hpp"
#include "Platform/Foundation/Json.hpp"
#include "Platform/Updates/ScriptedUpdateFramework.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace MacHost {
namespace {

using Localization::Language;
using Phase = AppUpdateStatus::Phase;
using Control = UpdateRowShown::Control;

// 2026-03-05 05:07:00 UTC: 14:07 in Tokyo.
const Platform::Instant lastCheck = Platform::Instant::fromUnix(1772687220);

// What the update row reads; a null version or error is none.
UpdateRowInput input(bool distribution, const char* label, Phase phase, const char* version, bool checked,
                     const char* error) {
    UpdateRowInput made;
    made.distributionBuild = distribution;
    made.installedLabel = label;
    made.status.phase = phase;
    if (version) made.status.version = version;
    if (checked) made.status.lastCheck = lastCheck;
    if (error) made.status.error = error;
    return made;
}

TEST(GeneralSettingsTests, UpdateRowByBuildAndStatus) {
    struct Case {
        const char* name;
        bool distribution;
        const char* label;
        Phase phase;
        const char* version;
        bool checked;
        const char* error;
        std::string detail;
        SettingsTone tone;
        Control control;
        bool checkEnabled;
    };
    const std::string local = "Local build, updated through the development workflow.";
    const Case cases[] = {
        {"local, whatever the status", false, "1.4.0 (57)", Phase::ready, "1.5.0", true, "Feed unreachable", local,
         SettingsTone::muted, Control::none, true},
        {"local and failed", false, "1.4.0 (57)", Phase::failed, nullptr, false, "Feed unreachable", local,
         SettingsTone::coral, Control::none, true},
        {"idle, never checked", true, "1.4.0", Phase::idle, nullptr, false, nullptr,
         "Current version 1.4.0\nNot yet checked for updates", SettingsTone::muted, Control::check, true},
        {"idle keeps a version to itself", true, "1.4.0", Phase::idle, "1.5.0", false, nullptr,
         "Current version 1.4.0\nNot yet checked for updates", SettingsTone::muted, Control::check, true},
        {"ready with 1.5.0", true, "1.4.0", Phase::ready, "1.5.0", false, nullptr,
         "Current version 1.4.0\nRestart to Update \u00B7 1.5.0", SettingsTone::muted, Control::restart, true},
        {"downloading", true, "1.4.0", Phase::downloading, "1.5.0", false, nullptr,
         "Current version 1.4.0\nDownloading update\u2026 \u00B7 1.5.0", SettingsTone::muted, Control::check, true},
        {"checking", true, "1.4.0", Phase::checking, nullptr, false, nullptr,
         "Current version 1.4.0\nChecking for updates\u2026", SettingsTone::muted, Control::check, false},
        {"installing", true, "1.4.0", Phase::installing, "1.5.0", false, nullptr,
         "Current version 1.4.0\nInstalling update\u2026 \u00B7 1.5.0", SettingsTone::muted, Control::check, false},
        {"failed after a check", true, "1.4.0", Phase::failed, nullptr, true, "Feed unreachable",
         "Current version 1.4.0\nUpdate not completed\nLast checked Mar 5, 2:07\u202FPM\nFeed unreachable",
         SettingsTone::coral, Control::check, true},
    };
    PreferenceScope english(Language::english);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const UpdateRowInput given = input(c.distribution, c.label, c.phase, c.version, c.checked, c.error);
        const UpdateRowShown shown = updateRow(given, "Asia/Tokyo");
        EXPECT_EQ(shown.detail, c.detail);
        EXPECT_EQ(shown.detail, updateDetail(given, "Asia/Tokyo"));
        EXPECT_EQ(shown.tone, c.tone);
        EXPECT_EQ(shown.control, c.control);
        EXPECT_EQ(shown.checkEnabled, c.checkEnabled);
    }
}

TEST(GeneralSettingsTests, TheLastCheckIsDatedInTheGivenZoneAndTheInterfaceLanguage) {
    const UpdateRowInput checked = input(true, "1.4.0", Phase::idle, nullptr, true, nullptr);
    PreferenceScope chinese(Language::simplifiedChinese);
    EXPECT_EQ(updateDetail(checked, "Asia/Tokyo"), "当前版本 1.4.0\n已是最新版本\n上次检查 3月5日 14:07");
    EXPECT_EQ(updateDetail(checked, "UTC"), "当前版本 1.4.0\n已是最新版本\n上次检查 3月5日 05:07");
}

TEST(GeneralSettingsTests, LaunchRowByState) {
    struct Case {
        LaunchAtLogin::State state;
        LaunchRowShown shown;
    };
    const Case cases[] = {
        {LaunchAtLogin::State::off,
         {"When off, open Tolvi yourself after restarting or logging in again, or nothing is recorded",
          SettingsTone::muted, false, false}},
        {LaunchAtLogin::State::on, {"Tolvi opens when you log in to this computer", SettingsTone::muted, true, false}},
        {LaunchAtLogin::State::awaitingApproval,
         {"Waiting for approval in Login Items in System Settings", SettingsTone::coral, true, true}},
    };
    PreferenceScope english(Language::english);
    for (const Case& c : cases) {
        EXPECT_EQ(launchRow(c.state), c.shown) << static_cast<int>(c.state);
    }
}

TEST(GeneralSettingsTests, LanguageItemsNameTheSystemLanguageThenEveryLanguageByItsOwnName) {
    PreferenceScope chinese(Language::simplifiedChinese);
    const std::vector<LanguageItem> items = languageItems(Language::english);
    ASSERT_EQ(items.size(), 18u);
    EXPECT_EQ(items[0], (LanguageItem{std::nullopt, "跟随系统 · English"}));
    std::vector<std::string> names;
    for (std::size_t index = 1; index < items.size(); ++index) {
        ASSERT_TRUE(items[index].language);
        EXPECT_EQ(*items[index].language, Language::allCases()[index - 1]);
        names.push_back(items[index].text);
    }
    EXPECT_EQ(names.front(), "English");
    EXPECT_EQ(names[1], "简体中文");
    EXPECT_EQ(names.back(), "Tiếng Việt");
    {
        // The system item is in the interface language's words, the names in their own.
        PreferenceScope english(Language::english);
        const std::vector<LanguageItem> inEnglish = languageItems(Language::japanese);
        EXPECT_EQ(inEnglish[0].text, "System Default · 日本語");
        EXPECT_EQ(inEnglish[2].text, names[1]);
    }
}

TEST(GeneralSettingsTests, ALanguageChangeRunsItsSevenStepsInOrder) {
    struct Case {
        const char* name;
        std::optional<Language> language;
        bool callback;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"a language, with the callback", Language::japanese, true,
         {"store ja", "preference ja", "bundle ja", "save", "reload", "languageChanged", "publish force"}},
        {"the system item, with the callback", std::nullopt, true,
         {"store system", "preference system", "bundle system", "save", "reload", "languageChanged", "publish force"}},
        {"a language, no callback", Language::german, false,
         {"store de", "preference de", "bundle de", "save", "reload", "publish force"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> calls;
        const auto name = [](std::optional<Language> language) {
            return language ? std::string(language->rawValue()) : std::string("system");
        };
        LanguageChangeSteps steps{
            .storeInSettings = [&](std::optional<Language> l) { calls.push_back("store " + name(l)); },
            .setPreference = [&](std::optional<Language> l) { calls.push_back("preference " + name(l)); },
            .applyBundleLanguage = [&](std::optional<Language> l) { calls.push_back("bundle " + name(l)); },
            .saveSettings = [&] { calls.push_back("save"); },
            .reloadActivityIndex = [&] { calls.push_back("reload"); },
            .languageChanged = {},
            .publishWidget = [&](bool force) { calls.push_back(force ? "publish force" : "publish"); },
        };
        if (c.callback) steps.languageChanged = [&] { calls.push_back("languageChanged"); };
        changeLanguage(steps, c.language);
        EXPECT_EQ(calls, c.calls);
    }
}

TEST(GeneralSettingsTests, PickingTheSystemItemStoresNoLanguageAndFollowsTheSystemAgain) {
    PreferenceScope japanese(Language::japanese);
    Platform::InMemoryDefaults defaults;
    HostSettings settings;
    settings.language = Language::japanese;
    settings.save(defaults);
    const LanguageChangeSteps steps{
        .storeInSettings = [&](std::optional<Language> language) { settings.language = language; },
        .setPreference = [](std::optional<Language> language) { Localization::setPreference(language); },
        .applyBundleLanguage = [](std::optional<Language>) {},
        .saveSettings = [&] { settings.save(defaults); },
        .reloadActivityIndex = [] {},
        .languageChanged = {},
        .publishWidget = [](bool) {},
    };
    changeLanguage(steps, std::nullopt);
    const std::optional<Platform::UserDefaults::Data> stored = defaults.data(HostSettings::defaultsKey);
    ASSERT_TRUE(stored);
    const std::string json(stored->begin(), stored->end());
    EXPECT_EQ(json.find("language"), std::string::npos) << json;
    EXPECT_EQ(HostSettings::load(defaults).language, std::nullopt);
    EXPECT_EQ(Localization::preference(), std::nullopt);

    changeLanguage(steps, Language::korean);
    EXPECT_EQ(HostSettings::load(defaults).language, Language::korean);
    EXPECT_EQ(Localization::language(), Language::korean);
}

TEST(GeneralSettingsTests, RestartToUpdateAsksTheFrameworkOnlyWhileADistributionUpdateIsReady) {
    const auto bundle = [](bool distribution) {
        return Platform::BundleInfo::fromJson({{"CFBundleShortVersionString", "1.4.0"},
                                               {"CFBundleVersion", "57"},
                                               {"TolviDistributionBuild", distribution}});
    };
    struct Case {
        const char* name;
        bool distribution;
        bool start;
        bool ready;
        bool asks;
    };
    const Case cases[] = {
        {"ready", true, true, true, true},
        {"not ready", true, true, false, false},
        {"local build", false, true, false, false},
        {"no controller yet", true, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto framework = std::make_shared<Platform::ScriptedUpdateFramework>();
        AppUpdater updater(bundle(c.distribution), framework, std::make_shared<Platform::VirtualClock>());
        if (c.start) updater.start();
        if (c.ready) {
            EXPECT_FALSE(framework->updater().willInstallUpdateOnQuit(Platform::UpdateItem{"1.5.0", "60"}, [] {}));
            ASSERT_EQ(updater.status().phase, Phase::ready);
        }
        EXPECT_EQ(restartToUpdate(updater), c.asks);
        EXPECT_EQ(framework->last().userChecks, c.asks ? 1 : 0);
        const UpdateRowInput input = updateRowInput(updater);
        EXPECT_EQ(input.distributionBuild, c.distribution);
        EXPECT_EQ(input.status, updater.status());
        EXPECT_EQ(input.installedLabel, updater.installedLabel());
    }
}

}  // namespace
}  // namespace MacHost
