#include "FocusWidgets/FocusWidgetKind.hpp"

#include "Localization/Localization.hpp"
#include "Localization/PreferenceScope.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace FocusWidgets {
namespace {

using Localization::Language;

struct DurationCase {
    double seconds;
    const char* chinese;
    const char* english;
};

TEST(ChartFormatTests, DurationFollowsTheTableInChineseAndEnglish) {
    const double infinity = std::numeric_limits<double>::infinity();
    const std::vector<DurationCase> cases{
        {0, "—", "—"},
        {-5, "—", "—"},
        {std::nan(""), "—", "—"},
        {infinity, "—", "—"},
        {-infinity, "—", "—"},
        {0.4, "<1 秒", "<1 sec"},
        {0.5, "1 秒", "1 sec"},
        {59.49, "59 秒", "59 sec"},
        {59.5, "1分", "1m"},
        {61, "1分 1 秒", "1m 1 sec"},
        {3599, "59分 59 秒", "59m 59 sec"},
        {3600, "1小时0分", "1h 0m"},
        {3661, "1小时1分 1 秒", "1h 1m 1 sec"},
        {86400, "24小时0分", "24h 0m"},
        {90000, "25小时0分", "25h 0m"},
        {9223372036854775808.0, "—", "—"},
        {1e30, "—", "—"},
    };
    for (const DurationCase& c : cases) {
        {
            LanguageScope scope(Language::simplifiedChinese);
            EXPECT_EQ(ChartFormat::duration(c.seconds), c.chinese) << c.seconds;
        }
        {
            LanguageScope scope(Language::english);
            EXPECT_EQ(ChartFormat::duration(c.seconds), c.english) << c.seconds;
        }
    }
}

TEST(ChartFormatTests, LargestCountBelowTheLimitPrintsPlainDigits) {
    LanguageScope scope(Language::english);
    // The largest double below 2^63 is a whole number of seconds.
    const double seconds = std::nextafter(9223372036854775808.0, 0.0);
    const long long s = 9223372036854774784LL;
    ASSERT_EQ(seconds, static_cast<double>(s));
    const std::string expected = std::to_string(s / 3600) + "h " + std::to_string((s / 60) % 60) + "m " +
                                 std::to_string(s % 60) + " sec";
    EXPECT_EQ(ChartFormat::duration(seconds), expected);
}

TEST(FocusWidgetKindTests, RawValuesTitlesAndSizes) {
    struct Case {
        FocusWidgetKind kind;
        const char* raw;
        const char* englishTitle;
        bool medium;
    };
    const std::vector<Case> cases{
        {FocusWidgetKind::timeline, "timeline", "Today's timeline", true},
        {FocusWidgetKind::allocation, "allocation", "Time allocation", false},
        {FocusWidgetKind::visits, "visits", "Continuous visit length", true},
        {FocusWidgetKind::reasons, "reasons", "Reasons for not entering", false},
    };
    LanguageScope scope(Language::english);
    ASSERT_EQ(FocusWidgetKind::allCases().size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(FocusWidgetKind::allCases()[i], c.kind);
        EXPECT_EQ(c.kind.rawValue(), c.raw);
        EXPECT_EQ(c.kind.id(), c.raw);
        EXPECT_EQ(c.kind.widgetKind(), std::string("app.tolvi.") + c.raw);
        EXPECT_EQ(c.kind.title(), c.englishTitle);
        EXPECT_EQ(c.kind.supportsMedium(), c.medium);
        ASSERT_TRUE(FocusWidgetKind::fromRawValue(c.raw).has_value());
        EXPECT_EQ(*FocusWidgetKind::fromRawValue(c.raw), c.kind);
    }
    for (const char* other : {"Timeline", "REASONS", "", "glass", "timeline "})
        EXPECT_FALSE(FocusWidgetKind::fromRawValue(other).has_value()) << other;
}

TEST(FocusWidgetKindTests, TextsFollowTheLanguageAtEveryRead) {
    const FocusWidgetKind timeline = FocusWidgetKind::timeline;
    {
        LanguageScope scope(Language::simplifiedChinese);
        EXPECT_EQ(timeline.explanation(), "前台 · 深度工作 · 播放");
        EXPECT_EQ(timeline.title(), "今日时间线");
        EXPECT_EQ(FocusWidgetKind(FocusWidgetKind::reasons).explanation(), "今日评估");
    }
    {
        LanguageScope scope(Language::english);
        EXPECT_EQ(timeline.explanation(), "Foreground · Deep Work · Playback");
        EXPECT_EQ(timeline.title(), "Today's timeline");
        EXPECT_EQ(FocusWidgetKind(FocusWidgetKind::allocation).explanation(), "By activity · foreground time");
        EXPECT_EQ(FocusWidgetKind(FocusWidgetKind::visits).explanation(),
                  "Continuous foreground visits to one activity, not Deep Work time");
    }
}

}  // namespace
}  // namespace FocusWidgets
