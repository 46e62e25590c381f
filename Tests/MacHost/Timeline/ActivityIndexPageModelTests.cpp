// The activity page's values: its three states, the groups the search leaves and the chosen one,
// the summary card and its links, the empty notices, and the day sections with their titles and
// corners, computed from indexes of a few tasks over a UTC week.
#include "MacHost/Timeline/ActivityIndexPageModel.hpp"

#include "Localization/DateFormatting.hpp"
#include "Localization/Localized.hpp"
#include "MacHost/Timeline/TimelineTestSupport.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace MacHost {
namespace {

using Domain::TimeRange;
using Domain::Activity::Task;
using Localization::Language;
using Platform::Instant;
using Page = ActivityIndexPageModel;
using Kind = ActivityIndex::Group::Kind;
using ActivityIndexPageModelEntry = Testing::IndexEntry;

constexpr double activityIndexPageModelHour = 3600;
constexpr double activityIndexPageModelDay = 86400;
// A UTC midnight far from the reference date: the start of "today".
constexpr double today = 9000 * activityIndexPageModelDay;
const Platform::Calendar utc("UTC");
const TimeRange week(Instant(today - 6 * activityIndexPageModelDay), Instant(today + activityIndexPageModelDay));

ActivityIndexPageModelEntry plain(std::string id, std::string title, std::string app, double start, double length = 600) {
    return Testing::indexEntry(std::move(id), std::move(title), std::move(app), start, length);
}
ActivityIndexPageModelEntry inProject(std::string id, std::string title, std::string project, double start) {
    return Testing::projectEntry(std::move(id), std::move(title), std::move(project), start);
}
ActivityIndexPageModelEntry linked(ActivityIndexPageModelEntry entry, std::string link) { return Testing::linkedEntry(std::move(entry), std::move(link)); }
ActivityIndex indexOf(const std::vector<ActivityIndexPageModelEntry>& entries) { return Testing::indexOf(entries, today, week, utc); }

class ActivityIndexPageModelTest : public ::testing::Test {
protected:
    Page page(const std::optional<ActivityIndex>& index, std::string_view query = "",
              const std::optional<std::string>& selection = std::nullopt, bool failed = false) const {
        return Page::make(Page::Inputs{.index = index,
                                       .failed = failed,
                                       .query = query,
                                       .selection = selection,
                                       .calendar = utc,
                                       .now = now});
    }
    static std::string dateOf(double at, std::string_view fields) {
        return Localization::date(Instant(at), Localization::DateTemplate{fields}, "UTC");
    }
    static std::vector<std::string> titles(const Page::Day& section) {
        std::vector<std::string> result;
        for (const Page::Row& row : section.rows) result.push_back(row.row.item.card.title);
        return result;
    }

    ::LanguageScope chinese{Language::simplifiedChinese};
    Instant now{today + 15 * activityIndexPageModelHour};
};

// Two projects, two sources, a mention and links, spread over today, yesterday and two days back.
std::vector<ActivityIndexPageModelEntry> week7() {
    return {
        linked(inProject("p1", "main.cpp", "tolvi", 14 * activityIndexPageModelHour), "https://example.com/a"),
        inProject("p2", "view.cpp", "tolvi", 10 * activityIndexPageModelHour),
        plain("m1", "tolvi release notes", "Browser", 9 * activityIndexPageModelHour),
        inProject("q1", "lib.rs", "ferry", -20 * activityIndexPageModelHour),
        linked(plain("w1", "Weather today", "Browser", -2 * activityIndexPageModelDay + 8 * activityIndexPageModelHour), "https://example.org/w"),
    };
}

TEST_F(ActivityIndexPageModelTest, TheStateFollowsTheIndexAndAFailureShowsOnlyWithoutOne) {
    const std::optional<ActivityIndex> none;
    EXPECT_EQ(page(none).state, Page::State::loading);
    EXPECT_EQ(page(none, "", std::nullopt, true).state, Page::State::failed);
    const Page failedBlank = page(none, "", std::nullopt, true);
    EXPECT_FALSE(failedBlank.all.has_value());
    EXPECT_FALSE(failedBlank.header.has_value());

    // A failure while an index is shown keeps the index and shows nothing of the failure.
    const std::optional<ActivityIndex> index = indexOf(week7());
    const Page kept = page(index, "", std::nullopt, true);
    EXPECT_EQ(kept.state, Page::State::ready);
    EXPECT_EQ(kept, page(index));
}

TEST_F(ActivityIndexPageModelTest, AnEmptyIndexShowsTheAllGroupWithNothingElseAndTheTrayNotice) {
    const std::optional<ActivityIndex> index = indexOf({});
    const Page shown = page(index);
    ASSERT_TRUE(shown.all.has_value());
    EXPECT_EQ(shown.all->name, "全部活动");
    EXPECT_EQ(shown.all->count, "0 项");
    EXPECT_EQ(shown.all->latest, std::nullopt);
    EXPECT_TRUE(shown.all->chosen);
    EXPECT_TRUE(shown.projects.empty());
    EXPECT_TRUE(shown.sources.empty());
    ASSERT_TRUE(shown.header.has_value());
    EXPECT_EQ(shown.header->summary, std::nullopt);
    EXPECT_EQ(shown.header->open, std::nullopt);
    EXPECT_TRUE(shown.header->links.empty());
    EXPECT_EQ(shown.notice, (Page::Notice{.symbol = "tray", .title = "这段时间没有活动记录"}));
    EXPECT_TRUE(shown.days.empty());
}

TEST_F(ActivityIndexPageModelTest, AQueryNarrowsTheGroupsAndQuotesItselfWhenNothingMatches) {
    const std::optional<ActivityIndex> index = indexOf(week7());
    const Page full = page(index);
    ASSERT_EQ(full.projects.size(), 2u);
    ASSERT_EQ(full.sources.size(), 2u);
    EXPECT_EQ(full.all->count, "5 项");
    EXPECT_EQ(full.notice, std::nullopt);

    const Page nothing = page(index, "zzz");
    EXPECT_EQ(nothing.all->count, "0 项");
    EXPECT_TRUE(nothing.projects.empty());
    EXPECT_TRUE(nothing.sources.empty());
    EXPECT_TRUE(nothing.days.empty());
    EXPECT_EQ(nothing.notice, (Page::Notice{.symbol = "magnifyingglass", .title = "没有匹配“zzz”的活动"}));

    // Every term must match; a group the query leaves without items goes.
    const Page narrowed = page(index, "CPP editor");
    EXPECT_EQ(narrowed.all->count, "2 项");
    ASSERT_EQ(narrowed.projects.size(), 1u);
    EXPECT_EQ(narrowed.projects[0].name, "tolvi");
    EXPECT_EQ(narrowed.projects[0].count, "2 项");
    ASSERT_EQ(narrowed.sources.size(), 1u);
    EXPECT_EQ(narrowed.sources[0].name, "Editor");

    // Spaces are no terms: everything stays, and an empty index quotes the spaces as typed.
    EXPECT_EQ(page(index, "   "), full);
    EXPECT_EQ(page(indexOf({}), "   ").notice,
              (Page::Notice{.symbol = "magnifyingglass", .title = "没有匹配“   ”的活动"}));
}

TEST_F(ActivityIndexPageModelTest, ASelectionTheQueryEmptiesFallsBackToAllUntilTheQueryClears) {
    const std::optional<ActivityIndex> index = indexOf(week7());
    const std::string ferry = page(index).projects[1].id;
    ASSERT_EQ(page(index).projects[1].name, "ferry");
    const std::optional<std::string> selection = ferry;

    const Page chosen = page(index, "", selection);
    EXPECT_EQ(chosen.chosen, ferry);
    EXPECT_TRUE(chosen.facet(ferry)->chosen);
    EXPECT_FALSE(chosen.all->chosen);
    EXPECT_EQ(chosen.header->name, "ferry");
    EXPECT_EQ(chosen.header->kind, Kind::project);

    const Page emptied = page(index, "weather", selection);
    EXPECT_EQ(emptied.facet(ferry), nullptr);
    EXPECT_TRUE(emptied.all->chosen);
    EXPECT_EQ(emptied.chosen, emptied.all->id);
    EXPECT_EQ(emptied.header->name, "全部活动");
    ASSERT_EQ(emptied.days.size(), 1u);
    EXPECT_EQ(titles(emptied.days[0]), std::vector<std::string>{"Weather today"});

    const Page cleared = page(index, "", selection);
    EXPECT_EQ(cleared.chosen, ferry);
    EXPECT_FALSE(cleared.all->chosen);

    // A selection naming no group at all shows the all group too.
    EXPECT_TRUE(page(index, "", std::string("project\x1fgone")).all->chosen);
}

TEST_F(ActivityIndexPageModelTest, TheOpenButtonTakesAtMostTheThreeNewestLinksAndOpensThemAll) {
    struct Case {
        std::vector<bool> linkedNewestFirst;
        std::optional<std::string> open;
        std::vector<std::string> links;
    };
    const std::vector<Case> cases{
        {{false, true, false, true, false}, "打开最近 2 项", {"https://example.com/1", "https://example.com/3"}},
        {{true, false, true, true, true},
         "打开最近 3 项",
         {"https://example.com/0", "https://example.com/2", "https://example.com/3"}},
        {{false, false, false, false, false}, std::nullopt, {}},
    };
    for (const Case& test : cases) {
        std::vector<ActivityIndexPageModelEntry> entries;
        for (std::size_t at = 0; at < test.linkedNewestFirst.size(); ++at) {
            ActivityIndexPageModelEntry entry = plain("t" + std::to_string(at), "Item " + std::to_string(at), "App", 12 * activityIndexPageModelHour - at * activityIndexPageModelHour);
            if (test.linkedNewestFirst[at]) entry.link = "https://example.com/" + std::to_string(at);
            entries.push_back(std::move(entry));
        }
        const Page shown = page(indexOf(entries));
        EXPECT_EQ(shown.header->open, test.open);
        std::vector<std::string> links;
        for (const Platform::Url& link : shown.header->links) links.push_back(link.absoluteString());
        EXPECT_EQ(links, test.links);

        // Every link is handed over in order, also after the desktop refused one.
        Testing::ScriptedDesktop desktop;
        Page::open(*shown.header, *desktop.opener());
        EXPECT_EQ(desktop.handedOver, test.links);
    }
}

TEST_F(ActivityIndexPageModelTest, TheSummaryCountsItemsBeforeMergingAndMentionsShowForProjectsOnly) {
    // Two items of the same title and source merge into one row but count as two.
    ActivityIndexPageModelEntry again = plain("a2", "Design notes", "Notes", -activityIndexPageModelDay + 9 * activityIndexPageModelHour, 1200);
    const std::optional<ActivityIndex> index = indexOf({
        plain("a1", "Design notes", "Notes", 9 * activityIndexPageModelHour, 1800),
        again,
        inProject("p1", "main.cpp", "tolvi", 8 * activityIndexPageModelHour),
        plain("m1", "tolvi one", "Notes", -3 * activityIndexPageModelDay, 600),
        plain("m2", "about tolvi", "Notes", -3 * activityIndexPageModelDay + activityIndexPageModelHour, 600),
        plain("m3", "tolvi three", "Notes", -3 * activityIndexPageModelDay + 2 * activityIndexPageModelHour, 600),
    });
    const Page all = page(index);
    EXPECT_EQ(all.header->summary, "6 项 · 共 1小时30分 · 活跃 3 天");
    EXPECT_EQ(all.header->mentions, std::nullopt);

    const Page project = page(index, "", all.projects.at(0).id);
    ASSERT_EQ(project.header->kind, Kind::project);
    EXPECT_EQ(project.header->mentions, "含 3 项标题或地址提到该项目的活动");
    for (const Page::Day& section : project.days)
        for (const Page::Row& row : section.rows)
            EXPECT_EQ(row.mention, row.row.item.card.id != "p1") << row.row.item.card.id;

    const Page source = page(index, "", all.sources.at(0).id);
    ASSERT_EQ(source.header->kind, Kind::source);
    EXPECT_EQ(source.header->mentions, std::nullopt);
    for (const Page::Day& section : source.days)
        for (const Page::Row& row : section.rows) EXPECT_FALSE(row.mention);
}

TEST_F(ActivityIndexPageModelTest, ARowIsListedOnlyOnTheDayOfItsLatestMomentUnderItsDayTitle) {
    ActivityIndexPageModelEntry midnight = plain("late", "Across midnight", "App", -10 * 60, 20 * 60);
    midnight.spans = {{-10 * 60, -5 * 60}, {5 * 60, 10 * 60}};
    const std::optional<ActivityIndex> index = indexOf({
        midnight,
        plain("y", "Yesterday noon", "App", -12 * activityIndexPageModelHour),
        plain("d2", "Two days back", "App", -2 * activityIndexPageModelDay + 12 * activityIndexPageModelHour),
    });
    const Page shown = page(index);
    ASSERT_EQ(shown.days.size(), 3u);
    EXPECT_EQ(shown.days[0].day, Instant(today));
    EXPECT_EQ(titles(shown.days[0]), std::vector<std::string>{"Across midnight"});
    EXPECT_EQ(titles(shown.days[1]), std::vector<std::string>{"Yesterday noon"});
    EXPECT_EQ(shown.days[0].title, "今天 · " + dateOf(today, "MMMdEEE"));
    EXPECT_EQ(shown.days[1].title, "昨天 · " + dateOf(today - activityIndexPageModelDay, "MMMdEEE"));
    EXPECT_EQ(shown.days[2].title, dateOf(today - 2 * activityIndexPageModelDay, "MMMdEEE"));
    EXPECT_EQ(shown.days[2].day, Instant(today - 2 * activityIndexPageModelDay));
}

TEST_F(ActivityIndexPageModelTest, TheRowsOfADayFormOneCardWithRoundedEndsAndRulesBetween) {
    const std::optional<ActivityIndex> index = indexOf({
        plain("a", "Alone", "App", -activityIndexPageModelDay + 9 * activityIndexPageModelHour),
        plain("b", "Oldest", "App", 8 * activityIndexPageModelHour),
        plain("c", "Newest", "App", 11 * activityIndexPageModelHour),
        plain("d", "Middle", "App", 10 * activityIndexPageModelHour),
    });
    const Page shown = page(index);
    ASSERT_EQ(shown.days.size(), 2u);
    const Page::Day& three = shown.days[0];
    EXPECT_EQ(titles(three), (std::vector<std::string>{"Newest", "Middle", "Oldest"}));
    struct Corners {
        double top;
        double bottom;
        bool rule;
    };
    const std::vector<Corners> expected{{11, 0, false}, {0, 0, true}, {0, 11, true}};
    for (std::size_t at = 0; at < expected.size(); ++at) {
        EXPECT_EQ(three.rows[at].topRadius(), expected[at].top) << at;
        EXPECT_EQ(three.rows[at].bottomRadius(), expected[at].bottom) << at;
        EXPECT_EQ(three.rows[at].rule(), expected[at].rule) << at;
    }
    const Page::Row& alone = shown.days[1].rows.at(0);
    EXPECT_EQ(alone.topRadius(), 11);
    EXPECT_EQ(alone.bottomRadius(), 11);
    EXPECT_FALSE(alone.rule());
}

TEST_F(ActivityIndexPageModelTest, AFacetsLatestReadsTheTimeTodayYesterdayOrAShortDate) {
    struct Case {
        double latest;  // seconds from today's midnight
        std::string expected;
    };
    const std::vector<Case> cases{
        {9 * activityIndexPageModelHour + 5 * 60, "最近 09:05"},
        {-60, "最近 昨天"},
        {-activityIndexPageModelDay + 60, "最近 昨天"},
        {-2 * activityIndexPageModelDay + 10 * activityIndexPageModelHour, "最近 " + dateOf(today - 2 * activityIndexPageModelDay + 10 * activityIndexPageModelHour, "Md")},
    };
    for (const Case& test : cases) {
        const Page shown = page(indexOf({plain("x", "Thing", "App", test.latest - 60, 60)}));
        EXPECT_EQ(shown.all->latest, test.expected) << test.latest;
        EXPECT_EQ(shown.sources.at(0).latest, test.expected) << test.latest;
    }
}

TEST_F(ActivityIndexPageModelTest, RelativeTimesAndDayTitlesFollowTheGivenTimeInTheCalendarsZone) {
    // 23:30 UTC is already the next day in Shanghai.
    const Platform::Calendar shanghai("Asia/Shanghai");
    const Instant late(today + 23.5 * activityIndexPageModelHour);
    EXPECT_EQ(Page::relative(late, shanghai, late), "07:30");
    EXPECT_EQ(Page::relative(Instant(today + 12 * activityIndexPageModelHour), shanghai, late), "昨天");
    const Instant shanghaiToday = shanghai.startOfDay(late);
    EXPECT_EQ(Page::dayTitle(shanghaiToday, shanghai, late),
              "今天 · " + Localization::date(shanghaiToday, Localization::DateTemplate{"MMMdEEE"}, "Asia/Shanghai"));
    // The same instant a day later reads as yesterday.
    EXPECT_EQ(Page::dayTitle(shanghaiToday, shanghai, late + activityIndexPageModelDay).substr(0, std::string("昨天 · ").size()),
              "昨天 · ");
}

}  // namespace
}  // namespace MacHost
