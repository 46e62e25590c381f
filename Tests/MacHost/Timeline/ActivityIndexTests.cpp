// The activity index: items and their days, project names and mentions, source groups, the word
// match, addresses, the search and merging into rows, with Unicode text on both sides.
#include "MacHost/Timeline/ActivityIndex.hpp"

#include "Localization/Localized.hpp"
#include "MacHost/Timeline/TimelineTestSupport.hpp"
#include "Platform/Foundation/Calendar.hpp"

#include <gtest/gtest.h>

#include <unicode/locid.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace MacHost {
namespace {

using Domain::TimeRange;
using Domain::Activity::IdentitySource;
using Domain::Activity::ObservedText;
using Domain::Activity::Task;
using Localization::Language;
using Platform::Instant;
using Testing::sighting;
using Testing::span;
using Testing::task;
using TodayActivity::Source;
using Group = ActivityIndex::Group;
using Item = ActivityIndex::Item;

// A UTC day start far from the reference date; the index covers the week that ends a day later.
constexpr double activityIndexDay = 86400;
constexpr double activityIndexMonday = 9000 * activityIndexDay;
const TimeRange activityIndexWeek(Instant(activityIndexMonday - 6 * activityIndexDay), Instant(activityIndexMonday + activityIndexDay));
const Platform::Calendar activityIndexUtc("UTC");

Source read(std::vector<Task> tasks, std::vector<Domain::Activity::Span> spans,
            std::vector<Domain::Activity::Sighting> sightings = {}) {
    return Source{.spans = std::move(spans), .tasks = std::move(tasks), .sightings = std::move(sightings), .at = activityIndexWeek.end};
}

Task titled(std::string id, std::string title, std::string app = "App") {
    Task made = task(std::move(id));
    made.title = std::move(title);
    made.appName = std::move(app);
    return made;
}

Task project(std::string id, std::string name) {
    Task made = task(std::move(id));
    made.identity = "coding-project:" + name;
    return made;
}

Task withAddresses(Task made, std::optional<std::string> browser, std::optional<std::string> reported) {
    Domain::Activity::Object object;
    if (browser) object.address = ObservedText{.value = *browser};
    if (reported) object.page = ObservedText{.value = *reported};
    made.object = object;
    return made;
}

// One span of a minute per task, the later tasks more recent.
std::vector<Domain::Activity::Span> minuteEach(const std::vector<Task>& tasks) {
    std::vector<Domain::Activity::Span> spans;
    double at = activityIndexMonday;
    for (const Task& made : tasks) {
        spans.push_back(span(made.id, at, at + 60));
        at += 120;
    }
    return spans;
}

ActivityIndex activityIndexIndexOf(const std::vector<Task>& tasks) {
    return ActivityIndex(read(tasks, minuteEach(tasks)), activityIndexWeek, activityIndexUtc);
}

std::vector<std::string> activityIndexIds(const std::vector<Item>& items) {
    std::vector<std::string> result;
    for (const Item& item : items) result.push_back(item.id());
    return result;
}

std::set<std::string> idSet(const std::vector<Item>& items) {
    const std::vector<std::string> list = activityIndexIds(items);
    return {list.begin(), list.end()};
}

const Group* findGroup(const std::vector<Group>& groups, std::string_view name) {
    const auto found = std::find_if(groups.begin(), groups.end(), [name](const Group& g) { return g.name == name; });
    return found == groups.end() ? nullptr : &*found;
}

TEST(ActivityIndex, AnEmptyReadGivesAnEmptyIndexAndAnEmptyAllGroup) {
    const ActivityIndex index(Source{.at = activityIndexWeek.end}, activityIndexWeek, activityIndexUtc);
    EXPECT_EQ(index.range(), activityIndexWeek);
    EXPECT_TRUE(index.items().empty());
    EXPECT_TRUE(index.projects().empty());
    EXPECT_TRUE(index.sources().empty());

    for (const auto& [language, name] : {std::pair{Language::simplifiedChinese, "全部活动"},
                                         std::pair{Language::english, "All activities"}}) {
        ::LanguageScope scope(language);
        const Group all = index.all();
        EXPECT_EQ(all.kind, Group::Kind::all);
        EXPECT_EQ(all.name, name);
        EXPECT_TRUE(all.items.empty());
        EXPECT_TRUE(all.mentions.empty());
        EXPECT_EQ(all.appID, std::nullopt);
        EXPECT_EQ(all.site, std::nullopt);
        EXPECT_EQ(all.latest(), std::nullopt);
        EXPECT_EQ(all.days(), 0u);
        EXPECT_EQ(all.id(), std::string("all\x1f") + (language == Language::english ? "all activities" : name));
    }
}

TEST(ActivityIndex, AnItemHasTheStartOfEveryLocalDayItsCardTouches) {
    struct Case {
        const char* name;
        const char* zone;
        std::vector<Domain::Activity::Span> spans;
        std::vector<Domain::Activity::Sighting> sightings;
        std::vector<double> days;  // empty: no item at all
    };
    // Local midnights in Berlin around the change to summer time on 2026-03-29, a day of 23 hours.
    const double berlin28 = 796345200, berlin29 = 796431600, berlin30 = 796514400;
    const std::vector<Case> cases = {
        {"a card seen but without time: the day of its sighting", "UTC", {}, {sighting("a", activityIndexMonday - activityIndexDay + 3600)},
         {activityIndexMonday - activityIndexDay}},
        {"22:00 to 02:00 the next day: two days", "UTC", {span("a", activityIndexMonday - 7200, activityIndexMonday + 7200)}, {},
         {activityIndexMonday - activityIndexDay, activityIndexMonday}},
        {"a span ending at midnight: no second day", "UTC", {span("a", activityIndexMonday - 7200, activityIndexMonday)}, {}, {activityIndexMonday - activityIndexDay}},
        {"a zero-length span at midnight adds no day", "UTC", {span("a", activityIndexMonday, activityIndexMonday)},
         {sighting("a", activityIndexMonday - 3 * activityIndexDay + 60)}, {activityIndexMonday - 3 * activityIndexDay}},
        {"a sighting counts only when no span gave a day", "UTC", {span("a", activityIndexMonday + 60, activityIndexMonday + 120)},
         {sighting("a", activityIndexMonday - 2 * activityIndexDay)}, {activityIndexMonday}},
        {"days of several spans, each once", "UTC",
         {span("a", activityIndexMonday - 5 * activityIndexDay + 60, activityIndexMonday - 4 * activityIndexDay + 60), span("a", activityIndexMonday - 4 * activityIndexDay + 600, activityIndexMonday - 4 * activityIndexDay + 900)},
         {}, {activityIndexMonday - 5 * activityIndexDay, activityIndexMonday - 4 * activityIndexDay}},
        {"a day of 23 hours starts where the zone has it", "Europe/Berlin",
         {span("a", berlin28 + 22 * 3600, berlin30 + 3600)}, {}, {berlin28, berlin29, berlin30}},
        {"a zero-length span alone makes no item", "UTC", {span("a", activityIndexMonday, activityIndexMonday)}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Platform::Calendar calendar(c.zone);
        const TimeRange range(Instant(activityIndexMonday - 7 * activityIndexDay), Instant(berlin30 + 2 * activityIndexDay));
        const ActivityIndex index(
            Source{.spans = c.spans, .tasks = {task("a")}, .sightings = c.sightings, .at = range.end}, range, calendar);
        if (c.days.empty()) {
            EXPECT_TRUE(index.items().empty());
            continue;
        }
        ASSERT_EQ(index.items().size(), 1u);
        std::vector<Instant> expected;
        for (double at : c.days) expected.emplace_back(at);
        EXPECT_EQ(index.items()[0].days, expected);
    }
}

TEST(ActivityIndex, ProjectNamesFromTaskIdentities) {
    struct Case {
        const char* name;
        std::vector<std::string> names;            // one project task per name
        std::vector<std::string> projects;         // display names of the projects found
        std::set<std::string> taggedKeys;          // the keys the items carry
    };
    const std::string cafeComposed = "Caf\xC3\xA9";
    const std::string cafeDecomposed = "Cafe\xCC\x81";
    const std::vector<Case> cases = {
        {"two characters make no project", {"ab", "项目"}, {}, {}},
        {"a canonical UUID in either case makes no project",
         {"123e4567-e89b-12d3-a456-426614174000", "123E4567-E89B-12D3-A456-426614174000"}, {}, {}},
        {"text that is only close to a UUID is a name", {"123e4567-e89b-12d3-a456-42661417400g"},
         {"123e4567-e89b-12d3-a456-42661417400g"}, {"123e4567-e89b-12d3-a456-42661417400g"}},
        {"three characters are enough, in any script", {"abc", "项目甲"}, {"abc", "项目甲"}, {"abc", "项目甲"}},
        {"the most frequent spelling names the project", {"Atlas", "atlas", "atlas"}, {"atlas"}, {"atlas"}},
        {"on equal counts the first in code-point order", {"atlas", "Atlas"}, {"Atlas"}, {"atlas"}},
        {"equivalent spellings are one project", {cafeComposed, cafeDecomposed}, {cafeComposed}, {"caf\xC3\xA9"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Task> tasks;
        for (const std::string& name : c.names) tasks.push_back(project("t" + std::to_string(tasks.size()), name));
        const ActivityIndex index = activityIndexIndexOf(tasks);
        std::vector<std::string> names;
        for (const Group& group : index.projects()) {
            EXPECT_EQ(group.kind, Group::Kind::project);
            EXPECT_EQ(group.appID, std::nullopt);
            EXPECT_EQ(group.site, std::nullopt);
            names.push_back(group.name);
        }
        std::sort(names.begin(), names.end());
        std::vector<std::string> expected = c.projects;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(names, expected);
        std::set<std::string> keys;
        for (const Item& item : index.items()) {
            EXPECT_LE(item.projects.size(), 1u);
            keys.insert(item.projects.begin(), item.projects.end());
        }
        EXPECT_EQ(keys, c.taggedKeys);
    }
}

TEST(ActivityIndex, ProjectGroupsHoldTaggedItemsAndItemsThatNameTheProject) {
    const std::vector<Task> tasks = {
        project("tagged", "Atlas"),
        titled("hyphen", "notes on atlas-core"),
        titled("plural", "atlases"),
        titled("prefix", "xatlas"),
        titled("chinese", "用atlas写"),
        titled("upper", "Review ATLAS today"),
        withAddresses(titled("by-address", "Dashboard"), "https://example.com/atlas/board", std::nullopt),
        titled("none", "something else"),
    };
    std::vector<Task> withTitle = tasks;
    withTitle[0].title = "atlas itself";  // a tagged card naming its project is still not a mention
    const ActivityIndex index = activityIndexIndexOf(withTitle);
    ASSERT_EQ(index.projects().size(), 1u);
    const Group& atlas = index.projects()[0];
    EXPECT_EQ(atlas.name, "Atlas");
    EXPECT_EQ(atlas.id(), "project\x1f" "atlas");
    EXPECT_EQ(idSet(atlas.items), (std::set<std::string>{"tagged", "hyphen", "chinese", "upper", "by-address"}));
    EXPECT_EQ(atlas.mentions, (std::set<std::string>{"hyphen", "chinese", "upper", "by-address"}));
    EXPECT_EQ(activityIndexIds(atlas.items), (std::vector<std::string>{"by-address", "upper", "chinese", "hyphen", "tagged"}));
    for (const Item& item : index.items()) {
        EXPECT_EQ(item.projects, item.id() == "tagged" ? std::set<std::string>{"atlas"} : std::set<std::string>{})
            << item.id();
    }
}

TEST(ActivityIndex, ProjectGroupsOrderByLatestAndKeepTaggedItemsAheadOnTies) {
    const std::vector<Task> tasks = {project("old", "older-project"), project("new", "newer-project"),
                                     project("tag", "tie-project"), titled("named", "about tie-project")};
    const ActivityIndex index(read(tasks, {span("old", activityIndexMonday, activityIndexMonday + 60), span("new", activityIndexMonday + 600, activityIndexMonday + 660),
                                           span("named", activityIndexMonday + 300, activityIndexMonday + 360),
                                           span("tag", activityIndexMonday + 300, activityIndexMonday + 360)}),
                              activityIndexWeek, activityIndexUtc);
    std::vector<std::string> names;
    for (const Group& group : index.projects()) names.push_back(group.name);
    EXPECT_EQ(names, (std::vector<std::string>{"newer-project", "tie-project", "older-project"}));
    EXPECT_EQ(activityIndexIds(index.projects()[1].items), (std::vector<std::string>{"tag", "named"}));
}

TEST(ActivityIndex, SourceGroupsByCountThenLatest) {
    auto site = [](std::string id, std::string app, std::optional<std::string> address, std::string appID) {
        Task made = withAddresses(titled(std::move(id), "Page", std::move(app)), std::move(address), std::nullopt);
        made.appID = std::move(appID);
        return made;
    };
    const std::vector<Task> tasks = {
        site("m1", "Mixed", "https://one.example.com/", "org.mixed"),
        site("m2", "Mixed", "https://two.example.com/", "org.mixed.other"),
        site("s1", "Shared", "https://example.org/a", "org.shared"),
        site("s2", "Shared", "https://example.org/b", "org.shared"),
        site("n1", "Plain", std::nullopt, "org.plain"),
        site("n2", "Plain", std::nullopt, "org.plain"),
        site("lone", "Lone", "https://example.net/", "org.lone"),
    };
    // Latest activity: Plain, then Shared, then Mixed; Lone, with one item, comes last anyway.
    const ActivityIndex index(read(tasks, {span("lone", activityIndexMonday + 900, activityIndexMonday + 960), span("m1", activityIndexMonday, activityIndexMonday + 60),
                                           span("m2", activityIndexMonday + 60, activityIndexMonday + 120), span("s1", activityIndexMonday + 120, activityIndexMonday + 180),
                                           span("s2", activityIndexMonday + 180, activityIndexMonday + 240), span("n1", activityIndexMonday + 240, activityIndexMonday + 300),
                                           span("n2", activityIndexMonday + 300, activityIndexMonday + 360)}),
                              activityIndexWeek, activityIndexUtc);
    std::vector<std::string> names;
    for (const Group& group : index.sources()) names.push_back(group.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Plain", "Shared", "Mixed", "Lone"}));

    const Group* mixed = findGroup(index.sources(), "Mixed");
    ASSERT_NE(mixed, nullptr);
    EXPECT_EQ(mixed->kind, Group::Kind::source);
    EXPECT_EQ(mixed->site, std::nullopt);
    EXPECT_EQ(mixed->appID, "org.mixed.other");  // the first in item order, most recent first
    EXPECT_TRUE(mixed->mentions.empty());
    EXPECT_EQ(activityIndexIds(mixed->items), (std::vector<std::string>{"m2", "m1"}));
    EXPECT_EQ(mixed->id(), "source\x1fmixed");
    EXPECT_EQ(findGroup(index.sources(), "Shared")->site, "example.org");
    EXPECT_EQ(findGroup(index.sources(), "Plain")->site, std::nullopt);
    EXPECT_EQ(findGroup(index.sources(), "Lone")->site, "example.net");
}

TEST(ActivityIndex, ItemsCarryTheirTasksFacts) {
    Task web = withAddresses(titled("web", "A page"), "https://Example.com:8443/docs/intro?x=1#top", std::nullopt);
    web.appID = "com.example.browser";
    const std::vector<Task> tasks = {web, titled("a", "older"), titled("b", "newer")};
    // A span of a task that is not in the read makes no item.
    auto spans = minuteEach(tasks);
    spans.push_back(span("missing", activityIndexMonday, activityIndexMonday + 60));
    const ActivityIndex index(read(tasks, spans), activityIndexWeek, activityIndexUtc);
    EXPECT_EQ(activityIndexIds(index.items()), (std::vector<std::string>{"b", "a", "web"}));
    const Item& item = index.items()[2];
    EXPECT_EQ(item.appID, "com.example.browser");
    EXPECT_EQ(item.site, "example.com");
    EXPECT_EQ(item.address, "Example.com/docs/intro");
    EXPECT_EQ(activityIndexIds(index.all().items), (std::vector<std::string>{"b", "a", "web"}));
}

TEST(ActivityIndex, BoundedWordMatch) {
    struct Case {
        const char* needle;
        const char* text;
        bool expected;
    };
    const std::vector<Case> cases = {
        {"atlas", "notes on atlas-core", true},
        {"atlas", "用atlas写", true},
        {"atlas", "atlas", true},
        {"atlas", "atlases", false},
        {"atlas", "xatlas", false},
        {"atlas", "atlas2", false},
        {"atlas", "2atlas", false},
        {"atlas", "xatlas then atlas.", true},   // a rejected occurrence does not end the search
        {"", "atlas", false},
        {"", "", false},
        {"atlas", "Atlas", false},                // letter case matters
        {"atlas", "atlase\xCC\x81", true},        // the neighbour is the whole cluster "é"
        {"atlas", "x\xCC\xB2" "atlas", true},     // "x" with a combining mark is not an ASCII letter
        {"atlas", "atlas\xCC\xB2", false},        // the last letter carries a mark: not a match of whole characters
        {"caf\xC3\xA9", "the cafe\xCC\x81 menu", true},  // canonically equivalent spellings match
        {"cafe\xCC\x81", "caf\xC3\xA9", true},
        {"cafe", "caf\xC3\xA9", false},           // accents matter
        {"atlas", "line\r\natlas\r\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.needle) + " in " + c.text);
        EXPECT_EQ(ActivityIndex::bounded(c.needle, c.text), c.expected);
    }
}

TEST(ActivityIndex, AddressOfATask) {
    Task document = task("/Users/x/file.txt", IdentitySource::document);
    struct Case {
        const char* name;
        std::optional<Task> task;
        std::optional<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"no task", std::nullopt, std::nullopt},
        {"the root of a host gives the host", withAddresses(task("a"), "https://example.com/", std::nullopt),
         "example.com"},
        {"a path with a query and a fragment gives host and path",
         withAddresses(task("a"), "https://example.com/a?q=1#f", std::nullopt), "example.com/a"},
        {"the port is left out", withAddresses(task("a"), "http://example.com:8080/p/q", std::nullopt),
         "example.com/p/q"},
        {"a document's path", document, "/Users/x/file.txt"},
        {"the reported link when there is no browser address",
         withAddresses(task("a"), std::nullopt, "https://docs.example.com/page"), "docs.example.com/page"},
        {"a browser address without a host does not fall back to the reported link",
         withAddresses(task("a"), "not a url", "https://example.com/x"), std::nullopt},
        {"nor does one that parses without a host", withAddresses(task("a"), "mailto:someone@example.com",
                                                                   "https://example.com/x"),
         std::nullopt},
        {"an object without addresses", withAddresses(task("a"), std::nullopt, std::nullopt), std::nullopt},
        {"a document task with a web address reads the address",
         withAddresses(document, "https://example.com/d", std::nullopt), "example.com/d"},
        {"a document task whose address has no host still gives its path",
         withAddresses(document, "file:///Users/x/file.txt", std::nullopt), "/Users/x/file.txt"},
        {"only a document task gives its identity", task("/not/a/document"), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ActivityIndex::address(c.task ? &*c.task : nullptr), c.expected);
    }
}

TEST(ActivityIndex, FilterKeepsItemsContainingEveryTerm) {
    const std::vector<Task> tasks = {
        project("tagged", "atlas"),
        titled("both", "foo and bar on atlas", "Editor"),
        titled("foo", "only foo with atlas", "Editor"),
        titled("bar", "Bar alone", "Browser"),
        titled("core", "atlas core notes", "Editor"),
        titled("cafe", "Caf\xC3\xA9 menu", "Browser"),
        withAddresses(titled("web", "Dashboard", "Browser"), "https://example.com/foo/bar", std::nullopt),
        titled("item", "ITEM list", "Tracker"),
    };
    const ActivityIndex index = activityIndexIndexOf(tasks);
    const Group all = index.all();
    ASSERT_EQ(index.projects().size(), 1u);
    const Group& atlas = index.projects()[0];
    struct Case {
        const char* query;
        const Group& group;
        std::set<std::string> expected;
        std::set<std::string> mentions;
    };
    const std::vector<Case> cases = {
        {"foo bar", all, {"both", "web"}, {}},
        {"  FOO   Bar ", all, {"both", "web"}, {}},
        {"atlas\xE3\x80\x80" "core", all, {"core"}, {}},  // an ideographic space separates terms
        {"cafe\xCC\x81", all, {"cafe"}, {}},
        {"cafe", all, {}, {}},
        {"browser", all, {"bar", "cafe", "web"}, {}},
        {"example.com/foo", all, {"web"}, {}},
        {"item", all, {"item"}, {}},
        {"foo", atlas, {"both", "foo"}, {"both", "foo"}},
        {"core", atlas, {"core"}, {"core"}},
        {"title", atlas, {"tagged"}, {}},
        {"nothing-like-this", atlas, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        const Group filtered = ActivityIndex::filter(c.group, c.query);
        EXPECT_EQ(filtered.kind, c.group.kind);
        EXPECT_EQ(filtered.name, c.group.name);
        EXPECT_EQ(idSet(filtered.items), c.expected);
        EXPECT_EQ(filtered.mentions, c.mentions);
        // The items that remain keep their order.
        std::vector<std::string> order;
        for (const std::string& id : activityIndexIds(c.group.items)) {
            if (c.expected.contains(id)) order.push_back(id);
        }
        EXPECT_EQ(activityIndexIds(filtered.items), order);
    }
    for (const char* blank : {"", "   ", "\xE3\x80\x80\t\n"}) {
        EXPECT_EQ(ActivityIndex::filter(atlas, blank), atlas);
    }

    const Group* source = findGroup(index.sources(), "Browser");
    ASSERT_NE(source, nullptr);
    const Group filtered = ActivityIndex::filter(*source, "menu");
    EXPECT_EQ(filtered.appID, source->appID);
    EXPECT_EQ(filtered.site, source->site);
    EXPECT_EQ(activityIndexIds(filtered.items), (std::vector<std::string>{"cafe"}));
}

// Makes ICU's default locale Turkish for the life of the value.
class DefaultLocaleScope {
public:
    explicit DefaultLocaleScope(const char* name) : previous_(icu::Locale::getDefault()) {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(icu::Locale(name), status);
    }
    ~DefaultLocaleScope() {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(previous_, status);
    }
    DefaultLocaleScope(const DefaultLocaleScope&) = delete;
    DefaultLocaleScope& operator=(const DefaultLocaleScope&) = delete;

private:
    icu::Locale previous_;
};

TEST(ActivityIndex, LowerCasingIgnoresTheDefaultLocale) {
    DefaultLocaleScope turkish("tr_TR");
    const ActivityIndex index = activityIndexIndexOf({project("p", "ITEMS"), titled("t", "about items"), titled("u", "item list")});
    ASSERT_EQ(index.projects().size(), 1u);
    EXPECT_EQ(index.projects()[0].id(), "project\x1fitems");
    EXPECT_EQ(index.projects()[0].mentions, (std::set<std::string>{"t"}));
    EXPECT_EQ(idSet(ActivityIndex::filter(index.all(), "ITEM").items), (std::set<std::string>{"t", "u"}));
}

TEST(ActivityIndex, RowsMergeItemsOfEqualTitleSourceAndAddress) {
    auto item = [](std::string id, std::string title, std::optional<std::string> address,
                   std::vector<std::pair<double, double>> spans, std::optional<double> seenAt = std::nullopt) {
        Item made;
        made.card.id = std::move(id);
        made.card.title = std::move(title);
        made.card.app = "App";
        for (const auto& [start, end] : spans) made.card.spans.emplace_back(Instant(start), Instant(end));
        if (seenAt) made.card.seenAt = Instant(*seenAt);
        made.address = std::move(address);
        return made;
    };
    const std::vector<Item> items = {
        item("a1", "Notes", "example.com/a", {{100, 160}}),
        item("a2", "Notes", "example.com/a", {{400, 430}, {500, 520}}),
        item("a3", "Notes", "example.com/a", {{200, 210}}, 450),
        item("b", "Notes", "example.com/b", {{300, 310}}),
        item("c", "notes", "example.com/a", {{50, 60}}),
        item("d", "Notes", std::nullopt, {}, 350),
        item("e", "Caf\xC3\xA9", std::nullopt, {{10, 20}}),
        item("f", "Cafe\xCC\x81", std::nullopt, {{30, 40}}),
    };
    const std::vector<ActivityIndex::Row> rows = ActivityIndex::rows(items);
    struct Expected {
        std::string id;
        std::int64_t count;
        double seconds;
        bool operator==(const Expected&) const = default;
    };
    std::vector<Expected> got;
    for (const ActivityIndex::Row& row : rows) got.push_back({row.id(), row.count, row.seconds});
    EXPECT_EQ(got, (std::vector<Expected>{{"a2", 3, 60 + 50 + 10}, {"d", 1, 0}, {"b", 1, 10}, {"c", 1, 10}, {"f", 2, 20}}));
    EXPECT_EQ(rows[0].item, items[1]);
    EXPECT_TRUE(ActivityIndex::rows({}).empty());
}

TEST(ActivityIndex, TheRepresentativeIsTheFirstOfTheMostRecent) {
    Item first;
    first.card.id = "first";
    first.card.title = "Same";
    first.card.spans = {TimeRange(Instant(100), Instant(200))};
    Item second = first;
    second.card.id = "second";
    Item older = first;
    older.card.id = "older";
    older.card.spans = {TimeRange(Instant(0), Instant(50))};
    const std::vector<ActivityIndex::Row> rows = ActivityIndex::rows({older, first, second});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].id(), "first");
    EXPECT_EQ(rows[0].count, 3);
    EXPECT_EQ(rows[0].seconds, 250);
}

TEST(ActivityIndex, GroupDaysCountDistinctDays) {
    const std::vector<Task> tasks = {titled("a", "one"), titled("b", "two")};
    const ActivityIndex index(read(tasks, {span("a", activityIndexMonday - 7200, activityIndexMonday + 7200), span("b", activityIndexMonday + 60, activityIndexMonday + 120),
                                           span("b", activityIndexMonday - 3 * activityIndexDay, activityIndexMonday - 3 * activityIndexDay + 60)}),
                              activityIndexWeek, activityIndexUtc);
    const Group all = index.all();
    EXPECT_EQ(all.days(), 3u);
    EXPECT_EQ(all.latest(), Instant(activityIndexMonday + 7200));
}

}  // namespace
}  // namespace MacHost
