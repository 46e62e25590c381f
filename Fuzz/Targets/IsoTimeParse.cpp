// ISO 8601 date-times on any bytes: IsoTime::parse accepts exactly the texts of its grammar, with
// the instant the standard library's calendar gives them; the instant is written by IsoTime::format
// as text that reads back to it, the very input when that is already in the written form. Eight
// bytes are also taken as an instant to format and read back.
#include "FuzzSupport.hpp"

#include "Platform/Foundation/IsoTime.hpp"
#include "Platform/Foundation/Text.hpp"

#include <chrono>
#include <cmath>
#include <cstring>

namespace {

// "YYYY-MM-DDTHH:MM:SS.mmmZ", the form `format` writes.
bool isWrittenForm(std::string_view text) {
    constexpr std::string_view shape = "dddd-dd-ddTdd:dd:dd.dddZ";
    if (text.size() != shape.size()) return false;
    for (std::size_t i = 0; i < shape.size(); ++i) {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        if (shape[i] == 'd' ? !digit : text[i] != shape[i]) return false;
    }
    return true;
}

// The instant of a text of the grammar, read field by field and placed by std::chrono's calendar.
std::optional<double> expectedInstant(std::string_view text) {
    std::size_t at = 0;
    auto number = [&](std::size_t digits) -> std::optional<int> {
        if (text.size() - at < digits) return std::nullopt;
        int value = 0;
        for (std::size_t i = 0; i < digits; ++i) {
            const char c = text[at + i];
            if (c < '0' || c > '9') return std::nullopt;
            value = value * 10 + (c - '0');
        }
        at += digits;
        return value;
    };
    auto literal = [&](char c) {
        if (at >= text.size() || text[at] != c) return false;
        ++at;
        return true;
    };
    const auto year = number(4);
    if (!year || !literal('-')) return std::nullopt;
    const auto month = number(2);
    if (!month || !literal('-')) return std::nullopt;
    const auto day = number(2);
    if (!day || !literal('T')) return std::nullopt;
    const auto hour = number(2);
    if (!hour || !literal(':')) return std::nullopt;
    const auto minute = number(2);
    if (!minute || !literal(':')) return std::nullopt;
    const auto second = number(2);
    if (!second) return std::nullopt;
    long long milliseconds = 0;
    if (literal('.')) {
        std::size_t digits = 0;
        while (auto digit = number(1)) {
            if (digits++ < 3) milliseconds = milliseconds * 10 + *digit;
        }
        if (digits == 0) return std::nullopt;
        for (; digits < 3; ++digits) milliseconds *= 10;
    }
    long long offset = 0;
    if (!literal('Z')) {
        const bool negative = literal('-');
        if (!negative && !literal('+')) return std::nullopt;
        const auto offsetHours = number(2);
        if (!offsetHours || !literal(':')) return std::nullopt;
        const auto offsetMinutes = number(2);
        if (!offsetMinutes || *offsetHours > 23 || *offsetMinutes > 59) return std::nullopt;
        offset = (*offsetHours * 60LL + *offsetMinutes) * 60 * (negative ? -1 : 1);
    }
    if (at != text.size()) return std::nullopt;

    using namespace std::chrono;
    const year_month_day date{std::chrono::year(*year), std::chrono::month(static_cast<unsigned>(*month)),
                              std::chrono::day(static_cast<unsigned>(*day))};
    if (!date.ok() || *hour > 23 || *minute > 59 || *second > 59) return std::nullopt;
    const sys_seconds reference = sys_days(2001y / January / 1);
    const sys_seconds moment = sys_days(date) + hours(*hour) + minutes(*minute) + seconds(*second) - seconds(offset);
    return static_cast<double>((moment - reference).count() * 1000 + milliseconds) / 1000.0;
}

void checkParsed(std::string_view input) {
    const std::optional<Platform::Instant> instant = Platform::IsoTime::parse(input);
    const std::optional<double> expected = expectedInstant(input);
    Fuzz::check(instant.has_value() == expected.has_value(), "a text is accepted exactly when it follows the grammar");
    if (!instant) return;
    Fuzz::check(instant->secondsSinceReference == *expected, "a text reads as the instant the calendar gives it");
    Fuzz::check(Platform::Text::isAscii(input), "an ISO 8601 text is ASCII");
    Fuzz::check(std::isfinite(instant->secondsSinceReference), "a parsed instant is finite");
    std::string written;
    try {
        written = Platform::IsoTime::format(*instant);
    } catch (const Platform::EncodingError&) {
        // Only an offset can carry a four-digit year past 0000 or 9999.
        Fuzz::check(input.back() != 'Z', "an instant read from a UTC text can be written");
        return;
    }
    Fuzz::check(Platform::IsoTime::parse(written) == instant, "a written instant reads back");
    if (isWrittenForm(input)) Fuzz::check(written == input, "a text in the written form is written back unchanged");
}

void checkFormatted(const std::uint8_t* data, std::size_t size) {
    if (size != sizeof(double)) return;
    double seconds = 0;
    std::memcpy(&seconds, data, sizeof seconds);
    std::string written;
    try {
        written = Platform::IsoTime::format(Platform::Instant(seconds));
    } catch (const Platform::EncodingError&) {
        return;
    }
    Fuzz::check(isWrittenForm(written), "a written instant has the written form");
    const std::optional<Platform::Instant> back = Platform::IsoTime::parse(written);
    Fuzz::check(back.has_value(), "a written instant parses");
    Fuzz::check(std::fabs(back->secondsSinceReference - seconds) <= 0.0005 + std::fabs(seconds) * 1e-15,
                "a written instant reads back to the nearest millisecond");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    checkParsed(Fuzz::text(data, size));
    checkFormatted(data, size);
    return 0;
}
