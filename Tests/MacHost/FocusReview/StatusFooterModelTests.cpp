#include "MacHost/FocusReview/StatusFooterModel.hpp"

#include "Localization/Localization.hpp"
#include "Localization/PreferenceScope.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace MacHost {
namespace {

using Intelligence::ModelAvailabilityIssue;

class StatusFooterModelTests : public ::testing::Test {
    LanguageScope chinese_{Localization::Language::simplifiedChinese};
};

TEST_F(StatusFooterModelTests, AllWell) {
    const StatusFooterModel model({.accessibilityGranted = true, .running = true});
    for (const auto* indicator : {&model.accessibility, &model.model, &model.recording}) {
        SCOPED_TRACE(indicator->name);
        EXPECT_TRUE(indicator->ok);
        EXPECT_EQ(indicator->mark, "checkmark");
        EXPECT_EQ(indicator->accessibilityValue, "正常");
    }
    EXPECT_EQ(model.recording.name, "记录中");
    EXPECT_EQ(model.accessibility.name, "辅助功能");
    EXPECT_EQ(model.model.name, "端侧模型");
    EXPECT_EQ(model.modelToolTip, "端侧模型");
    EXPECT_FALSE(model.accessibility.alwaysLabeled);
    EXPECT_FALSE(model.model.alwaysLabeled);
    EXPECT_TRUE(model.recording.alwaysLabeled);
}

TEST_F(StatusFooterModelTests, RecordingState) {
    struct Case {
        const char* name;
        bool running;
        std::optional<std::string> failure;
        std::string expected;
        bool ok;
    };
    const std::vector<Case> cases = {
        {"a failure wins over running", true, "磁盘已满", "记录异常", false},
        {"a failure while stopped", false, "磁盘已满", "记录异常", false},
        {"running", true, std::nullopt, "记录中", true},
        {"stopped", false, std::nullopt, "未在记录", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const StatusFooterModel model({.accessibilityGranted = true, .running = c.running, .failure = c.failure});
        EXPECT_EQ(model.recording.name, c.expected);
        EXPECT_EQ(model.recording.ok, c.ok);
        EXPECT_EQ(model.recording.toolTip, c.expected);
        EXPECT_EQ(model.recording.accessibilityLabel, c.expected);
        EXPECT_EQ(model.recording.mark, c.ok ? "checkmark" : "exclamationmark.triangle.fill");
        EXPECT_EQ(model.recording.accessibilityValue, c.ok ? "正常" : "需要处理");
    }
}

TEST_F(StatusFooterModelTests, ModelIssueAndMissingPermission) {
    const StatusFooterModel model(
        {.accessibilityGranted = false, .modelIssue = ModelAvailabilityIssue::notReady, .running = true});
    EXPECT_FALSE(model.model.ok);
    EXPECT_EQ(model.model.mark, "exclamationmark.triangle.fill");
    EXPECT_EQ(model.model.accessibilityValue, "需要处理");
    EXPECT_EQ(model.modelToolTip, Intelligence::message(ModelAvailabilityIssue::notReady));
    EXPECT_NE(model.modelToolTip, model.model.name);
    // The inner tooltip keeps the indicator's name.
    EXPECT_EQ(model.model.toolTip, "端侧模型");
    EXPECT_FALSE(model.accessibility.ok);
    EXPECT_EQ(model.accessibility.accessibilityValue, "需要处理");
    EXPECT_TRUE(model.recording.ok);
}

TEST(StatusFooterModelEnglishTests, TextsFollowTheInterfaceLanguage) {
    LanguageScope english(Localization::Language::english);
    const StatusFooterModel model({.accessibilityGranted = true, .modelIssue = ModelAvailabilityIssue::notEnabled});
    EXPECT_EQ(model.modelToolTip, Intelligence::message(ModelAvailabilityIssue::notEnabled));
    EXPECT_EQ(model.modelToolTip.find("模型"), std::string::npos);
    EXPECT_NE(model.recording.name, "未在记录");
    EXPECT_NE(model.menuToolTip, "设置…");
}

}  // namespace
}  // namespace MacHost
