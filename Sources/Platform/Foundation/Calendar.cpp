#include "Platform/Foundation/Calendar.hpp"

#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <utility>

namespace Platform {

struct Calendar::Zone {
    std::unique_ptr<const icu::TimeZone> rules;
};

namespace {

icu::UnicodeString unicode(std::string_view text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
}

std::string utf8(const icu::UnicodeString& text) {
    std::string result;
    text.toUTF8String(result);
    return result;
}

// `name` when it is a zone of ICU's zone data.
std::optional<std::string> knownZone(std::string_view name) {
    if (name.empty()) return std::nullopt;
    icu::UnicodeString canonical;
    UBool isSystemID = false;
    UErrorCode status = U_ZERO_ERROR;
    icu::TimeZone::getCanonicalID(unicode(name), canonical, isSystemID, status);
    if (U_FAILURE(status) || !isSystemID) return std::nullopt;
    return std::string(name);
}

// The zone a path into a zoneinfo folder names: "/usr/share/zoneinfo/Europe/Berlin" and
// "../usr/share/zoneinfo/posix/Europe/Berlin" both name "Europe/Berlin".
std::optional<std::string> zoneOfPath(std::string_view path) {
    constexpr std::string_view folder = "zoneinfo/";
    const std::size_t at = path.rfind(folder);
    if (at == std::string_view::npos) return std::nullopt;
    std::string_view name = path.substr(at + folder.size());
    for (std::string_view variant : {std::string_view("posix/"), std::string_view("right/")})
        if (name.starts_with(variant)) name.remove_prefix(variant.size());
    return knownZone(name);
}

std::optional<std::string> zoneOfLink(const char* link) {
    char target[PATH_MAX];
    const ssize_t size = ::readlink(link, target, sizeof target - 1);
    if (size <= 0) return std::nullopt;
    return zoneOfPath(std::string_view(target, static_cast<std::size_t>(size)));
}

// ICU's detection reads process-wide state without a lock of its own.
std::string detectedZone() {
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::detectHostTimeZone());
    if (!zone || *zone == icu::TimeZone::getUnknown()) return "UTC";
    icu::UnicodeString id;
    zone->getID(id);
    return utf8(id);
}

struct CurrentSource {
    std::mutex mutex;
    Calendar::ZoneSource source;
};

CurrentSource& currentSource() {
    static CurrentSource current;
    return current;
}

// ICU keeps instants as milliseconds since 1970 in a double.
UDate milliseconds(Instant instant) { return instant.unixSeconds() * 1000.0; }
Instant instantOf(UDate milliseconds) { return Instant::fromUnix(milliseconds / 1000.0); }

[[noreturn]] void calendarFailure(const char* what, UErrorCode status) {
    throw std::runtime_error(std::string("calendar: ") + what + " failed: " + u_errorName(status));
}

// A fresh ICU calendar in `zone`: midnights a zone skips resolve to the first instant after the
// gap, and a wall time that happens twice to its first occurrence.
std::unique_ptr<icu::GregorianCalendar> makeCalendar(const icu::TimeZone& zone) {
    UErrorCode status = U_ZERO_ERROR;
    auto calendar = std::make_unique<icu::GregorianCalendar>(zone.clone(), icu::Locale::getRoot(), status);
    if (U_FAILURE(status)) calendarFailure("creating a calendar", status);
    calendar->setSkippedWallTimeOption(UCAL_WALLTIME_NEXT_VALID);
    calendar->setRepeatedWallTimeOption(UCAL_WALLTIME_FIRST);
    return calendar;
}

void setTime(icu::Calendar& calendar, Instant instant) {
    UErrorCode status = U_ZERO_ERROR;
    calendar.setTime(milliseconds(instant), status);
    if (U_FAILURE(status)) calendarFailure("setting the time", status);
}

UDate getTime(const icu::Calendar& calendar) {
    UErrorCode status = U_ZERO_ERROR;
    UDate time = calendar.getTime(status);
    if (U_FAILURE(status)) calendarFailure("reading the time", status);
    return time;
}

std::int32_t julianDay(icu::Calendar& calendar, Instant instant) {
    setTime(calendar, instant);
    UErrorCode status = U_ZERO_ERROR;
    std::int32_t day = calendar.get(UCAL_JULIAN_DAY, status);
    if (U_FAILURE(status)) calendarFailure("reading the day", status);
    return day;
}

}  // namespace

Calendar::Calendar(std::string_view timeZoneIdentifier) : identifier_(timeZoneIdentifier) {
    std::unique_ptr<icu::TimeZone> rules(icu::TimeZone::createTimeZone(unicode(timeZoneIdentifier)));
    if (!rules || (*rules == icu::TimeZone::getUnknown() && timeZoneIdentifier != "Etc/Unknown"))
        throw std::invalid_argument("unknown time zone \"" + identifier_ + "\"");
    zone_ = std::make_shared<const Zone>(Zone{std::move(rules)});
}

Calendar Calendar::current() {
    ZoneSource source;
    {
        CurrentSource& current = currentSource();
        std::lock_guard lock(current.mutex);
        source = current.source;
    }
    return Calendar(source ? source() : hostTimeZoneIdentifier());
}

std::string Calendar::hostTimeZoneIdentifier() {
    if (const char* variable = std::getenv("TZ")) {
        std::string_view value(variable);
        if (value.starts_with(':')) value.remove_prefix(1);
        // A TZ that is set but empty means UTC.
        if (value.empty()) return "UTC";
        if (auto zone = value.starts_with('/') ? zoneOfPath(value) : knownZone(value)) return *zone;
        // Rules written out ("CET-1CEST,M3.5.0,M10.5.0/3"): ICU matches them to a zone below.
    } else if (auto zone = zoneOfLink("/etc/localtime")) {
        return *zone;
    }
    return detectedZone();
}

Calendar::ZoneSource Calendar::setCurrentZoneSource(ZoneSource source) {
    CurrentSource& current = currentSource();
    std::lock_guard lock(current.mutex);
    return std::exchange(current.source, std::move(source));
}

Instant Calendar::startOfDay(Instant instant) const {
    if (!std::isfinite(instant.secondsSinceReference)) return instant;
    auto calendar = makeCalendar(*zone_->rules);
    setTime(*calendar, instant);
    calendar->set(UCAL_HOUR_OF_DAY, 0);
    calendar->set(UCAL_MINUTE, 0);
    calendar->set(UCAL_SECOND, 0);
    calendar->set(UCAL_MILLISECOND, 0);
    return instantOf(getTime(*calendar));
}

Instant Calendar::startOfNextDay(Instant instant) const {
    return startOfDay(addingDays(startOfDay(instant), 1));
}

Instant Calendar::addingDays(Instant instant, int days) const {
    if (!std::isfinite(instant.secondsSinceReference)) return instant;
    auto calendar = makeCalendar(*zone_->rules);
    // ICU moves whole milliseconds; the move is applied to the instant itself, so that its own
    // digits stay as they are.
    const UDate from = std::floor(milliseconds(instant));
    UErrorCode status = U_ZERO_ERROR;
    calendar->setTime(from, status);
    calendar->add(UCAL_DATE, days, status);
    if (U_FAILURE(status)) calendarFailure("adding days", status);
    return instant + (getTime(*calendar) - from) / 1000.0;
}

bool Calendar::isSameDay(Instant a, Instant b) const {
    if (!std::isfinite(a.secondsSinceReference) || !std::isfinite(b.secondsSinceReference)) return false;
    auto calendar = makeCalendar(*zone_->rules);
    return julianDay(*calendar, a) == julianDay(*calendar, b);
}

bool Calendar::isSameYear(Instant a, Instant b) const {
    if (!std::isfinite(a.secondsSinceReference) || !std::isfinite(b.secondsSinceReference)) return false;
    auto calendar = makeCalendar(*zone_->rules);
    auto yearOf = [&](Instant instant) {
        setTime(*calendar, instant);
        UErrorCode status = U_ZERO_ERROR;
        const std::int32_t era = calendar->get(UCAL_ERA, status);
        const std::int32_t year = calendar->get(UCAL_YEAR, status);
        if (U_FAILURE(status)) calendarFailure("reading the year", status);
        return std::pair(era, year);
    };
    return yearOf(a) == yearOf(b);
}

std::optional<Calendar::Interval> Calendar::hourInterval(Instant instant) const {
    if (!std::isfinite(instant.secondsSinceReference)) return std::nullopt;
    auto calendar = makeCalendar(*zone_->rules);
    // Back by the local minutes and seconds past the hour, on the time line itself: setting the
    // fields instead would put an instant of a repeated hour into its first occurrence.
    auto startOfHour = [&](Instant at) {
        const UDate whole = std::floor(milliseconds(at));
        UErrorCode status = U_ZERO_ERROR;
        calendar->setTime(whole, status);
        const std::int32_t minute = calendar->get(UCAL_MINUTE, status);
        const std::int32_t second = calendar->get(UCAL_SECOND, status);
        const std::int32_t millisecond = calendar->get(UCAL_MILLISECOND, status);
        if (U_FAILURE(status)) calendarFailure("reading the hour", status);
        return instantOf(whole - ((minute * 60.0 + second) * 1000.0 + millisecond));
    };
    const Instant start = startOfHour(instant);
    // An hour that a change of UTC offset shortens or lengthens ends where the next one starts.
    Instant end = startOfHour(start + 3600.0);
    if (!(end > start)) end = start + 3600.0;
    return Interval{start, end};
}

std::optional<int> Calendar::wholeDays(Instant from, Instant to) const {
    if (!std::isfinite(from.secondsSinceReference) || !std::isfinite(to.secondsSinceReference)) return std::nullopt;
    auto calendar = makeCalendar(*zone_->rules);
    setTime(*calendar, from);
    UErrorCode status = U_ZERO_ERROR;
    const std::int32_t days = calendar->fieldDifference(milliseconds(to), UCAL_DATE, status);
    if (U_FAILURE(status)) return std::nullopt;
    return days;
}

FixedCurrentTimeZone::FixedCurrentTimeZone(std::string identifier)
    : previous_(Calendar::setCurrentZoneSource([identifier = std::move(identifier)] { return identifier; })) {}

FixedCurrentTimeZone::~FixedCurrentTimeZone() { Calendar::setCurrentZoneSource(std::move(previous_)); }

}  // namespace Platform
