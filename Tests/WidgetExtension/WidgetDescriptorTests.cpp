#include "WidgetExtension/WidgetDescriptor.hpp"

#include "WidgetExtension/WidgetViewTestSupport.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace WidgetExtension {
namespace {

using Localization::Language;

constexpr WidgetFamily medium = WidgetFamily::systemMedium;
constexpr WidgetFamily large = WidgetFamily::systemLarge;

TEST(WidgetDescriptorTests, KindsAndFamiliesInBundleOrder) {
    const std::vector<WidgetDescriptor> descriptors = widgetDescriptors();
    struct Expected {
        const char* kind;
        std::vector<WidgetFamily> families;
        bool glass;
    };
    const std::vector<Expected> expected{
        {"app.tolvi.glass", {medium}, true},
        {"app.tolvi.timeline", {medium, large}, false},
        {"app.tolvi.allocation", {large}, false},
        {"app.tolvi.visits", {medium, large}, false},
        {"app.tolvi.reasons", {large}, false},
    };
    ASSERT_EQ(descriptors.size(), expected.size());
    for (std::size_t index = 0; index < expected.size(); ++index) {
        SCOPED_TRACE(expected[index].kind);
        const WidgetDescriptor& descriptor = descriptors[index];
        EXPECT_EQ(descriptor.kind, expected[index].kind);
        EXPECT_EQ(descriptor.families, expected[index].families);
        EXPECT_EQ(descriptor.supports(medium), expected[index].families.front() == medium);
        EXPECT_TRUE(descriptor.supports(large) || expected[index].glass);
        EXPECT_EQ(!descriptor.chart, expected[index].glass);
        if (descriptor.chart) {
            EXPECT_EQ(descriptor.kind, "app.tolvi." + std::string(descriptor.chart->id()));
        }
        // Black behind the glass, the palette's background behind a chart.
        const Paint background = descriptor.background();
        if (expected[index].glass) {
            EXPECT_FALSE(background.role);
            EXPECT_EQ(background.color, QColor(Qt::black));
        } else {
            EXPECT_EQ(background.role, ColorRole::background);
        }
        ASSERT_TRUE(widgetDescriptor(expected[index].kind));
        EXPECT_EQ(widgetDescriptor(expected[index].kind)->kind, expected[index].kind);
    }
    for (const char* other : {"glass", "app.tolvi.Glass", "app.tolvi.", "", "app.tolvi.timeline "})
        EXPECT_FALSE(widgetDescriptor(other)) << other;
}

TEST(WidgetDescriptorTests, FamilyNamesAndSizes) {
    EXPECT_EQ(familyName(medium), "medium");
    EXPECT_EQ(familyName(large), "large");
    EXPECT_EQ(familyNamed("medium"), medium);
    EXPECT_EQ(familyNamed("large"), large);
    for (const char* other : {"small", "Medium", "systemLarge", ""}) EXPECT_FALSE(familyNamed(other)) << other;
    EXPECT_EQ(familySize(medium), QSizeF(344, 160));
    EXPECT_EQ(familySize(large), QSizeF(344, 368));
}

TEST(WidgetDescriptorTests, NamesAndDescriptionsInThreeLanguages) {
    struct Case {
        Language language;
        std::vector<std::pair<const char*, const char*>> texts;
    };
    const std::vector<Case> cases{
        {Language::simplifiedChinese,
         {{"专注", "普通活动增加干扰，深度专注逐渐恢复色彩。"},
          {"今日时间线", "前台 · 深度工作 · 播放"},
          {"投入去向", "按活动 · 前台时间"},
          {"连续访问长度", "同一活动的连续前台访问，不是深度工作时长"},
          {"未进入原因", "今日评估"}}},
        {Language::english,
         {{"Focus", "Ordinary activity adds interference. Deep focus gradually restores the colors."},
          {"Today's timeline", "Foreground · Deep Work · Playback"},
          {"Time allocation", "By activity · foreground time"},
          {"Continuous visit length", "Continuous foreground visits to one activity, not Deep Work time"},
          {"Reasons for not entering", "Today's assessments"}}},
        {Language::japanese,
         {{"集中", "普段の作業は雑音を増やし、深い集中が少しずつ色を取り戻す。"},
          {"今日のタイムライン", "前面 · ディープワーク · 再生"},
          {"時間の使い道", "アクティビティ別 · 前面時間"},
          {"連続アクセスの長さ", "同じアクティビティへの連続した前面アクセスで、ディープワークの時間ではありません"},
          {"未到達の理由", "今日の評価"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.language.rawValue()));
        ::LanguageScope language(c.language);
        const std::vector<WidgetDescriptor> descriptors = widgetDescriptors();
        ASSERT_EQ(descriptors.size(), c.texts.size());
        for (std::size_t index = 0; index < descriptors.size(); ++index) {
            EXPECT_EQ(descriptors[index].displayName, c.texts[index].first);
            EXPECT_EQ(descriptors[index].description, c.texts[index].second);
        }
    }
}

}  // namespace
}  // namespace WidgetExtension
