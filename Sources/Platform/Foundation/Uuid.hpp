#pragma once

#include "Platform/Foundation/Instant.hpp"

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace Platform {

// A 128-bit universally unique identifier. Its text is the canonical 36-character form (8-4-4-4-12
// hexadecimal digits) in upper case; parsing accepts either case. Ordering is by bytes, which for
// version-7 identifiers is creation order at millisecond resolution.
struct Uuid {
    std::array<std::uint8_t, 16> bytes{};

    // A source of fresh 64-bit random numbers.
    using RandomSource = std::function<std::uint64_t()>;

    // The canonical text, upper case, e.g. "0190A3C1-5E2B-7C3D-8E4F-0123456789AB".
    std::string text() const;
    // Strict: exactly 36 characters, hyphens at 8, 13, 18 and 23, hexadecimal digits in either case
    // elsewhere. Anything else gives none.
    static std::optional<Uuid> parse(std::string_view text);

    // The version nibble (high nibble of byte 6).
    int version() const { return bytes[6] >> 4; }

    // A random (version 4) identifier.
    static Uuid v4();
    static Uuid v4(const RandomSource& random);

    // A time-ordered (version 7) identifier for the instant `at`:
    // - bytes 0..15 start random, each the low byte of one fresh 64-bit random number;
    // - the instant's milliseconds since 1970-01-01 UTC, truncated toward zero, go big-endian into
    //   bytes 0..5 (low 48 bits). Instants before 1970 and NaN give 0; instants whose millisecond
    //   count does not fit 64 bits saturate at the largest count;
    // - byte 6 gets version 7 in its high nibble, byte 8 the variant bits 10.
    static Uuid v7(Instant at);
    static Uuid v7(Instant at, const RandomSource& random);

    // The millisecond count that v7 places in bytes 0..5 (before taking the low 48 bits).
    static std::uint64_t unixMilliseconds(Instant at);

    friend bool operator==(const Uuid&, const Uuid&) = default;
    friend auto operator<=>(const Uuid&, const Uuid&) = default;
};

}  // namespace Platform

template <>
struct std::hash<Platform::Uuid> {
    std::size_t operator()(const Platform::Uuid& uuid) const noexcept;
};
