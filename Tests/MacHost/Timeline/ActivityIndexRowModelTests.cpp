// One merged row of the activity page as texts: tags and their order, the visit text, the source
// line's address, the clock times in the calendar's zone, and the accessibility texts.
#include "MacHost/Timeline/ActivityIndexRowModel.hpp"

#include "MacHost/PageKit/TodayActivity.hpp"
#include "MacHost/Timeline/TimelineTestSupport.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace MacHost {
namespace {

using Domain::TimeRange;
using Localization::Language;
using Platform::Instant;
using Tag = ActivityIndexRowModel::Tag;

constexpr double activityIndexRowModelHour = 3600;
constexpr double activityIndexRowModelMinute = 60;
// A UTC day start far from the reference date.
constexpr double monday = 9000 * 86400.0;
const Platform::Calendar activityIndexRowModelUtc("UTC");

ActivityIndex::Row activityIndexRowModelRow(std::vector<TimeRange> spans, std::size_t days = 1) {
    ActivityIndex::Row row;
    row.item.card.id = "t1";
    row.item.card.title = "Quarterly plan";
    row.item.card.app = "Safari";
    row.item.card.spans = std::move(spans);
    for (std::size_t day = 0; day < days; ++day) row.item.days.push_back(Instant(monday + day * 86400.0));
    for (const TimeRange& span : row.item.card.spans) row.seconds += span.seconds();
    return row;
}

TimeRange activityIndexRowModelAt(double fromHours, double fromMinutes, double toHours, double toMinutes) {
    return TimeRange(Instant(monday + fromHours * activityIndexRowModelHour + fromMinutes * activityIndexRowModelMinute),
                     Instant(monday + toHours * activityIndexRowModelHour + toMinutes * activityIndexRowModelMinute));
}

std::vector<std::string> texts(const std::vector<Tag>& tags) {
    std::vector<std::string> result;
    for (const Tag& tag : tags) result.push_back(tag.text);
    return result;
}

TEST(ActivityIndexRowModelTests, TagsAndVisitTextFollowCountDaysSpansAndMention) {
    const ::LanguageScope chinese(Language::simplifiedChinese);
    struct Case {
        const char* name;
        ActivityIndex::Row row;
        bool mention;
        std::vector<std::string> tags;
        std::optional<std::string> visit;
    };
    ActivityIndex::Row merged = activityIndexRowModelRow({activityIndexRowModelAt(9, 5, 9, 40)});
    merged.count = 3;
    ActivityIndex::Row seenOnly = activityIndexRowModelRow({});
    seenOnly.item.card.seenAt = Instant(monday + 10 * activityIndexRowModelHour);
    ActivityIndex::Row everything = activityIndexRowModelRow({activityIndexRowModelAt(9, 0, 9, 30)}, 2);
    everything.count = 2;
    const Case cases[] = {
        {"one item", activityIndexRowModelRow({activityIndexRowModelAt(9, 5, 9, 40)}), false, {}, "访问 09:05–09:40"},
        {"three merged", merged, false, {"×3"}, "访问 09:05–09:40"},
        {"one day, two spans", activityIndexRowModelRow({activityIndexRowModelAt(9, 5, 9, 40), activityIndexRowModelAt(14, 0, 14, 30)}), false, {}, "访问 09:05–14:30"},
        {"two days", activityIndexRowModelRow({activityIndexRowModelAt(9, 5, 9, 40), activityIndexRowModelAt(14, 0, 14, 30)}, 2), false, {"2 天"}, std::nullopt},
        {"seen only", seenOnly, false, {}, std::nullopt},
        {"no days", activityIndexRowModelRow({activityIndexRowModelAt(9, 5, 9, 40)}, 0), false, {}, std::nullopt},
        {"mention", activityIndexRowModelRow({activityIndexRowModelAt(9, 5, 9, 40)}), true, {"提到"}, "访问 09:05–09:40"},
        {"mention first", everything, true, {"提到", "×2", "2 天"}, std::nullopt},
    };
    for (const Case& c : cases) {
        const ActivityIndexRowModel model = ActivityIndexRowModel::make(c.row, c.mention, activityIndexRowModelUtc);
        EXPECT_EQ(texts(model.tags), c.tags) << c.name;
        EXPECT_EQ(model.visit, c.visit) << c.name;
    }
}

TEST(ActivityIndexRowModelTests, TagsCarryTheirTonesAndOnlyTheMergedCountHasATooltip) {
    const ::LanguageScope chinese(Language::simplifiedChinese);
    ActivityIndex::Row everything = activityIndexRowModelRow({activityIndexRowModelAt(9, 0, 9, 30)}, 2);
    everything.count = 3;
    const ActivityIndexRowModel model = ActivityIndexRowModel::make(everything, true, activityIndexRowModelUtc);
    EXPECT_EQ(model.tags, (std::vector<Tag>{
                              {.text = "提到", .tone = Tag::Tone::slate},
                              {.text = "×3", .tone = Tag::Tone::muted, .tooltip = "3 个同名页面合并显示"},
                              {.text = "2 天", .tone = Tag::Tone::muted},
                          }));
}

TEST(ActivityIndexRowModelTests, TheMergedCountIsNeverLocalisedButItsTooltipIs) {
    const ::LanguageScope english(Language::english);
    ActivityIndex::Row merged = activityIndexRowModelRow({activityIndexRowModelAt(9, 0, 9, 30)});
    merged.count = 1234;
    const ActivityIndexRowModel model = ActivityIndexRowModel::make(merged, false, activityIndexRowModelUtc);
    ASSERT_EQ(model.tags.size(), 1u);
    EXPECT_EQ(model.tags[0].text, "×1234");
    ASSERT_TRUE(model.tags[0].tooltip);
    EXPECT_NE(model.tags[0].tooltip->find("1234"), std::string::npos);
    EXPECT_EQ(model.tags[0].tooltip->find("个"), std::string::npos) << *model.tags[0].tooltip;
}

TEST(ActivityIndexRowModelTests, TheAddressShowsOnlyWhenItDiffersFromTheSourceIgnoringCase) {
    struct Case {
        std::optional<std::string> address;
        std::string app;
        std::optional<std::string> shown;
    };
    const Case cases[] = {
        {std::nullopt, "Safari", std::nullopt},
        {"github.com/tolvi/app", "Safari", "github.com/tolvi/app"},
        {"GitHub.com", "github.com", std::nullopt},
        {"Ärger.de", "ärger.DE", std::nullopt},
        {"github.com", "github.co", "github.com"},
    };
    for (const Case& c : cases) {
        ActivityIndex::Row item = activityIndexRowModelRow({activityIndexRowModelAt(9, 0, 9, 30)});
        item.item.address = c.address;
        item.item.card.app = c.app;
        EXPECT_EQ(ActivityIndexRowModel::make(item, false, activityIndexRowModelUtc).address, c.shown) << c.app;
    }
}

TEST(ActivityIndexRowModelTests, ClockTimesFollowTheCalendarsTimeZone) {
    ActivityIndex::Row late = activityIndexRowModelRow({});
    late.item.card.seenAt = Instant(monday + 30 * activityIndexRowModelMinute);
    EXPECT_EQ(ActivityIndexRowModel::make(late, false, Platform::Calendar("Asia/Shanghai")).lastSeen, "08:30");
    EXPECT_EQ(ActivityIndexRowModel::make(late, false, activityIndexRowModelUtc).lastSeen, "00:30");

    // Spans of 23:10-23:50 UTC read as the next morning in UTC+8, in any language.
    const ::LanguageScope english(Language::english);
    const ActivityIndexRowModel shanghai =
        ActivityIndexRowModel::make(activityIndexRowModelRow({activityIndexRowModelAt(23, 10, 23, 50)}), false, Platform::Calendar("Asia/Shanghai"));
    ASSERT_TRUE(shanghai.visit);
    EXPECT_NE(shanghai.visit->find("07:10–07:50"), std::string::npos) << *shanghai.visit;
    EXPECT_EQ(shanghai.lastSeen, "07:50");
}

TEST(ActivityIndexRowModelTests, FiguresLinkAndAccessibility) {
    const ::LanguageScope chinese(Language::simplifiedChinese);
    ActivityIndex::Row linked = activityIndexRowModelRow({activityIndexRowModelAt(9, 0, 10, 0), activityIndexRowModelAt(11, 0, 11, 5)});
    linked.seconds = 65 * activityIndexRowModelMinute;
    linked.item.card.link = Platform::Url::parse("https://example.com/plan");
    linked.item.appID = "com.apple.Safari";
    linked.item.site = "example.com";
    const ActivityIndexRowModel model = ActivityIndexRowModel::make(linked, false, activityIndexRowModelUtc);
    EXPECT_EQ(model.total, TodayActivity::duration(65 * activityIndexRowModelMinute));
    EXPECT_EQ(model.total, "1小时5分");
    EXPECT_EQ(model.lastSeen, "11:05");
    EXPECT_EQ(model.link, Platform::Url::parse("https://example.com/plan"));
    EXPECT_EQ(model.accessibleName, "Quarterly plan，Safari");
    EXPECT_EQ(model.accessibleValue(), "1小时5分");
    EXPECT_EQ(model.appID, "com.apple.Safari");
    EXPECT_EQ(model.site, "example.com");
    EXPECT_EQ(model.title, "Quarterly plan");
    EXPECT_EQ(model.app, "Safari");

    EXPECT_FALSE(ActivityIndexRowModel::make(activityIndexRowModelRow({activityIndexRowModelAt(9, 0, 9, 30)}), false, activityIndexRowModelUtc).link);
}

}  // namespace
}  // namespace MacHost
