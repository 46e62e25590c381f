#pragma once

#include <compare>
#include <cstddef>
#include <functional>

namespace Platform {

// A point in time: seconds since 2001-01-01 00:00:00 UTC, with fraction. This double is exactly the
// number that JSON carries, so a round trip through JSON keeps every bit.
struct Instant {
    double secondsSinceReference = 0;

    // Seconds between 1970-01-01 and 2001-01-01, both UTC.
    static constexpr double unixOffset = 978307200.0;

    constexpr Instant() = default;
    constexpr explicit Instant(double seconds) : secondsSinceReference(seconds) {}

    static constexpr Instant fromUnix(double unixSeconds) { return Instant(unixSeconds - unixOffset); }
    constexpr double unixSeconds() const { return secondsSinceReference + unixOffset; }

    // The wall clock, now.
    static Instant now();

    // The far ends of time: 0001-01-01 in the Julian calendar (0000-12-30 proleptic Gregorian) and
    // 4001-01-01, both UTC.
    static constexpr Instant distantPast() { return Instant(-63114076800.0); }
    static constexpr Instant distantFuture() { return Instant(63113904000.0); }

    constexpr Instant operator+(double seconds) const { return Instant(secondsSinceReference + seconds); }
    constexpr Instant operator-(double seconds) const { return Instant(secondsSinceReference - seconds); }
    constexpr Instant& operator+=(double seconds) { secondsSinceReference += seconds; return *this; }
    constexpr Instant& operator-=(double seconds) { secondsSinceReference -= seconds; return *this; }
    // Seconds from `other` to this instant.
    constexpr double operator-(Instant other) const { return secondsSinceReference - other.secondsSinceReference; }

    constexpr bool operator==(const Instant&) const = default;
    constexpr auto operator<=>(const Instant&) const = default;
};

}  // namespace Platform

template <>
struct std::hash<::Platform::Instant> {
    std::size_t operator()(::Platform::Instant instant) const noexcept {
        // +0.0 and -0.0 compare equal, so they must hash alike.
        double value = instant.secondsSinceReference == 0 ? 0.0 : instant.secondsSinceReference;
        return std::hash<double>{}(value);
    }
};
