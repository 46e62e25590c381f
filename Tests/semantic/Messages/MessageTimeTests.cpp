#include "semantic/Messages/MessageTime.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

namespace semantic {

void PrintTo(const NormalizedMessageTime& time, std::ostream* out) {
    *out << "{" << time.occurredAt.value_or("-") << ", " << time.timestampPrecision.value_or("-") << ", "
         << time.timeZone.value_or("-") << ", " << rawValue(time.status) << "}";
}

namespace {

// Wednesday 5 March 2025, 11:00:00 local time at UTC+01:00 (10:00:00 UTC).
constexpr std::int64_t captureMS = 1741168800000;

struct TimeCase {
    const char* label;
    std::optional<std::int16_t> offset;
    std::optional<std::string> hint;
    std::optional<std::string> occurredAt;
    std::optional<std::string> precision;
    std::optional<std::string> zone;
    TimeParseStatus status;
};

constexpr auto parsed = TimeParseStatus::parsed;
constexpr auto missing = TimeParseStatus::missingContext;
constexpr auto unrecognized = TimeParseStatus::unrecognized;
const std::optional<std::int16_t> plusOne = 60;
const std::optional<std::int16_t> noOffset = std::nullopt;
const std::nullopt_t none = std::nullopt;

const TimeCase timeCases[] = {
    // Relative labels, in UTC with or without an offset.
    {"5 min ago", plusOne, none, "2025-03-05T09:55:00Z", "minute", "UTC", parsed},
    {"5m", plusOne, none, "2025-03-05T09:55:00Z", "minute", "UTC", parsed},
    {"il y a 5 min", plusOne, none, "2025-03-05T09:55:00Z", "minute", "UTC", parsed},
    {"hace 5 minutos", plusOne, none, "2025-03-05T09:55:00Z", "minute", "UTC", parsed},
    {"vor 5 min.", plusOne, none, "2025-03-05T09:55:00Z", "minute", "UTC", parsed},
    {"5 min ago", noOffset, none, "2025-03-05T09:55:00Z", "minute", "UTC", parsed},
    {"vor 5 min.", noOffset, none, "2025-03-05T09:55:00Z", "minute", "UTC", parsed},
    {"2 hrs ago", plusOne, none, "2025-03-05T08:00:00Z", "hour", "UTC", parsed},
    {"30 sek", plusOne, none, "2025-03-05T09:59:30Z", "second", "UTC", parsed},
    {"30 sek", noOffset, none, "2025-03-05T09:59:30Z", "second", "UTC", parsed},
    // Bare clock times, today or yesterday.
    {"10:30", plusOne, none, "2025-03-05T10:30:00+01:00", "minute", "UTC+01:00", parsed},
    {"10:30:15", plusOne, none, "2025-03-05T10:30:15+01:00", "second", "UTC+01:00", parsed},
    {"at 10:30", plusOne, none, "2025-03-05T10:30:00+01:00", "minute", "UTC+01:00", parsed},
    {"à 10:30", plusOne, none, "2025-03-05T10:30:00+01:00", "minute", "UTC+01:00", parsed},
    {"a las 10:30", plusOne, none, "2025-03-05T10:30:00+01:00", "minute", "UTC+01:00", parsed},
    {"um 10:30", plusOne, none, "2025-03-05T10:30:00+01:00", "minute", "UTC+01:00", parsed},
    {"11:05", plusOne, none, "2025-03-05T11:05:00+01:00", "minute", "UTC+01:00", parsed},
    {"11:06", plusOne, none, "2025-03-04T11:06:00+01:00", "minute", "UTC+01:00", parsed},
    // Twelve-hour markers.
    {"12:00 am", plusOne, none, "2025-03-05T00:00:00+01:00", "minute", "UTC+01:00", parsed},
    {"12:30 p.m.", plusOne, none, "2025-03-04T12:30:00+01:00", "minute", "UTC+01:00", parsed},
    {"1:15 PM", plusOne, none, "2025-03-04T13:15:00+01:00", "minute", "UTC+01:00", parsed},
    {"1:15\u00a0PM", plusOne, none, "2025-03-04T13:15:00+01:00", "minute", "UTC+01:00", parsed},
    {"1:15\u202fPM", plusOne, none, "2025-03-04T13:15:00+01:00", "minute", "UTC+01:00", parsed},
    {"13:00 pm", plusOne, none, none, none, none, unrecognized},
    {"0:15 am", plusOne, none, none, none, none, unrecognized},
    {"25:00", plusOne, none, none, none, none, unrecognized},
    // Words for today and yesterday.
    {"yesterday 9:12", plusOne, none, "2025-03-04T09:12:00+01:00", "minute", "UTC+01:00", parsed},
    {"hier à 9:12", plusOne, none, "2025-03-04T09:12:00+01:00", "minute", "UTC+01:00", parsed},
    {"today", plusOne, none, "2025-03-05", "day", none, parsed},
    {"aujourd\u2019hui", plusOne, none, "2025-03-05", "day", none, parsed},
    // Weekdays.
    {"wed", plusOne, none, "2025-03-05", "day", none, parsed},
    {"Wed 12:00", plusOne, none, "2025-02-26T12:00:00+01:00", "minute", "UTC+01:00", parsed},
    {"Wed 10:00", plusOne, none, "2025-03-05T10:00:00+01:00", "minute", "UTC+01:00", parsed},
    {"mon", plusOne, none, "2025-03-03", "day", none, parsed},
    {"sábado", plusOne, none, "2025-03-01", "day", none, parsed},
    {"mar 10:30", plusOne, none, "2025-03-04T10:30:00+01:00", "minute", "UTC+01:00", parsed},
    // Explicit dates.
    {"2025-03-01", plusOne, none, "2025-03-01", "day", none, parsed},
    {"03/04/2025", plusOne, none, "2025-04-03", "day", none, parsed},
    {"03/04/2025", plusOne, "en_US", "2025-03-04", "day", none, parsed},
    {"03/04/2025", plusOne, "en-US-u-ca-gregory", "2025-03-04", "day", none, parsed},
    {"03/04/25", plusOne, none, none, none, none, unrecognized},
    {"2025-02-30", plusOne, none, none, none, none, unrecognized},
    {"2025-02-30 10:00", plusOne, none, none, none, none, unrecognized},
    {"5 mars 2025 à 14:00", plusOne, none, "2025-03-05T14:00:00+01:00", "minute", "UTC+01:00", parsed},
    {"March 5, 2025 at 2:00 PM", plusOne, none, "2025-03-05T14:00:00+01:00", "minute", "UTC+01:00", parsed},
    {"10:30 5 March 2025", plusOne, none, "2025-03-10T10:30:00+01:00", "minute", "UTC+01:00", parsed},
    // Without a usable offset.
    {"10:30", noOffset, none, none, none, none, missing},
    {"today", noOffset, none, none, none, none, missing},
    {"wed", noOffset, none, none, none, none, unrecognized},
    {"hello", noOffset, none, none, none, none, unrecognized},
    {"wed 10:00", noOffset, none, none, none, none, missing},
    {"2025-03-01", noOffset, none, "2025-03-01", "day", none, parsed},
    {"2025-03-01 10:00", noOffset, none, none, none, none, missing},
    {"10:30", 1440, none, none, none, none, missing},
    {"10:30", -1440, none, none, none, none, missing},
    {"10:30", -330, none, "2025-03-04T10:30:00-05:30", "minute", "UTC-05:30", parsed},  // 04:30 local
    {"10:30", 0, none, "2025-03-04T10:30:00+00:00", "minute", "UTC+00:00", parsed},  // 10:00 local
    {"hello", plusOne, none, none, none, none, unrecognized},
};

TEST(MessageTime, ResolvesLabelsAgainstTheCapture) {
    for (const auto& c : timeCases) {
        SCOPED_TRACE(std::string(c.label) + " offset " + (c.offset ? std::to_string(*c.offset) : "absent") +
                     " hint " + c.hint.value_or("absent"));
        const auto result = normalizeMessageTime(c.label, MessageTimeContext{captureMS, c.offset, c.hint});
        EXPECT_EQ(result, (NormalizedMessageTime{c.occurredAt, c.precision, c.zone, c.status}));
    }
}

TEST(MessageTime, RelativeTimesTruncateToWholeSecondsBeforeTheEpochToo) {
    // Fractional capture seconds are kept and the result is cut down to the whole second.
    EXPECT_EQ(normalizeMessageTime("2 s", {1741168800999, 60, std::nullopt}).occurredAt, "2025-03-05T09:59:58Z");
    EXPECT_EQ(normalizeMessageTime("1 s", {-500, std::nullopt, std::nullopt}).occurredAt, "1969-12-31T23:59:58Z");
    // Extreme instants give some text, never undefined arithmetic.
    EXPECT_EQ(normalizeMessageTime("9999 hours", {INT64_MIN, 60, std::nullopt}).status, TimeParseStatus::parsed);
    EXPECT_EQ(normalizeMessageTime("yesterday", {INT64_MIN, -1439, std::nullopt}).status, TimeParseStatus::parsed);
}

TEST(MessageTime, StatusRawTexts) {
    for (auto status : {TimeParseStatus::parsed, TimeParseStatus::missingContext, TimeParseStatus::unrecognized})
        EXPECT_EQ(timeParseStatusFromRaw(rawValue(status)), status);
    EXPECT_EQ(rawValue(TimeParseStatus::missingContext), "missing_context");
    EXPECT_EQ(timeParseStatusFromRaw("Parsed"), std::nullopt);
    EXPECT_EQ(timeParseStatusFromRaw("not_found"), std::nullopt);
}

TEST(MessageTime, RecognisesWholeLabels) {
    for (const char* label : {"10:30 PM", "Yesterday", "Tue.", "5 March 2025", "Version 2, 2025", "5 min\nago",
                              "  hier à 9:12 ", "2025-03-01, 10:00", "vor 5 min.", "mar 10:30"}) {
        SCOPED_TRACE(label);
        EXPECT_TRUE(isMessageTimeLabel(label));
    }
    // A word of any length may stand before the day number, within 96 bytes.
    EXPECT_TRUE(isMessageTimeLabel(std::string(88, 'a') + " 5, 2025"));
    const std::string longLabel = std::string(89, 'a') + " 5, 2025";
    for (const std::string& label : {std::string("Sent at 10:30"), std::string(), std::string(" \n\t "),
                                    std::string("hello"), std::string("10:30 tomorrow"), longLabel,
                                    std::string(97, '1')}) {
        SCOPED_TRACE(label);
        EXPECT_FALSE(isMessageTimeLabel(label));
    }
    // The byte limit applies after white space is collapsed.
    EXPECT_TRUE(isMessageTimeLabel("5" + std::string(200, ' ') + "min ago"));
}

}  // namespace
}  // namespace semantic
