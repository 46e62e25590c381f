#pragma once

// Message time labels as chat and mail applications show them ("5 min ago", "10:30 PM",
// "yesterday 9:12", "Tue 14:00", "05/03/2024", "5 March 2024 at 10:30"), recognised and resolved
// against the moment of capture. English, French, Spanish and German words are known; numbers,
// clock times and numeric dates are read in any language.
//
// Both operations are pure, never fail and may be called from any thread.

#include "Platform/Foundation/JsonFwd.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace semantic {

// What a label is resolved against.
struct MessageTimeContext {
    std::int64_t capturedAtUnixMS = 0;             // milliseconds since 1970-01-01T00:00:00Z
    std::optional<std::int16_t> utcOffsetMinutes;  // local time = UTC + offset; usable within ±1439
    std::optional<std::string> localeHint;         // e.g. "en_US"; orders day and month of numeric dates

    bool operator==(const MessageTimeContext&) const = default;
};

enum class TimeParseStatus : std::uint8_t {
    parsed,          // occurredAt and timestampPrecision are set
    missingContext,  // a clock time or today/yesterday word, but no usable offset to resolve it
    unrecognized,
};

// "parsed", "missing_context", "unrecognized".
std::string_view rawValue(TimeParseStatus status);
// Exact match of the raw text; nothing for any other text.
std::optional<TimeParseStatus> timeParseStatusFromRaw(std::string_view text);

struct NormalizedMessageTime {
    // "yyyy-MM-dd" for day precision; otherwise "yyyy-MM-ddTHH:mm:ss" followed by "Z" (relative
    // labels) or by the capture's offset ("+05:30").
    std::optional<std::string> occurredAt;
    std::optional<std::string> timestampPrecision;  // "second", "minute", "hour" or "day"
    std::optional<std::string> timeZone;            // "UTC" or "UTC+05:30"; absent for day precision
    TimeParseStatus status = TimeParseStatus::unrecognized;

    bool operator==(const NormalizedMessageTime&) const = default;
};

// Whether `text`, as a whole, is a message time label in one of the recognised forms. Texts above 96
// UTF-8 bytes (after collapsing white space) are never labels.
bool isMessageTimeLabel(std::string_view text);

// Resolves one label against the capture context.
NormalizedMessageTime normalizeMessageTime(std::string_view label, const MessageTimeContext& context);

}  // namespace semantic

namespace Platform::Json {

template <>
struct EnumText<semantic::TimeParseStatus> {
    using E = semantic::TimeParseStatus;
    static constexpr std::array cases{
        std::pair{E::parsed, std::string_view("parsed")},
        std::pair{E::missingContext, std::string_view("missing_context")},
        std::pair{E::unrecognized, std::string_view("unrecognized")},
    };
};

}  // namespace Platform::Json
