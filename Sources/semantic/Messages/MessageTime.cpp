#include "semantic/Messages/MessageTime.hpp"

#include "Platform/Foundation/CivilDate.hpp"
#include "Platform/Foundation/Json.hpp"
#include "Platform/Foundation/Regex.hpp"
#include "Platform/Foundation/Text.hpp"
#include "semantic/Support/ParserText.hpp"

#include <unicode/uchar.h>

#include <array>
#include <cstdio>
#include <vector>

namespace semantic {

namespace {

using ::Platform::Regex;
namespace Text = ::Platform::Text;

// The patterns are fixed texts of ours: one that does not compile is a programming error, and the
// process stops at its first use. Each is compiled once, on first use, then shared read-only.
Regex compileFixed(std::string_view pattern) noexcept { return Regex::compile(pattern); }

#define TOLVI_TIME_PATTERN(name, text)            \
    const Regex& name() {                         \
        static const Regex pattern = compileFixed(text); \
        return pattern;                           \
    }

TOLVI_TIME_PATTERN(relativePattern,
    R"((?i)^(?:il\s+y\s+a|hace|vor)?\s*(\d{1,4})\s*(s|sec|secs|second|seconds|seconde|secondes|sek\.?|sekunde|sekunden|seg\.?|segundo|segundos|m|min\.?|mins|minute|minutes|minuto|minutos|h|hr|hrs|hour|hours|heure|heures|stunde|stunden|hora|horas)(?:\s*(?:ago|atrás|atras))?$)")
TOLVI_TIME_PATTERN(timePattern,
    R"((?i)(?:^|[^0-9])(\d{1,2}):(\d{2})(?::(\d{2}))?\s*([ap]\.?m\.?)?(?:$|[^0-9]))")
TOLVI_TIME_PATTERN(clockOnlyPattern,
    R"((?i)^(?:at|à|a\s+las|um)?\s*\d{1,2}:\d{2}(?::\d{2})?\s*(?:[ap]\.?m\.?)?$)")
TOLVI_TIME_PATTERN(numericDatePattern,
    R"((?:^|[^0-9])(\d{1,4})[./-](\d{1,2})[./-](\d{1,4})(?:$|[^0-9]))")
TOLVI_TIME_PATTERN(relativeDayLabelPattern,
    R"((?i)^(?:today|yesterday|aujourd'hui|hier|hoy|ayer|heute|gestern)(?:\s*(?:at|à|a\s+las|um)?\s*\d{1,2}:\d{2}(?::\d{2})?\s*(?:[ap]\.?m\.?)?)?$)")
TOLVI_TIME_PATTERN(weekdayLabelPattern,
    R"((?i)^(?:monday|mon|lundi|lun|lunes|montag|tuesday|tue|mardi|mar|martes|dienstag|wednesday|wed|mercredi|mer|miércoles|miercoles|mittwoch|thursday|thu|jeudi|jeu|jueves|donnerstag|friday|fri|vendredi|ven|viernes|freitag|saturday|sat|samedi|sam|sábado|sabado|samstag|sunday|sun|dimanche|dim|domingo|sonntag)\.?(?:\s*(?:at|à|a\s+las|um)?\s*\d{1,2}:\d{2}(?::\d{2})?\s*(?:[ap]\.?m\.?)?)?$)")
TOLVI_TIME_PATTERN(numericDateLabelPattern,
    R"((?i)^\d{1,4}[./-]\d{1,2}[./-]\d{1,4}(?:\s*(?:,|at|à|a\s+las|um)?\s*\d{1,2}:\d{2}(?::\d{2})?\s*(?:[ap]\.?m\.?)?)?$)")
TOLVI_TIME_PATTERN(namedDateLabelPattern,
    R"((?i)^(?:\d{1,2}\s+\p{L}+|\p{L}+\s+\d{1,2}),?\s+\d{4}(?:\s*(?:,|at|à|a\s+las|um)?\s*\d{1,2}:\d{2}(?::\d{2})?\s*(?:[ap]\.?m\.?)?)?$)")

#undef TOLVI_TIME_PATTERN

using Words = std::vector<std::string_view>;

const Words hourUnits{"h", "hr", "hrs", "hour", "hours", "heure", "heures", "stunde", "stunden", "hora", "horas"};
const Words minuteUnits{"m", "min", "mins", "minute", "minutes", "minuto", "minutos"};
const Words todayWords{"today", "aujourd'hui", "hoy", "heute"};
const Words yesterdayWords{"yesterday", "hier", "ayer", "gestern"};

const std::array<Words, 12> monthNames{{
    {"january", "jan", "janvier", "enero", "januar"},
    {"february", "feb", "février", "fevrier", "febrero", "februar"},
    {"march", "mar", "mars", "marzo", "märz", "maerz"},
    {"april", "apr", "avril", "abril"},
    {"may", "mai", "mayo"},
    {"june", "jun", "juin", "junio", "juni"},
    {"july", "jul", "juillet", "julio", "juli"},
    {"august", "aug", "août", "aout", "agosto"},
    {"september", "sep", "sept", "septembre", "septiembre"},
    {"october", "oct", "octobre", "octubre", "oktober", "okt"},
    {"november", "nov", "novembre", "noviembre"},
    {"december", "dec", "décembre", "decembre", "diciembre", "dezember", "dez"},
}};

// Sunday first.
const std::array<Words, 7> weekdayNames{{
    {"sunday", "sun", "dimanche", "dim", "domingo", "sonntag"},
    {"monday", "mon", "lundi", "lun", "lunes", "montag"},
    {"tuesday", "tue", "mardi", "mar", "martes", "dienstag"},
    {"wednesday", "wed", "mercredi", "mer", "miércoles", "miercoles", "mittwoch"},
    {"thursday", "thu", "jeudi", "jeu", "jueves", "donnerstag"},
    {"friday", "fri", "vendredi", "ven", "viernes", "freitag"},
    {"saturday", "sat", "samedi", "sam", "sábado", "sabado", "samstag"},
}};

// Table words are compared as texts are: canonically equivalent spellings are equal.
bool listed(const Words& table, std::string_view word) {
    for (auto entry : table)
        if (Text::canonicallyEqual(entry, word)) return true;
    return false;
}

bool anyListed(const Words& table, const std::vector<std::string_view>& tokens) {
    for (auto token : tokens)
        if (listed(table, token)) return true;
    return false;
}

// No-break spaces become spaces, the typographic apostrophe a plain one; white space runs collapse
// to one space and the ends are dropped.
std::string normalizeLabel(std::string_view text) {
    std::string replaced;
    replaced.reserve(text.size());
    for (std::size_t offset = 0; offset < text.size();) {
        char32_t scalar = Text::nextScalar(text, offset);
        if (scalar == 0x00A0 || scalar == 0x202F) scalar = U' ';
        else if (scalar == 0x2019) scalar = U'\'';
        Text::appendScalar(replaced, scalar);
    }
    std::string result;
    for (auto piece : Text::split(replaced, Text::CharacterClass::whiteSpace)) {
        if (!result.empty()) result += ' ';
        result += piece;
    }
    return result;
}

// The value of a run of decimal digits of any script (the patterns' \d); the runs are at most four
// digits long.
std::int64_t decimalValue(std::string_view digits) {
    std::int64_t value = 0;
    for (std::size_t offset = 0; offset < digits.size();) {
        int digit = u_charDigitValue(static_cast<UChar32>(Text::nextScalar(digits, offset)));
        value = value * 10 + (digit < 0 ? 0 : digit);
    }
    return value;
}

// Tokens: the maximal runs of scalars that satisfy `keep`.
template <class Keep>
std::vector<std::string_view> tokens(std::string_view text, Keep keep) {
    std::vector<std::string_view> result;
    std::size_t start = 0;
    bool inToken = false;
    for (std::size_t offset = 0; offset < text.size();) {
        std::size_t at = offset;
        char32_t scalar = Text::nextScalar(text, offset);
        if (keep(scalar)) {
            if (!inToken) start = at, inToken = true;
        } else if (inToken) {
            result.push_back(text.substr(start, at - start));
            inToken = false;
        }
    }
    if (inToken) result.push_back(text.substr(start));
    return result;
}

bool inCategories(char32_t scalar, std::uint32_t mask) {
    return (U_GET_GC_MASK(static_cast<UChar32>(scalar)) & mask) != 0;
}

struct Clock {
    int hour = 0;
    int minute = 0;
    int second = 0;
    bool hasSeconds = false;

    int secondsOfDay() const { return hour * 3600 + minute * 60 + second; }
};

using CivilDate = ::Platform::CivilDate;

std::int64_t floorDiv(__int128 value, std::int64_t divisor) {
    __int128 quotient = value / divisor;
    if (value % divisor != 0 && value < 0) --quotient;
    return static_cast<std::int64_t>(quotient);
}

// A moment in the working calendar: whole local seconds since the epoch of the fixed offset's zone.
struct LocalMoment {
    std::int64_t days = 0;  // local days since 1970-01-01
    int secondsOfDay = 0;

    CivilDate date() const { return CivilDate::fromDays(days); }
    int weekday() const {  // 0 for Sunday; 1970-01-01 was a Thursday
        std::int64_t weekday = (days + 4) % 7;
        return static_cast<int>(weekday < 0 ? weekday + 7 : weekday);
    }
};

LocalMoment localMoment(std::int64_t unixMS, int offsetMinutes) {
    const __int128 localMS = static_cast<__int128>(unixMS) + static_cast<__int128>(offsetMinutes) * 60000;
    const std::int64_t seconds = floorDiv(localMS, 1000);
    const std::int64_t days = floorDiv(seconds, 86400);
    return {days, static_cast<int>(seconds - days * 86400)};
}

std::string twoDigits(int value) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02d", value);
    return buffer;
}

std::string dateText(const CivilDate& date) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04lld-%02u-%02u", static_cast<long long>(date.year), date.month, date.day);
    return buffer;
}

std::string dateTimeText(const CivilDate& date, int hour, int minute, int second) {
    return dateText(date) + "T" + twoDigits(hour) + ":" + twoDigits(minute) + ":" + twoDigits(second);
}

// "UTC+05:30", "UTC-03:00", "UTC+00:00".
std::string offsetZoneText(int offsetMinutes) {
    const int magnitude = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
    return std::string("UTC") + (offsetMinutes < 0 ? "-" : "+") + twoDigits(magnitude / 60) + ":" +
           twoDigits(magnitude % 60);
}

NormalizedMessageTime withStatus(TimeParseStatus status) { return {std::nullopt, std::nullopt, std::nullopt, status}; }

// The date of a label in the working calendar, with or without a clock time.
NormalizedMessageTime combine(const CivilDate& day, const std::optional<Clock>& clock,
                              const std::optional<int>& offset) {
    if (!clock) return {dateText(day), "day", std::nullopt, TimeParseStatus::parsed};
    if (!offset) return withStatus(TimeParseStatus::missingContext);
    const std::string zone = offsetZoneText(*offset);
    return {dateTimeText(day, clock->hour, clock->minute, clock->second) + zone.substr(3),
            clock->hasSeconds ? "second" : "minute", zone, TimeParseStatus::parsed};
}

// A real calendar date within years 1 to 9999.
std::optional<CivilDate> makeDate(std::int64_t year, std::int64_t month, std::int64_t day) {
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31) return std::nullopt;
    const CivilDate date{year, static_cast<unsigned>(month), static_cast<unsigned>(day)};
    if (!date.isValid()) return std::nullopt;
    return date;
}

bool isUsEnglish(const std::optional<std::string>& localeHint) {
    std::string hint = localeHint.value_or("");
    for (char& c : hint)
        if (c == '_') c = '-';
    hint = Text::lowercased(hint);
    return hint == "en-us" || hint.starts_with("en-us-");
}

// A numeric date ("2025-03-01", "03/04/2025") or a month name with a day and a year.
std::optional<CivilDate> explicitDate(const std::string& text, const std::optional<std::string>& localeHint) {
    if (auto match = numericDatePattern().search(text)) {
        const std::int64_t a = decimalValue(*match->group(1));
        const std::int64_t b = decimalValue(*match->group(2));
        const std::int64_t c = decimalValue(*match->group(3));
        if (a >= 1000) return makeDate(a, b, c);
        if (c >= 1000) return isUsEnglish(localeHint) ? makeDate(c, a, b) : makeDate(c, b, a);
        return std::nullopt;
    }

    const auto alphanumeric = tokens(text, [](char32_t scalar) {
        return inCategories(scalar, U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK);
    });
    std::optional<int> month;
    for (int index = 0; index < 12 && !month; ++index)
        if (anyListed(monthNames[index], alphanumeric)) month = index + 1;
    if (!month) return std::nullopt;

    std::optional<std::int64_t> year;
    std::optional<std::int64_t> day;
    // The tokens hold no sign: a number among them is ASCII digits alone.
    for (auto token : alphanumeric) {
        const std::optional<std::int64_t> number = decimalInteger(token);
        if (!number) continue;
        if (!year && *number > 999) year = *number;
        if (!day && *number >= 1 && *number <= 31) day = *number;
    }
    if (!year || !day) return std::nullopt;
    return makeDate(*year, *month, *day);
}

struct ClockReading {
    std::optional<Clock> clock;
    bool impossible = false;  // a 12-hour marker with an hour outside 1 to 12
};

ClockReading readClock(const std::string& text) {
    auto match = timePattern().search(text);
    if (!match) return {};
    int hour = static_cast<int>(decimalValue(*match->group(1)));
    const int minute = static_cast<int>(decimalValue(*match->group(2)));
    const auto secondGroup = match->group(3);
    const int second = secondGroup ? static_cast<int>(decimalValue(*secondGroup)) : 0;
    if (auto marker = match->group(4)) {
        if (hour < 1 || hour > 12) return {std::nullopt, true};
        std::string letters;
        for (char c : *marker)
            if (c != '.') letters += c;
        if (letters == "pm") hour = hour == 12 ? 12 : hour + 12;
        else if (letters == "am" && hour == 12) hour = 0;
    } else if (hour > 23) {
        return {};
    }
    if (minute > 59 || second > 59) return {};
    return {Clock{hour, minute, second, secondGroup.has_value()}, false};
}

}  // namespace

std::string_view rawValue(TimeParseStatus status) { return ::Platform::Json::enumText(status); }

std::optional<TimeParseStatus> timeParseStatusFromRaw(std::string_view text) {
    return ::Platform::Json::enumFromText<TimeParseStatus>(text);
}

bool isMessageTimeLabel(std::string_view text) {
    const std::string label = normalizeLabel(text);
    if (label.empty() || label.size() > 96) return false;
    // Parsers ask this of most texts of a window, and most hold no digit: then only the two label
    // forms that may be written without one (a relative day, a weekday) can match.
    bool digit = false;
    for (std::size_t offset = 0; offset < label.size() && !digit;)
        digit = (U_GET_GC_MASK(static_cast<UChar32>(Text::nextScalar(label, offset))) & U_GC_ND_MASK) != 0;
    if (!digit) return relativeDayLabelPattern().isFound(label) || weekdayLabelPattern().isFound(label);
    for (auto pattern : {relativePattern, clockOnlyPattern, relativeDayLabelPattern, weekdayLabelPattern,
                         numericDateLabelPattern, namedDateLabelPattern})
        if (pattern().isFound(label)) return true;
    return false;
}

NormalizedMessageTime normalizeMessageTime(std::string_view label, const MessageTimeContext& context) {
    const std::string text = Text::lowercased(normalizeLabel(label));

    if (auto match = relativePattern().search(text)) {
        const std::int64_t amount = decimalValue(*match->group(1));
        std::string_view unit = *match->group(2);
        while (!unit.empty() && unit.front() == '.') unit.remove_prefix(1);
        while (!unit.empty() && unit.back() == '.') unit.remove_suffix(1);
        const int secondsPerUnit = listed(hourUnits, unit) ? 3600 : listed(minuteUnits, unit) ? 60 : 1;
        const std::int64_t shiftMS = amount * secondsPerUnit * 1000;
        // The unclamped difference fits easily in 128 bits; days stay far inside 64 bits.
        const __int128 atMS = static_cast<__int128>(context.capturedAtUnixMS) - shiftMS;
        const std::int64_t seconds = floorDiv(atMS, 1000);
        const std::int64_t days = floorDiv(seconds, 86400);
        const int secondsOfDay = static_cast<int>(seconds - days * 86400);
        const CivilDate date = CivilDate::fromDays(days);
        return {dateTimeText(date, secondsOfDay / 3600, secondsOfDay / 60 % 60, secondsOfDay % 60) + "Z",
                secondsPerUnit == 3600 ? "hour" : secondsPerUnit == 60 ? "minute" : "second", "UTC",
                TimeParseStatus::parsed};
    }

    const ClockReading clockReading = readClock(text);
    if (clockReading.impossible) return withStatus(TimeParseStatus::unrecognized);
    const std::optional<Clock>& clock = clockReading.clock;

    std::optional<int> offset;
    if (context.utcOffsetMinutes && *context.utcOffsetMinutes >= -1439 && *context.utcOffsetMinutes <= 1439)
        offset = *context.utcOffsetMinutes;
    const LocalMoment capture = localMoment(context.capturedAtUnixMS, offset.value_or(0));

    if (auto date = explicitDate(text, context.localeHint)) return combine(*date, clock, offset);

    const auto words = tokens(text, [](char32_t scalar) {
        return scalar == U'\'' || inCategories(scalar, U_GC_L_MASK | U_GC_M_MASK);
    });
    std::optional<int> dayShift;
    if (anyListed(todayWords, words)) dayShift = 0;
    else if (anyListed(yesterdayWords, words)) dayShift = -1;

    if (!offset)
        return withStatus(clock || dayShift ? TimeParseStatus::missingContext : TimeParseStatus::unrecognized);

    if (dayShift) return combine(CivilDate::fromDays(capture.days + *dayShift), clock, offset);

    for (int index = 0; index < 7; ++index) {
        if (!anyListed(weekdayNames[index], words)) continue;
        int back = (capture.weekday() - index + 7) % 7;
        if (back == 0 && clock && capture.secondsOfDay < clock->secondsOfDay()) back = 7;
        return combine(CivilDate::fromDays(capture.days - back), clock, offset);
    }

    if (!clock || !clockOnlyPattern().isFound(text)) return withStatus(TimeParseStatus::unrecognized);
    const bool yesterday = clock->secondsOfDay() - capture.secondsOfDay > 300;
    return combine(CivilDate::fromDays(capture.days - (yesterday ? 1 : 0)), clock, offset);
}

}  // namespace semantic
