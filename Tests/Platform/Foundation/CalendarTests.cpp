#include "Platform/Foundation/Calendar.hpp"

#include "Platform/Foundation/IsoTime.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace Platform;

namespace {

Instant at(const char* text) {
    std::optional<Instant> instant = IsoTime::parse(text);
    if (!instant) throw std::invalid_argument(text);
    return *instant;
}

// Sets TZ for the life of the value and puts back what was there.
class ScopedTZ {
public:
    explicit ScopedTZ(const char* value) {
        if (const char* old = std::getenv("TZ")) previous_ = old;
        ::setenv("TZ", value, 1);
    }
    ~ScopedTZ() {
        if (previous_) ::setenv("TZ", previous_->c_str(), 1);
        else ::unsetenv("TZ");
    }
    ScopedTZ(const ScopedTZ&) = delete;
    ScopedTZ& operator=(const ScopedTZ&) = delete;

private:
    std::optional<std::string> previous_;
};

}  // namespace

TEST(Calendar, DaysStartAtLocalMidnightAndLastAsTheZoneHasThem) {
    struct Row {
        const char* zone;
        const char* noon;   // an instant inside the day
        const char* start;  // the day's first instant
        double hours;       // the day's length
        double dayLater;    // hours from the start to one calendar day after it
    };
    const Row rows[] = {
        {"UTC", "2026-12-13T12:00:00Z", "2026-12-13T00:00:00Z", 24, 24},
        {"Europe/Berlin", "2026-04-01T12:00:00+02:00", "2026-03-31T22:00:00Z", 24, 24},
        {"Europe/Berlin", "2026-03-29T12:00:00+02:00", "2026-03-28T23:00:00Z", 23, 23},
        {"Europe/Berlin", "2026-10-25T12:00:00+01:00", "2026-10-24T22:00:00Z", 25, 25},
        // The zone skips this midnight: the day starts at 01:00 local (-02:00), and one day after
        // that start is 01:00 of the next day.
        {"America/Sao_Paulo", "2018-11-04T12:00:00-02:00", "2018-11-04T01:00:00-02:00", 23, 24},
        {"Asia/Kolkata", "2026-01-15T12:00:00+05:30", "2026-01-14T18:30:00Z", 24, 24},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.zone) + " " + row.noon);
        const Calendar calendar(row.zone);
        const Instant start = at(row.start);
        const Instant next = start + row.hours * 3600;
        EXPECT_EQ(calendar.startOfDay(at(row.noon)), start);
        EXPECT_EQ(calendar.startOfDay(start), start);
        EXPECT_EQ(calendar.startOfDay(next - 0.001), start);
        EXPECT_EQ(calendar.startOfDay(next), next);
        EXPECT_LT(calendar.startOfDay(start - 0.001), start);
        EXPECT_EQ(calendar.startOfNextDay(at(row.noon)), next);
        EXPECT_EQ(calendar.startOfNextDay(start), next);
        EXPECT_EQ(calendar.startOfNextDay(next - 0.001), next);
        EXPECT_EQ(calendar.startOfNextDay(start - 0.001), start);
        EXPECT_EQ(calendar.addingDays(start, 1), start + row.dayLater * 3600);
        EXPECT_EQ(calendar.addingDays(next, -1), start);
        EXPECT_TRUE(calendar.isSameDay(start, next - 0.001));
        EXPECT_FALSE(calendar.isSameDay(start, next));
        EXPECT_FALSE(calendar.isSameDay(start - 0.001, start));
        EXPECT_EQ(calendar.timeZoneIdentifier(), row.zone);
    }
}

TEST(Calendar, AddingDaysCountsCalendarDaysNotMultiplesOf86400Seconds) {
    const Calendar berlin("Europe/Berlin");
    const Instant april = at("2026-03-31T22:00:00Z");
    // Seven days back from 1 April crosses the switch to summer time: 167 hours.
    EXPECT_EQ(april - berlin.addingDays(april, -7), 167 * 3600.0);
    // The local time of day stays, fractions of a second included.
    const Instant before = at("2026-03-28T12:34:56.789+01:00") + 0.000125;
    EXPECT_EQ(berlin.addingDays(before, 1), at("2026-03-29T12:34:56.789+02:00") + 0.000125);
    EXPECT_EQ(berlin.addingDays(before, 0), before);
    EXPECT_EQ(Calendar("UTC").addingDays(before, -7), before - 7 * 86400.0);
}

TEST(Calendar, UnknownZonesAndNonFiniteInstants) {
    for (const char* zone : {"", "Europe/Atlantis", "not a zone"}) {
        SCOPED_TRACE(zone);
        EXPECT_THROW(Calendar{zone}, std::invalid_argument);
    }
    const Calendar calendar("Europe/Berlin");
    const double nan = std::nan("");
    EXPECT_TRUE(std::isnan(calendar.startOfDay(Instant(nan)).secondsSinceReference));
    EXPECT_TRUE(std::isnan(calendar.addingDays(Instant(nan), 1).secondsSinceReference));
    EXPECT_TRUE(std::isnan(calendar.startOfNextDay(Instant(nan)).secondsSinceReference));
    EXPECT_FALSE(calendar.isSameDay(Instant(nan), Instant(nan)));
    EXPECT_FALSE(calendar.isSameDay(Instant(INFINITY), Instant(0)));
}

TEST(Calendar, EqualWhenTheirZonesAre) {
    EXPECT_EQ(Calendar("Europe/Berlin"), Calendar("Europe/Berlin"));
    // Same day boundaries, different zones.
    EXPECT_NE(Calendar("Europe/Berlin"), Calendar("Europe/Paris"));
}

TEST(Calendar, TheHostZoneIsReadAtEveryCall) {
    struct Row {
        const char* tz;
        const char* zone;
    };
    const Row rows[] = {
        {"Europe/Berlin", "Europe/Berlin"},
        {":America/Sao_Paulo", "America/Sao_Paulo"},
        {"/usr/share/zoneinfo/Asia/Tokyo", "Asia/Tokyo"},
        {":/usr/share/zoneinfo/posix/Europe/Paris", "Europe/Paris"},
        {"", "UTC"},
        {"UTC", "UTC"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.tz);
        ScopedTZ tz(row.tz);
        EXPECT_EQ(Calendar::hostTimeZoneIdentifier(), row.zone);
        EXPECT_EQ(Calendar::current().timeZoneIdentifier(), row.zone);
    }
    // Rules written out are matched to some zone ICU knows; whichever it is, it is usable.
    ScopedTZ rules("CET-1CEST,M3.5.0,M10.5.0/3");
    EXPECT_NO_THROW(Calendar::current());
}

TEST(Calendar, TestsFixTheCurrentZone) {
    ScopedTZ tz("Europe/Berlin");
    {
        FixedCurrentTimeZone fixed("Asia/Tokyo");
        EXPECT_EQ(Calendar::current(), Calendar("Asia/Tokyo"));
        {
            FixedCurrentTimeZone inner("America/Sao_Paulo");
            EXPECT_EQ(Calendar::current(), Calendar("America/Sao_Paulo"));
        }
        EXPECT_EQ(Calendar::current(), Calendar("Asia/Tokyo"));
    }
    EXPECT_EQ(Calendar::current(), Calendar("Europe/Berlin"));
}

TEST(Calendar, OneCalendarServesManyThreads) {
    const Calendar berlin("Europe/Berlin");
    const Instant first = at("2026-03-20T10:00:00Z");
    std::vector<Instant> expected;
    for (int day = 0; day < 20; ++day) expected.push_back(berlin.startOfDay(first + day * 86400.0));

    std::vector<std::vector<Instant>> seen(4);
    std::vector<std::thread> threads;
    for (auto& results : seen) {
        threads.emplace_back([&berlin, &results, first] {
            for (int day = 0; day < 20; ++day) {
                const Instant instant = first + day * 86400.0;
                results.push_back(berlin.startOfDay(instant));
                if (!berlin.isSameDay(instant, results.back())) results.back() = Instant(-1);
            }
        });
    }
    for (auto& thread : threads) thread.join();
    for (const auto& results : seen) EXPECT_EQ(results, expected);
}

TEST(Calendar, HourIntervalsFollowTheZonesHours) {
    struct Row {
        const char* zone;
        const char* instant;
        const char* start;
        const char* end;
    };
    const Row rows[] = {
        {"UTC", "2026-12-13T12:34:56Z", "2026-12-13T12:00:00Z", "2026-12-13T13:00:00Z"},
        {"UTC", "2026-12-13T12:00:00Z", "2026-12-13T12:00:00Z", "2026-12-13T13:00:00Z"},
        // A zone half an hour off UTC has its hours half past UTC's.
        {"Asia/Kolkata", "2026-01-01T00:10:00Z", "2025-12-31T23:30:00Z", "2026-01-01T00:30:00Z"},
        // Both 02:xx hours of the night summer time ends, and the hour after the skipped one.
        {"Europe/Berlin", "2026-10-25T02:30:00+02:00", "2026-10-25T02:00:00+02:00", "2026-10-25T02:00:00+01:00"},
        {"Europe/Berlin", "2026-10-25T02:30:00+01:00", "2026-10-25T02:00:00+01:00", "2026-10-25T03:00:00+01:00"},
        {"Europe/Berlin", "2026-03-29T03:10:00+02:00", "2026-03-29T03:00:00+02:00", "2026-03-29T04:00:00+02:00"},
        {"Europe/Berlin", "2026-03-29T01:59:00+01:00", "2026-03-29T01:00:00+01:00", "2026-03-29T03:00:00+02:00"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.zone) + " " + row.instant);
        EXPECT_EQ(Calendar(row.zone).hourInterval(at(row.instant)), (Calendar::Interval{at(row.start), at(row.end)}));
    }
    EXPECT_EQ(Calendar("UTC").hourInterval(Instant(NAN)), std::nullopt);
    EXPECT_EQ(Calendar::identifier, "gregorian");
}

TEST(Calendar, WholeDaysAndSameYearCountLocalDays) {
    const Calendar berlin("Europe/Berlin");
    struct Row {
        const char* from;
        const char* to;
        std::optional<int> days;
    };
    const Row rows[] = {
        {"2026-03-29T00:00:00+01:00", "2026-03-30T00:00:00+02:00", 1},  // 23 hours
        {"2026-10-25T00:00:00+02:00", "2026-10-26T00:00:00+01:00", 1},  // 25 hours
        {"2026-10-26T00:00:00+01:00", "2026-10-25T00:00:00+02:00", -1},
        {"2026-03-27T00:00:00+01:00", "2026-04-03T00:00:00+02:00", 7},
        {"2026-05-01T23:00:00+02:00", "2026-05-02T01:00:00+02:00", 0},
        {"2026-05-01T12:00:00+02:00", "2026-05-03T11:59:59+02:00", 1},
        {"2026-05-01T12:00:00+02:00", "2026-05-01T12:00:00+02:00", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.from) + " to " + row.to);
        EXPECT_EQ(berlin.wholeDays(at(row.from), at(row.to)), row.days);
    }
    EXPECT_EQ(berlin.wholeDays(Instant(NAN), at("2026-05-01T12:00:00Z")), std::nullopt);
    EXPECT_EQ(berlin.wholeDays(at("2026-05-01T12:00:00Z"), Instant(INFINITY)), std::nullopt);

    // New Year's Eve 23:30 UTC is already next year in Berlin.
    EXPECT_TRUE(berlin.isSameYear(at("2026-12-31T23:30:00Z"), at("2027-06-01T12:00:00Z")));
    EXPECT_FALSE(berlin.isSameYear(at("2026-12-31T23:30:00Z"), at("2026-12-31T12:00:00Z")));
    EXPECT_TRUE(Calendar("UTC").isSameYear(at("2026-12-31T23:30:00Z"), at("2026-01-01T00:00:00Z")));
    EXPECT_FALSE(berlin.isSameYear(Instant(NAN), Instant(NAN)));
}
