#pragma once

#include <cstdint>

namespace Platform {

// A date of the proleptic Gregorian calendar, and its count of days from 1970-01-01: the one
// conversion between the two, through std::chrono's calendar. Any year that fits the day count is
// handled, far beyond std::chrono::year's own range (the calendar repeats every 400 years).
struct CivilDate {
    std::int64_t year = 1970;
    unsigned month = 1;  // 1 to 12
    unsigned day = 1;    // 1 to the length of the month

    // The date `days` days after 1970-01-01 (before it when negative).
    static CivilDate fromDays(std::int64_t days);

    // Days from 1970-01-01 to this date, negative before it. The date must be valid.
    std::int64_t days() const;

    // Whether the month is 1 to 12 and has this day (February 29 only in leap years).
    bool isValid() const;

    friend bool operator==(const CivilDate&, const CivilDate&) = default;
};

}  // namespace Platform
