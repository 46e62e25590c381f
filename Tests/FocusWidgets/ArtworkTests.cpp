#include "FocusWidgets/Artwork.hpp"

#include "Platform/Foundation/IsoTime.hpp"
#include "Platform/Foundation/Json.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

using FocusWidgets::Artwork;
using Platform::Calendar;
using Platform::Instant;

namespace {

Instant artworkIso(const char* text) {
    std::optional<Instant> instant = Platform::IsoTime::parse(text);
    if (!instant) throw std::invalid_argument(text);
    return *instant;
}

// The day the examples happen on, in UTC.
const Instant today = artworkIso("2026-12-13T00:00:00Z");
constexpr double minute = 60;
constexpr double hour = 3600;
constexpr double dayLength = 86400;

// Spans and deep work given in seconds from the start of `today`.
Domain::Activity::Span span(std::string id, double start, double end) {
    return Domain::Activity::Span{.id = std::move(id), .taskID = "task", .range = {today + start, today + end}};
}

Domain::DeepWork work(double start, double end) {
    return Domain::DeepWork({.id = "work", .range = {today + start, today + end}});
}

// `count` spans with their own ids, each `length` seconds, one after the other from `start`.
std::vector<Domain::Activity::Span> switches(int count, double start, double length, const std::string& prefix = "s") {
    std::vector<Domain::Activity::Span> spans;
    for (int i = 0; i < count; ++i)
        spans.push_back(span(prefix + std::to_string(i), start + i * length, start + (i + 1) * length));
    return spans;
}

template <class T>
std::vector<T> joined(std::vector<T> a, const std::vector<T>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Capacity at the rate of n switches in m ordinary minutes before the day.
double capacity(double n, double m) { return 45 * std::clamp((n + 20) * 1.9 / (m + 50), 0.25, 2.0); }

}  // namespace

TEST(Artwork, DebtPeakAndCapacityFromTheDaysSpansAndDeepWork) {
    struct Row {
        const char* name;
        std::vector<Domain::Activity::Span> spans;
        std::vector<Domain::DeepWork> works;
        bool running;
        double debt;
        double peak;
        double capacity;
        std::optional<std::string_view> label;
    };
    // A deep-work length that repays `debt` - `left` at the rate 0.76.
    auto repaying = [](double debt, double left) { return (debt - left) / 0.76 * minute; };
    const Row rows[] = {
        {"nothing at all", {}, {}, false, 0, 0, 34.2, std::nullopt},
        {"nothing, while deep work runs", {}, {}, true, 0, 0, 34.2, std::nullopt},
        {"3000 ordinary minutes before the day, in one span",
         {span("long", -3000 * minute - hour, -hour)}, {}, false, 0, 0, 11.25, std::nullopt},
        {"200 switches in 100 minutes before the day", switches(200, -dayLength, 30), {}, false, 0, 0, 90,
         std::nullopt},
        {"three switches, then 30 minutes of deep work", switches(3, hour, minute), {work(2 * hour, 2.5 * hour)},
         false, 0, 3, 34.2, std::nullopt},
        {"thirty switches, then 30 minutes of deep work repaying 22.8", switches(30, hour, minute),
         {work(2 * hour, 2.5 * hour)}, false, 30 - 22.8, 30, 34.2, "注意力分散"},
        {"fifty switches fill the glass", switches(50, hour, minute), {}, false, 34.2, 34.2, 34.2, "难以深入"},
        {"a switch where deep work ends comes after the repayment",
         {span("x", 1.2 * hour, 2 * hour)}, {work(hour, 1.5 * hour)}, false, 1, 1, 34.2, "注意力分散"},
        {"a span wholly inside deep work is no switch",
         {span("x", 1.2 * hour, 1.4 * hour)}, {work(hour, 1.5 * hour)}, false, 0, 0, 34.2, std::nullopt},
        {"overlapping spans with their own ids switch each",
         {span("a", hour, 2 * hour), span("b", 1.2 * hour, 1.4 * hour)}, {}, false, 2, 2, 34.2, "注意力分散"},
        {"of two spans with one id only the later counts",
         {span("x", hour, hour + minute), span("x", hour - dayLength, hour - dayLength + minute)}, {}, false, 0, 0,
         capacity(1, 1), std::nullopt},
        {"a span over midnight counts yesterday and adds nothing today", {span("x", -10 * minute, 10 * minute)}, {},
         false, 0, 0, capacity(1, 10), std::nullopt},
        {"spans before the window and after now are left out",
         {span("old", -8 * dayLength, -7 * dayLength - minute), span("later", 13 * hour, 14 * hour)}, {}, false, 0,
         0, 34.2, std::nullopt},
        {"a final debt of 0.00005 is 0, the peak stays",
         {span("x", hour, hour + minute)}, {work(2 * hour, 2 * hour + repaying(1, 0.00005))}, false, 0, 1, 34.2,
         std::nullopt},
        {"a final debt of 0.0002 stays",
         {span("x", hour, hour + minute)}, {work(2 * hour, 2 * hour + repaying(1, 0.0002))}, false, 0.0002, 1, 34.2,
         "注意力分散"},
    };
    const Calendar utc("UTC");
    const Instant at = today + 12 * hour;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Artwork artwork = Artwork::fromSpans(row.spans, row.works, at, utc, row.running);
        EXPECT_EQ(artwork.day, today);
        EXPECT_EQ(artwork.updatedAt, at);
        EXPECT_NEAR(artwork.debt, row.debt, 1e-9);
        EXPECT_NEAR(artwork.peak, row.peak, 1e-9);
        EXPECT_NEAR(artwork.capacity, row.capacity, 1e-9);
        EXPECT_EQ(artwork.focusExpiration, row.running ? std::optional(at + 900) : std::nullopt);
        EXPECT_EQ(artwork.label(at, utc), row.label);
        if (row.debt == 0) {
            EXPECT_EQ(artwork.debt, 0.0);
        }
    }
}

TEST(Artwork, IntensityIsTheShareOfTheCapacityAtMostOne) {
    const Artwork empty = Artwork::fromSpans({}, {}, today, Calendar("UTC"), false);
    EXPECT_EQ(empty.intensity(), 0);
    const Artwork full = Artwork::fromSpans(switches(50, hour, minute), {}, today + 12 * hour, Calendar("UTC"), false);
    EXPECT_EQ(full.intensity(), 1);
    Artwork half = full;
    half.debt = full.capacity / 2;
    EXPECT_DOUBLE_EQ(half.intensity(), 0.5);
    // Decoded artworks are not checked: what no computation gives reads as no intensity.
    for (auto [debt, capacity] : {std::pair{1.0, 0.0}, {0.0, 0.0}, {-1.0, 10.0}, {std::nan(""), 10.0}}) {
        Artwork odd{.debt = debt, .capacity = capacity, .focusExpiration = {}};
        EXPECT_EQ(odd.intensity(), debt > 0 ? 1.0 : 0.0) << debt << " / " << capacity;
    }
}

TEST(Artwork, TheWindowReachesSevenCalendarDaysBack) {
    // The week before 1 April (Berlin) holds the switch to summer time: seven days are 167 hours.
    const Calendar berlin("Europe/Berlin");
    const Instant at = artworkIso("2026-04-01T12:00:00+02:00");
    const Instant day = artworkIso("2026-04-01T00:00:00+02:00");
    const Instant windowStart = day - 167 * hour;
    auto spanAt = [](Instant start, Instant end) {
        return Domain::Activity::Span{.id = "x", .taskID = "task", .range = {start, end}};
    };
    struct Row {
        const char* name;
        Domain::Activity::Span span;
        double capacity;
    };
    const Row rows[] = {
        {"just inside the window", spanAt(windowStart + minute, windowStart + 10 * minute), capacity(1, 9)},
        {"wholly before the window (inside 7 x 86400 s)", spanAt(windowStart - 10 * minute, windowStart - minute),
         34.2},
        {"started before the window, counted from its start", spanAt(windowStart - hour, windowStart + 10 * minute),
         capacity(1, 10)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Artwork artwork = Artwork::fromSpans({row.span}, {}, at, berlin, false);
        EXPECT_EQ(artwork.day, day);
        EXPECT_NEAR(artwork.capacity, row.capacity, 1e-9);
    }
}

TEST(Artwork, ActivitiesCountAsTheirSpans) {
    std::vector<Domain::Activity::Interval> intervals;
    std::vector<Domain::Activity::Span> spans = joined(switches(5, -2 * dayLength, minute), switches(7, hour, minute, "t"));
    spans.push_back(span("s0", 3 * hour, 3 * hour + minute));  // a later span of an id already seen
    for (const auto& one : spans)
        intervals.push_back({.id = one.id, .taskID = one.taskID, .range = one.range, .playback = true});
    const std::vector<Domain::DeepWork> works{work(2 * hour, 2.2 * hour)};
    const Calendar utc("UTC");
    const Instant at = today + 12 * hour;
    const Artwork fromActivities = Artwork::fromActivities(intervals, works, at, utc, true);
    EXPECT_EQ(fromActivities, Artwork::fromSpans(spans, works, at, utc, true));
    EXPECT_GT(fromActivities.debt, 0);
}

TEST(Artwork, LabelsByDayExpiryAndIntensity) {
    struct Row {
        const char* name;
        double debt;  // of a capacity of 10
        std::optional<double> expiration;
        double at;
        std::optional<std::string_view> label;
    };
    const Row rows[] = {
        {"no debt", 0, 1000, 999, std::nullopt},
        {"an artwork of yesterday shown today", 5, std::nullopt, dayLength + 10, std::nullopt},
        {"an artwork of yesterday, deep work running", 1, dayLength + 1000, dayLength + 10, std::nullopt},
        {"deep work running, intensity below 0.2", 1.99, 1000, 999, "深度专注"},
        {"deep work running, intensity 0.2", 2, 1000, 999, "重新集中"},
        {"deep work ran out at this instant", 1, 1000, 1000, "注意力分散"},
        {"intensity below 0.55", 5.49, std::nullopt, 999, "注意力分散"},
        {"intensity 0.55", 5.5, std::nullopt, 999, "难以深入"},
        {"deep work ran out, intensity 0.55", 5.5, 1000, 1001, "难以深入"},
        {"debt beyond the capacity", 20, std::nullopt, 999, "难以深入"},
    };
    const Calendar utc("UTC");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Artwork artwork{.day = today, .updatedAt = today + 10, .debt = row.debt, .peak = row.debt, .capacity = 10, .focusExpiration = {}};
        if (row.expiration) artwork.focusExpiration = today + *row.expiration;
        EXPECT_EQ(artwork.label(today + row.at, utc), row.label);
    }
}

TEST(Artwork, SameContentIgnoresTheUpdateAndTheExpiryInstant) {
    const Artwork base{.day = today,
                       .updatedAt = today + 100,
                       .debt = 3.5,
                       .peak = 4.25,
                       .capacity = 34.2,
                       .focusExpiration = today + 1000};
    Artwork later = base;
    later.updatedAt = today + 160;
    later.focusExpiration = today + 1060;
    EXPECT_TRUE(base.hasSameContent(later));
    EXPECT_NE(base, later);

    const std::vector<std::pair<const char*, void (*)(Artwork&)>> changes{
        {"no expiry", [](Artwork& a) { a.focusExpiration.reset(); }},
        {"day", [](Artwork& a) { a.day = a.day + dayLength; }},
        {"debt", [](Artwork& a) { a.debt = 3.25; }},
        {"peak", [](Artwork& a) { a.peak = 5; }},
        {"capacity", [](Artwork& a) { a.capacity = 11.25; }},
    };
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        Artwork changed = base;
        change(changed);
        EXPECT_FALSE(base.hasSameContent(changed));
        EXPECT_FALSE(changed.hasSameContent(base));
    }
}

TEST(Artwork, JsonKeepsTheKeyOrderAndRoundTripsBitExactly) {
    const Artwork artwork{.day = Instant(818812800.125),
                          .updatedAt = Instant(818812800.125 + 0.1 + 0.2),
                          .debt = 1.0 / 3,
                          .peak = 0.1 + 0.2,
                          .capacity = 34.2,
                          .focusExpiration = Instant(818813700.7)};
    const std::string text = Platform::Json::dump(artwork.toJson());
    EXPECT_EQ(text.substr(0, 7), R"({"day":)");
    std::vector<std::size_t> positions;
    for (const char* key : {"\"day\"", "\"updatedAt\"", "\"debt\"", "\"peak\"", "\"capacity\"", "\"focusExpiration\""})
        positions.push_back(text.find(key));
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end())) << text;
    EXPECT_NE(positions.back(), std::string::npos) << text;

    const Artwork back = Artwork::fromJson(Platform::Json::parse(text));
    EXPECT_EQ(back, artwork);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(back.debt), std::bit_cast<std::uint64_t>(artwork.debt));

    Artwork without = artwork;
    without.focusExpiration.reset();
    EXPECT_EQ(Platform::Json::dump(without.toJson()).find("focusExpiration"), std::string::npos);
    EXPECT_EQ(Artwork::fromJson(Platform::Json::parse(Platform::Json::dump(without.toJson()))), without);
}

TEST(Artwork, ReadingNeedsTheFirstFiveKeysInAnyOrder) {
    using Kind = Platform::DecodingError::Kind;
    const Artwork reordered = Artwork::fromJson(Platform::Json::parse(
        R"({"focusExpiration":null,"capacity":34.2,"peak":2,"debt":1,"updatedAt":10,"day":0,"other":true})"));
    EXPECT_EQ(reordered, (Artwork{.day = Instant(0), .updatedAt = Instant(10), .debt = 1, .peak = 2, .capacity = 34.2, .focusExpiration = {}}));

    struct Row {
        const char* json;
        Kind kind;
        const char* path;
    };
    const Row rows[] = {
        {R"({"day":0,"updatedAt":10,"debt":1,"peak":2})", Kind::keyNotFound, "capacity"},
        {R"({"day":null,"updatedAt":10,"debt":1,"peak":2,"capacity":3})", Kind::valueNotFound, "day"},
        {R"({"day":0,"updatedAt":10,"debt":"x","peak":2,"capacity":3})", Kind::typeMismatch, "debt"},
        {R"({"day":0,"updatedAt":10,"debt":1,"peak":2,"capacity":3,"focusExpiration":"soon"})", Kind::typeMismatch,
         "focusExpiration"},
        {R"([0,10,1,2,3])", Kind::typeMismatch, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.json);
        try {
            (void)Artwork::fromJson(Platform::Json::parse(row.json));
            ADD_FAILURE() << "decoded";
        } catch (const Platform::DecodingError& error) {
            EXPECT_EQ(error.kind(), row.kind);
            EXPECT_EQ(error.codingPath(), row.path);
        }
    }
}

TEST(Artwork, NonFiniteNumbersAreNeverWritten) {
    for (double value : {std::nan(""), HUGE_VAL}) {
        Artwork artwork{.day = today, .updatedAt = today, .debt = value, .capacity = 34.2, .focusExpiration = {}};
        EXPECT_THROW((void)artwork.toJson(), Platform::EncodingError);
        artwork.debt = 0;
        artwork.focusExpiration = Instant(value);
        EXPECT_THROW((void)artwork.toJson(), Platform::EncodingError);
    }
}
