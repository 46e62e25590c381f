#include "MacHost/Settings/PrivacySettings.hpp"

#include "Localization/Localized.hpp"
#include "Localization/PreferenceScope.hpp"
#include "Platform/Foundation/Json.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace MacHost {
namespace {

using Intelligence::ModelAvailabilityIssue;
using Localization::Language;

TEST(PrivacySettingsTests, PermissionRowByGrant) {
    struct Case {
        bool granted;
        PermissionShown shown;
    };
    const Case cases[] = {
        {false,
         {"未授权", "exclamationmark.triangle.fill", SettingsTone::coral, "去授权…", true, "去授权辅助功能", true, true}},
        {true, {"已授权", "checkmark", SettingsTone::progress, "管理…", false, "管理辅助功能", false, false}},
    };
    PreferenceScope chinese(Language::simplifiedChinese);
    EXPECT_EQ(accessibilityRowTitle(), "辅助功能 · 必选");
    for (const Case& c : cases) {
        EXPECT_EQ(permissionRow(c.granted), c.shown) << (c.granted ? "granted" : "missing");
    }
    PreferenceScope english(Language::english);
    EXPECT_EQ(accessibilityRowTitle(), "Accessibility · Required");
    EXPECT_EQ(permissionRow(false).buttonAccessibleName, "Authorize Accessibility");
    EXPECT_EQ(permissionRow(true).buttonAccessibleName, "Manage Accessibility");
}

TEST(PrivacySettingsTests, ModelRowShowsEachIssuesMessageInCoralWithTheSettingsButton) {
    PreferenceScope chinese(Language::simplifiedChinese);
    EXPECT_EQ(modelRow(std::nullopt), (ModelRowShown{"正常", "checkmark", SettingsTone::progress, false}));
    for (ModelAvailabilityIssue issue : {ModelAvailabilityIssue::notEnabled, ModelAvailabilityIssue::notReady,
                                         ModelAvailabilityIssue::notEligible, ModelAvailabilityIssue::unknown}) {
        SCOPED_TRACE(static_cast<int>(issue));
        const ModelRowShown shown = modelRow(issue);
        EXPECT_EQ(shown.status, Intelligence::messageWithPlace(issue));
        EXPECT_FALSE(shown.status.empty());
        EXPECT_EQ(shown.symbol, "exclamationmark.triangle.fill");
        EXPECT_EQ(shown.tone, SettingsTone::coral);
        EXPECT_TRUE(shown.settingsButton);
    }
    EXPECT_EQ(modelRow(ModelAvailabilityIssue::notReady).status, "本地模型尚未就绪");
}

TEST(PrivacySettingsTests, GuideNameIsTheDisplayNameOnlyWhenItIsText) {
    struct Case {
        const char* name;
        nlohmann::json info;
        std::string shown;
    };
    const Case cases[] = {
        {"text", {{"CFBundleDisplayName", "Tolvi Beta"}}, "Tolvi Beta"},
        {"missing", nlohmann::json::object(), "Tolvi"},
        {"a number", {{"CFBundleDisplayName", 7}}, "Tolvi"},
        {"a Boolean", {{"CFBundleDisplayName", true}}, "Tolvi"},
        {"null", {{"CFBundleDisplayName", nullptr}}, "Tolvi"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(guideName(Platform::BundleInfo::fromJson(c.info)), c.shown) << c.name;
    }
}

TEST(PrivacySettingsTests, OnlyABundleEndingInDotAppIsOfferedForDragging) {
    struct Case {
        std::optional<std::filesystem::path> bundle;
        std::optional<std::filesystem::path> offered;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt},
        {"/Applications/Tolvi.app", "/Applications/Tolvi.app"},
        {"/Applications/Tolvi.app/", "/Applications/Tolvi.app"},
        {"/usr/lib/tolvi", std::nullopt},
        {"/opt/Tolvi.App", std::nullopt},
        {"/tmp/Tolvi.app.zip", std::nullopt},
        {"/opt/.app", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(guideApplication(c.bundle), c.offered) << (c.bundle ? c.bundle->string() : "none");
    }
}

TEST(PrivacySettingsTests, GuideStepsQuoteTheButtonAndTheGrantedStatusInTheInterfaceLanguage) {
    {
        PreferenceScope chinese(Language::simplifiedChinese);
        EXPECT_EQ(guideSteps("Tolvi"), (std::vector<std::string>{"点按“去授权…”，为这个桌面开启辅助功能（AT-SPI）。",
                                                                "之前已打开的应用可能需要重新启动，Tolvi 才能读取它们的窗口。",
                                                                "几秒内这里会显示“已授权”，记录随即开始。"}));
        EXPECT_EQ(dragHelp("Tolvi"), "拖动 Tolvi 到系统设置的权限列表");
    }
    PreferenceScope english(Language::english);
    const std::vector<std::string> steps = guideSteps("Tolvi Beta");
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_EQ(steps[0], "Click “Authorize…” to switch on the desktop’s accessibility (AT-SPI).");
    EXPECT_EQ(steps[1], "Applications that were already open may need a restart before Tolvi Beta can read their windows.");
    EXPECT_EQ(steps[2], "Within a few seconds this page shows “Authorized”, and recording starts.");
    EXPECT_EQ(dragHint("Tolvi Beta"),
              "Tolvi Beta isn’t in the list? Drag this icon into it, or add it with the + button below the list.");
}

TEST(PrivacySettingsTests, EveryLanguagesGuideSaysWhatTheButtonDoesHere) {
    // The button switches the desktop's AT-SPI on: every language names it, quotes the button and
    // the granted status, and names the application in the restart step.
    for (const Language language : Language::allCases()) {
        PreferenceScope scope(language);
        SCOPED_TRACE(std::string(language.rawValue()));
        const std::vector<std::string> steps = guideSteps("Tolvi Beta");
        ASSERT_EQ(steps.size(), 3u);
        EXPECT_NE(steps[0].find("AT-SPI"), std::string::npos) << steps[0];
        EXPECT_NE(steps[0].find(Localization::localized("去授权…")), std::string::npos) << steps[0];
        EXPECT_NE(steps[1].find("Tolvi Beta"), std::string::npos) << steps[1];
        EXPECT_NE(steps[2].find(Localization::localized("已授权")), std::string::npos) << steps[2];
    }
}

TEST(PrivacySettingsTests, ThePermissionButtonAsksThenOpensTheAccessibilityList) {
    std::vector<std::string> calls;
    requestAccessibility({[&] { calls.push_back("request"); },
                          [&](std::string_view anchor) { calls.push_back("open " + std::string(anchor)); }});
    EXPECT_EQ(calls, (std::vector<std::string>{"request", "open Privacy_Accessibility"}));
}

}  // namespace
}  // namespace MacHost
