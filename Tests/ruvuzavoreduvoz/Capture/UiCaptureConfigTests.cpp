#include "ruvuzavoreduvoz/Capture/TreeWalkerConfig.hpp"
#include "ruvuzavoreduvoz/Capture/UiCaptureConfig.hpp"

#include "Platform/Foundation/CodingError.hpp"
#include "Platform/Foundation/Json.hpp"
#include "Platform/Log/Log.hpp"

#include <gtest/gtest.h>

#include <mutex>

namespace {

using namespace ruvuzavoreduvoz;
namespace Json = Platform::Json;

class RecordingSink : public Platform::Log::Sink {
public:
    void write(const Platform::Log::Entry& entry) override {
        std::lock_guard lock(mutex);
        messages.push_back(entry.message);
    }
    std::mutex mutex;
    std::vector<std::string> messages;
};

TEST(UiCaptureConfig, DefaultsAndJsonForm) {
    const UiCaptureConfig config;
    const nlohmann::json expected = Json::parse(R"({
        "enabled": true, "captureAppSwitch": true, "captureWindowFocus": true, "captureTree": false,
        "treeDebounceMS": 300, "treeMaxElements": 10000, "treeCaptureIntervalMS": 0, "maxBufferSize": 10000,
        "skipPasswordFields": true, "applyPIIRemoval": true, "skipSecureInput": true,
        "excludedApps": ["1Password", "Bitwarden", "LastPass", "Dashlane", "KeePassXC", "Keychain Access",
                         "Credential Manager", "Passwords", "密码", "パスワード"],
        "excludedWindowPatternStrings": [], "ignoredWindows": [], "includedWindows": [],
        "retentionDays": 30, "enableTreeWalker": true, "treeWalkInterval": 3.0,
        "extractionThreadPriority": "below_normal"})");
    EXPECT_EQ(config.toJson(), expected);

    UiCaptureConfig changed;
    changed.enabled = false;
    changed.treeDebounceMS = 18446744073709551615u;
    changed.excludedApps.push_back("Tolvi");
    changed.ignoredWindows = {"mail::inbox"};
    changed.extractionThreadPriority = ExtractionThreadPriority::idle;
    EXPECT_EQ(UiCaptureConfig::fromJson(Json::parse(Json::dump(changed.toJson()))), changed);
}

TEST(UiCaptureConfig, ReadingFailsWithoutAnyKeyOrWithABadValue) {
    const nlohmann::json whole = UiCaptureConfig().toJson();
    for (const auto& [key, value] : whole.items()) {
        nlohmann::json partial = whole;
        partial.erase(key);
        EXPECT_THROW(UiCaptureConfig::fromJson(partial), Platform::DecodingError) << key;
    }
    nlohmann::json bad = whole;
    bad["extractionThreadPriority"] = "Normal";
    EXPECT_THROW(UiCaptureConfig::fromJson(bad), Platform::DecodingError);
    bad = whole;
    bad["retentionDays"] = -1;
    EXPECT_THROW(UiCaptureConfig::fromJson(bad), Platform::DecodingError);
}

TEST(UiCaptureConfig, PriorityTexts) {
    EXPECT_EQ(text(ExtractionThreadPriority::belowNormal), "below_normal");
    EXPECT_EQ(extractionThreadPriority("lowest"), ExtractionThreadPriority::lowest);
    EXPECT_EQ(extractionThreadPriority("Idle"), std::nullopt);
}

struct CaptureCase {
    const char* name;
    std::function<void(UiCaptureConfig&)> configure;
    const char* app;
    const char* window;
    bool ignoreIncognito;
    bool expected;
};

TEST(UiCaptureConfig, ShouldCaptureFollowsItsSteps) {
    const CaptureCase cases[] = {
        {"defaults", [](auto&) {}, "Safari", "News", true, true},
        {"disabled", [](auto& c) { c.enabled = false; }, "Safari", "News", false, false},
        {"excluded app, other case and more text", [](auto&) {}, "1password 8", "Vault", false, false},
        {"excluded app in lower case", [](auto&) {}, "keychain access", "", false, false},
        {"excluded app in Chinese", [](auto&) {}, "系统密码管理", "", false, false},
        {"empty excluded entry excludes nothing", [](auto& c) { c.excludedApps = {""}; }, "Safari", "x", false, true},
        {"ignored app-only pattern", [](auto& c) { c.ignoredWindows = {"Slack ::"}; }, "Slack", "General", false,
         false},
        {"ignored app-only pattern, other app", [](auto& c) { c.ignoredWindows = {"slack::"}; }, "Safari", "Slack",
         false, true},
        {"ignored separator only", [](auto& c) { c.ignoredWindows = {"::", "  "}; }, "Safari", "x", false, true},
        {"ignored plain text in title", [](auto& c) { c.ignoredWindows = {"BANK"}; }, "Safari", "My Bank", false,
         false},
        {"included scoped elsewhere", [](auto& c) { c.includedWindows = {"mail::inbox"}; }, "Safari", "x", false,
         true},
        {"included plain, matching", [](auto& c) { c.includedWindows = {"docs"}; }, "Safari", "Google Docs", false,
         true},
        {"included plain, other window", [](auto& c) { c.includedWindows = {"docs"}; }, "Safari", "News", false,
         false},
        {"ignored beats included",
         [](auto& c) {
             c.ignoredWindows = {"docs"};
             c.includedWindows = {"docs"};
         },
         "Safari", "Docs", false, false},
        {"expression on unchanged title", [](auto& c) { c.excludedWindowPatternStrings = {"^Secret"}; }, "Safari",
         "Secret plan", false, false},
        {"expression is case-sensitive", [](auto& c) { c.excludedWindowPatternStrings = {"^Secret"}; }, "Safari",
         "secret plan", false, true},
        {"expression with its own flag", [](auto& c) { c.excludedWindowPatternStrings = {"(?i)^secret"}; },
         "Safari", "SECRET plan", false, false},
        {"private title refused", [](auto&) {}, "Chrome", "New Tab - PRIVATE BROWSING", true, false},
        {"private title accepted without the switch", [](auto&) {}, "Chrome", "New Tab - Private Browsing", false,
         true},
    };
    for (const CaptureCase& c : cases) {
        UiCaptureConfig config;
        c.configure(config);
        EXPECT_EQ(config.shouldCapture(c.app, c.window, c.ignoreIncognito), c.expected) << c.name;
    }
}

TEST(UiCaptureConfig, ShouldCaptureApplication) {
    UiCaptureConfig config;
    EXPECT_TRUE(config.shouldCaptureApplication("Safari"));
    EXPECT_FALSE(config.shouldCaptureApplication("BITWARDEN"));
    config.excludedApps.push_back("Tolvi");
    EXPECT_FALSE(config.shouldCaptureApplication("Tolvi"));
    config.enabled = false;
    EXPECT_FALSE(config.shouldCaptureApplication("Safari"));
}

TEST(UiCaptureConfig, InvalidExpressionExcludesNothingAndIsLoggedOnce) {
    auto sink = std::make_shared<RecordingSink>();
    auto previous = Platform::Log::setSink(sink);
    UiCaptureConfig config;
    config.excludedWindowPatternStrings = {"([unclosed-for-logging", "Hidden"};
    EXPECT_TRUE(config.shouldCapture("Safari", "([unclosed-for-logging", false));
    EXPECT_TRUE(config.shouldCapture("Safari", "Other", false));
    EXPECT_FALSE(config.shouldCapture("Safari", "Hidden page", false));  // the valid entry still applies
    Platform::Log::setSink(previous);
    ASSERT_EQ(sink->messages.size(), 1u);
    EXPECT_NE(sink->messages[0].find("([unclosed-for-logging"), std::string::npos);
}

TEST(UiCaptureConfig, ExpressionThatRunsPastItsLimitExcludesTheWindow) {
    auto sink = std::make_shared<RecordingSink>();
    auto previous = Platform::Log::setSink(sink);
    UiCaptureConfig config;
    config.excludedWindowPatternStrings = {"^(a+)+$"};
    const std::string hostile = std::string(40, 'a') + "b";
    EXPECT_FALSE(config.shouldCapture("Safari", hostile, false));
    EXPECT_FALSE(config.shouldCapture("Safari", hostile, false));
    EXPECT_TRUE(config.shouldCapture("Safari", "plain", false));
    Platform::Log::setSink(previous);
    EXPECT_EQ(sink->messages.size(), 1u);
}

TEST(TreeWalkerConfig, Defaults) {
    const TreeWalkerConfig config;
    EXPECT_EQ(config.maxNodes, 5000);
    EXPECT_EQ(config.maxDepth, 35);
    EXPECT_EQ(config.maxTextBytes, 200000);
    EXPECT_EQ(config.maxTextLength, 50000);
    EXPECT_EQ(config.timeout, 0.25);
    EXPECT_FALSE(config.semanticStructure);
    EXPECT_FALSE(config.captureAppIdentity);
    EXPECT_FALSE(config.captureAutomationStructure);
    EXPECT_EQ(config.elementTimeout, 0.2);
    EXPECT_EQ(config.walkInterval, 3.0);
    EXPECT_FALSE(config.maxNodesOverride);
    EXPECT_FALSE(config.walkTimeoutOverride);
    EXPECT_TRUE(config.ignoredWindows.empty() && config.includedWindows.empty());
    EXPECT_TRUE(config.ignoredURLs.empty() && config.includedURLs.empty());
    EXPECT_EQ(config.monitorX + config.monitorY + config.monitorWidth + config.monitorHeight, 0);
    EXPECT_TRUE(config.ignoreIncognitoWindows);
    EXPECT_FALSE(config.enhancedIncognitoDetection);
    EXPECT_TRUE(config.enableLineBounds);
    EXPECT_EQ(config.lineBoundsMaxCallsPerNode, 30);
    EXPECT_EQ(config.lineBoundsMaxCallsPerFrame, 300);
    EXPECT_EQ(config.lineBoundsTimeBudget, 0.4);
    EXPECT_EQ(config.lineBoundsMinHeightRatio, 1.5f);
}

TEST(TreeWalkerConfig, ExcludesFixedApplications) {
    const std::pair<const char*, bool> cases[] = {
        {"Screenshot", true}, {"SCREENSHOT", true},  {"loginwindow", true}, {"LoginWindow", true},
        {"Bitwarden Desktop", true}, {"my-bitwarden", true}, {"QuillFrame", true}, {"パスワード", true},
        {"Google Chrome", false}, {"Firefox", false}, {"Credential Manager", false},
    };
    for (const auto& [name, excluded] : cases) EXPECT_EQ(TreeWalkerConfig::excludes(name), excluded) << name;
}

}  // namespace
