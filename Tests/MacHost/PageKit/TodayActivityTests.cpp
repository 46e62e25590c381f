// Cards of a read (window, task table, pieces, sightings, kinds, titles, links, order), the local
// day across changes of UTC offset, and the duration text.
#include "MacHost/PageKit/TodayActivity.hpp"

#include "MacHost/Timeline/TimelineTestSupport.hpp"
#include "Platform/Foundation/Calendar.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace MacHost {
namespace {

using Domain::TimeRange;
using Domain::Activity::IdentitySource;
using Localization::Language;
using Platform::Instant;
using semantic::SemanticKind;
using Testing::sighting;
using Testing::span;
using Testing::task;
using TodayActivity::Card;
using TodaySource = TodayActivity::Source;

const TimeRange range(Instant(1000), Instant(2000));

std::vector<TimeRange> ranges(std::initializer_list<std::pair<double, double>> pairs) {
    std::vector<TimeRange> result;
    for (const auto& [start, end] : pairs) result.emplace_back(Instant(start), Instant(end));
    return result;
}

// What a card says about time: its id, its ranges and its sighting.
struct Timing {
    std::string id;
    std::vector<TimeRange> spans;
    std::optional<Instant> seenAt;
    bool operator==(const Timing&) const = default;
};

std::vector<Timing> timings(const std::vector<Card>& cards) {
    std::vector<Timing> result;
    for (const Card& card : cards) result.push_back({card.id, card.spans, card.seenAt});
    return result;
}

std::ostream& operator<<(std::ostream& out, const Timing& timing) {
    out << timing.id << " [";
    for (const TimeRange& r : timing.spans) out << " " << r.start.secondsSinceReference << "-" << r.end.secondsSinceReference;
    out << " ]";
    if (timing.seenAt) out << " seen " << timing.seenAt->secondsSinceReference;
    return out;
}

TEST(TodayActivity, TimeAndSightingsInsideTheWindow) {
    struct Case {
        const char* name;
        TodaySource source;
        std::vector<Timing> expected;
    };
    const std::vector<Case> cases = {
        {"spans that only touch the window give nothing",
         TodaySource{.spans = {span("a", 900, 1000), span("b", 1500, 1600), span("c", 1400, 1500)},
                .tasks = {task("a"), task("b"), task("c")},
                .at = Instant(1500)},
         {{"c", ranges({{1400, 1500}}), std::nullopt}}},
        {"spans are clipped to the range and to the read's instant",
         TodaySource{.spans = {span("a", 900, 1100), span("b", 1400, 1800)}, .tasks = {task("a"), task("b")}, .at = Instant(1500)},
         {{"b", ranges({{1400, 1500}}), std::nullopt}, {"a", ranges({{1000, 1100}}), std::nullopt}}},
        {"a read after the range ends counts up to the range's end",
         TodaySource{.spans = {span("a", 1900, 2100)}, .tasks = {task("a")}, .at = Instant(3000)},
         {{"a", ranges({{1900, 2000}}), std::nullopt}}},
        {"overlapping and touching pieces of one task merge, in any order",
         TodaySource{.spans = {span("a", 1500, 1600), span("a", 1300, 1400), span("a", 1100, 1200), span("a", 1150, 1300)},
                .tasks = {task("a")},
                .at = Instant(1700)},
         {{"a", ranges({{1100, 1400}, {1500, 1600}}), std::nullopt}}},
        {"a read before the range gives no time and no sightings",
         TodaySource{.spans = {span("a", 950, 1100)},
                .tasks = {task("a"), task("b")},
                .sightings = {sighting("b", 1000)},
                .at = Instant(900)},
         {}},
        {"a read at the range's start keeps a sighting at that instant, without time",
         TodaySource{.spans = {span("a", 950, 1100)},
                .tasks = {task("a"), task("b")},
                .sightings = {sighting("b", 1000)},
                .at = Instant(1000)},
         {{"b", {}, Instant(1000)}}},
        {"the latest counting sighting; later ones, ones at the range's end and before it are ignored",
         TodaySource{.tasks = {task("a"), task("b"), task("c")},
                .sightings = {sighting("a", 1300), sighting("a", 1200), sighting("a", 1600), sighting("b", 999),
                              sighting("b", 1000), sighting("c", 2000)},
                .at = Instant(1500)},
         {{"a", {}, Instant(1300)}, {"b", {}, Instant(1000)}}},
        {"a sighting at the range's end never counts, even read later",
         TodaySource{.tasks = {task("a")}, .sightings = {sighting("a", 2000)}, .at = Instant(3000)}, {}},
        {"time and a sighting on one card",
         TodaySource{.spans = {span("a", 1100, 1200)}, .tasks = {task("a")}, .sightings = {sighting("a", 1400)}, .at = Instant(1500)},
         {{"a", ranges({{1100, 1200}}), Instant(1400)}}},
        {"ids without a task give no card",
         TodaySource{.spans = {span("ghost", 1100, 1200)}, .tasks = {task("a")}, .sightings = {sighting("phantom", 1300)}, .at = Instant(1500)},
         {}},
        {"most recent first: a sighting after the last span counts",
         TodaySource{.spans = {span("a", 1100, 1300), span("b", 1200, 1350)},
                .tasks = {task("a"), task("b")},
                .sightings = {sighting("a", 1400)},
                .at = Instant(1500)},
         {{"a", ranges({{1100, 1300}}), Instant(1400)}, {"b", ranges({{1200, 1350}}), std::nullopt}}},
        {"equal latest in ascending id, whatever the source's order",
         TodaySource{.spans = {span("c", 1100, 1300), span("a", 1200, 1300)},
                .tasks = {task("c"), task("b"), task("a")},
                .sightings = {sighting("b", 1300)},
                .at = Instant(1500)},
         {{"a", ranges({{1200, 1300}}), std::nullopt}, {"b", {}, Instant(1300)}, {"c", ranges({{1100, 1300}}), std::nullopt}}},
        {"an empty source", TodaySource{}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(timings(TodayActivity::cards(c.source, range)), c.expected);
    }
}

TEST(TodayActivity, CardsTakeTitleAppAndLinkFromTheLaterTask) {
    ::LanguageScope chinese(Language::simplifiedChinese);
    auto first = task("a");
    first.title = "Old";
    auto second = task("a");
    second.title = "New";
    second.sourceName = "Channel";
    auto usage = task("u", IdentitySource::app);
    usage.appName = "Safari";
    usage.title = "Own title";
    usage.object = Domain::Activity::Object{.page = std::nullopt, .address = std::nullopt,
                                            .kind = Domain::Activity::ObservedOptionalText{.value = "conversation"}};
    auto browser = task("w", IdentitySource::domain);
    browser.appID = "com.google.Chrome";
    browser.object = Domain::Activity::Object{
        .page = std::nullopt, .address = Domain::Activity::ObservedText{.value = "https://example.com/a"}, .kind = std::nullopt};
    auto overridden = browser;
    overridden.id = "o";
    const TodaySource source{.spans = {span("a", 1100, 1200), span("u", 1200, 1300), span("w", 1300, 1400), span("o", 1400, 1450)},
                        .tasks = {first, usage, browser, overridden, second},
                        .at = Instant(1500),
                        .links = {{"o", *Platform::Url::parse("https://other.example/")}}};

    const std::vector<Card> cards = TodayActivity::cards(source, range);
    ASSERT_EQ(cards.size(), 4u);
    EXPECT_EQ(cards[3], (Card{.id = "a", .kind = std::nullopt, .title = "New", .app = "Channel",
                              .spans = ranges({{1100, 1200}}), .link = std::nullopt, .seenAt = std::nullopt}));
    // An application-level task is titled by its application and has no kind.
    EXPECT_EQ(cards[2].title, "使用 Safari");
    EXPECT_EQ(cards[2].kind, std::nullopt);
    EXPECT_EQ(cards[2].app, "Safari");
    EXPECT_EQ(cards[1].link, Platform::Url::parse("https://example.com/a"));
    EXPECT_EQ(cards[0].link, Platform::Url::parse("https://other.example/"));
    EXPECT_EQ(cards[0].latest(), Instant(1450));

    ::LanguageScope english(Language::english);
    EXPECT_EQ(TodayActivity::cards(source, range)[2].title, "Using Safari");
}

TEST(TodayActivity, KindRule) {
    ::LanguageScope chinese(Language::simplifiedChinese);
    using S = IdentitySource;
    struct Case {
        S source;
        std::optional<SemanticKind> entry;    // the source's `kinds` entry for the task
        std::optional<std::string> recorded;  // the kind its object recorded
        bool recordedAbsent;                  // an observation that the kind was absent
        std::optional<std::string> expected;
    };
    const auto none = std::nullopt;
    const std::vector<Case> cases = {
        // The source's kinds come first.
        {S::semantic, SemanticKind::page, "conversation", false, "网页"},
        {S::semantic, SemanticKind::message, "conversation", false, none},
        {S::semantic, SemanticKind::calendarEvent, none, false, "日程"},
        {S::document, SemanticKind::page, none, false, "文件"},
        {S::app, SemanticKind::page, none, false, none},
        // Then the object's recorded kind, matched exactly.
        {S::semantic, none, "conversation", false, "对话"},
        {S::semantic, none, "document", false, "文档"},
        {S::semantic, none, "task", false, "任务"},
        {S::semantic, none, "calendar_event", false, "日程"},
        {S::semantic, none, "page", false, "网页"},
        {S::semantic, none, "message", false, none},
        {S::semantic, none, "Conversation", false, none},
        {S::semantic, none, "calendarEvent", false, none},
        {S::semantic, none, none, true, none},
        {S::semantic, none, none, false, none},
        // Documents are files whatever they recorded; other sources have no kind.
        {S::document, none, "conversation", false, "文件"},
        {S::document, none, none, false, "文件"},
        {S::window, none, "conversation", false, none},
        {S::domain, none, "page", false, none},
        {S::app, none, "conversation", false, none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(Domain::Activity::text(c.source)) + " " + c.recorded.value_or("-"));
        auto t = task("t", c.source);
        if (c.recorded || c.recordedAbsent)
            t.object = Domain::Activity::Object{.page = std::nullopt, .address = std::nullopt,
                                                .kind = Domain::Activity::ObservedOptionalText{.value = c.recorded}};
        TodaySource source{.tasks = {t}, .sightings = {sighting("t", 1100)}, .at = Instant(1500)};
        if (c.entry) source.kinds["t"] = *c.entry;
        const std::vector<Card> cards = TodayActivity::cards(source, range);
        ASSERT_EQ(cards.size(), 1u);
        EXPECT_EQ(cards[0].kind, c.expected);
    }
    ::LanguageScope english(Language::english);
    auto t = task("t", S::semantic);
    const TodaySource source{.tasks = {t}, .sightings = {sighting("t", 1100)}, .kinds = {{"t", SemanticKind::conversation}}, .at = Instant(1500)};
    EXPECT_EQ(TodayActivity::cards(source, range)[0].kind, "Conversation");
}

TEST(TodayActivity, DurationText) {
    struct Case {
        double seconds;
        const char* chinese;
    };
    const double infinity = std::numeric_limits<double>::infinity();
    const std::vector<Case> cases = {
        {59.9, "不足1分"},
        {std::nan(""), "不足1分"},
        {infinity, "不足1分"},
        {-infinity, "不足1分"},
        {-120, "不足1分"},
        {9223372036854775808.0, "不足1分"},  // 2^63
        {60, "1分"},
        {119.9, "1分"},
        {3599, "59分"},
        {3600, "1小时0分"},
        {3720, "1小时2分"},
        {1234567.0 * 60, "20576小时7分"},
        {9223372036854774784.0, "2562047788015215小时13分"},  // the largest double below 2^63
    };
    {
        ::LanguageScope chinese(Language::simplifiedChinese);
        for (const Case& c : cases) EXPECT_EQ(TodayActivity::duration(c.seconds), c.chinese) << c.seconds;
    }
    ::LanguageScope english(Language::english);
    EXPECT_EQ(TodayActivity::duration(3720), "1h 2m");
    EXPECT_EQ(TodayActivity::duration(60), "1m");
    EXPECT_EQ(TodayActivity::duration(30), "<1m");
}

TEST(TodayActivity, LocalDaysEndAtTheNextLocalMidnight) {
    struct Case {
        const char* zone;
        double instant;  // Unix seconds
        double start;
        double end;
    };
    const std::vector<Case> cases = {
        {"Europe/Berlin", 1774738800 + 12 * 3600, 1774738800, 1774821600},  // 23 hours
        {"Europe/Berlin", 1774738800, 1774738800, 1774821600},
        {"Europe/Berlin", 1774821600 - 0.5, 1774738800, 1774821600},
        {"Europe/Berlin", 1792879200 + 20 * 3600, 1792879200, 1792969200},  // 25 hours
        // The zone skips this midnight: the day starts at 01:00 local.
        {"America/Sao_Paulo", 1541300400 + 3600, 1541300400, 1541300400 + 23 * 3600},
        {"UTC", 1781265600, 1781222400, 1781308800},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + std::to_string(c.instant));
        EXPECT_EQ(TodayActivity::day(Instant::fromUnix(c.instant), Platform::Calendar(c.zone)),
                  TimeRange(Instant::fromUnix(c.start), Instant::fromUnix(c.end)));
    }
}

}  // namespace
}  // namespace MacHost
