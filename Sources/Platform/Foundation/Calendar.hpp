#pragma once

#include "Platform/Foundation/Instant.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace Platform {

// The Gregorian calendar in one time zone, for day arithmetic: where a day starts, moving by whole
// days, and whether two instants fall on the same day. The zone's rules come from ICU's own zone
// data, so days of 23 and 25 hours and midnights that a zone skips come out as the zone has them.
//
// A Calendar is a plain value (its zone identifier and the zone's immutable rules); any thread may
// use one. Each operation works on its own ICU calendar, as ICU calendars are not thread-safe.
class Calendar {
public:
    // The calendar of the zone named `timeZoneIdentifier` ("Europe/Berlin", "UTC"). Fails with
    // std::invalid_argument for a name that is not a zone ICU knows.
    explicit Calendar(std::string_view timeZoneIdentifier);

    // The calendar of the host's zone at this moment, from the current-zone source (by default
    // hostTimeZoneIdentifier()), asked again at every call so that a change of zone is seen.
    static Calendar current();

    // The host's zone: the zone the TZ variable names (":Europe/Berlin", a path into a zoneinfo
    // folder, or a plain name; "UTC" when it is set but empty); without TZ, the zone /etc/localtime
    // links to; failing that (or for rules written out in TZ), ICU's own detection of the host's
    // zone, else "UTC". Read afresh at every call.
    static std::string hostTimeZoneIdentifier();

    // A stretch of time from `start` to `end`.
    struct Interval {
        Instant start;
        Instant end;
        bool operator==(const Interval&) const = default;
    };

    // The identifier of the calendar system: always "gregorian".
    static constexpr std::string_view identifier = "gregorian";

    // The identifier of the calendar's zone, as it was given.
    const std::string& timeZoneIdentifier() const { return identifier_; }

    // The first instant of the day that contains `instant`: local midnight, or, when the zone skips
    // that midnight, the first instant the day has. A non-finite instant is returned unchanged.
    Instant startOfDay(Instant instant) const;

    // The first instant of the day after the one that contains `instant`: the next local midnight,
    // or the next day's first instant when the zone skips that midnight. Not one calendar day after
    // the start of the day, which a skipped midnight would push into the next day. A non-finite
    // instant is returned unchanged.
    Instant startOfNextDay(Instant instant) const;

    // `instant` moved by `days` calendar days (back when negative), keeping its local time of day
    // where the zone allows; across a change of UTC offset this differs from days x 86400 seconds.
    // A non-finite instant is returned unchanged.
    Instant addingDays(Instant instant, int days) const;

    // Whether both instants fall on the same local day. False when either is not finite.
    bool isSameDay(Instant a, Instant b) const;

    // Whether both instants fall in the same local year. False when either is not finite.
    bool isSameYear(Instant a, Instant b) const;

    // The local hour that contains `instant`: from the start of that hour to the start of the next
    // one. None for an instant that is not finite.
    std::optional<Interval> hourInterval(Instant instant) const;

    // The whole calendar days from `from` to `to`: how many days can be added to `from` without
    // passing `to` (negative when `to` is earlier), so 23:00 to 01:00 of the next day is 0 and the
    // start of one day to the start of the next is 1, also across a change of UTC offset. None when
    // either instant is not finite or the count does not fit.
    std::optional<int> wholeDays(Instant from, Instant to) const;

    // Calendars are equal when their zone identifiers are.
    bool operator==(const Calendar& other) const { return identifier_ == other.identifier_; }

    // Where current() takes its zone identifier from; a null source restores the host's zone.
    // Returns the source that was in place. Meant for tests, which fix the zone.
    using ZoneSource = std::function<std::string()>;
    static ZoneSource setCurrentZoneSource(ZoneSource source);

private:
    struct Zone;

    std::string identifier_;
    std::shared_ptr<const Zone> zone_;
};

// Makes Calendar::current() give the calendar of one zone while it exists (for tests).
class FixedCurrentTimeZone {
public:
    explicit FixedCurrentTimeZone(std::string identifier);
    ~FixedCurrentTimeZone();
    FixedCurrentTimeZone(const FixedCurrentTimeZone&) = delete;
    FixedCurrentTimeZone& operator=(const FixedCurrentTimeZone&) = delete;

private:
    Calendar::ZoneSource previous_;
};

}  // namespace Platform
