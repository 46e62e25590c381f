#include "Capture/Records/LocalContext.hpp"

#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

namespace Capture {

namespace {

// The zone's total offset (standard plus daylight saving) at `at`, in seconds. An instant ICU
// cannot place counts as the zone's standard offset.
std::int32_t offsetAt(const icu::TimeZone& zone, Platform::Instant at) {
    const double unixMilliseconds = at.unixSeconds() * 1000.0;
    std::int32_t raw = 0;
    std::int32_t daylight = 0;
    UErrorCode status = U_ZERO_ERROR;
    zone.getOffset(unixMilliseconds, false, raw, daylight, status);
    if (U_FAILURE(status)) return zone.getRawOffset() / 1000;
    return (raw + daylight) / 1000;
}

}  // namespace

LocalContext LocalContext::system() {
    return LocalContext{
        .now = [] { return Platform::Instant::now(); },
        .utcOffsetSeconds =
            [](Platform::Instant at) {
                std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
                return zone ? offsetAt(*zone, at) : 0;
            },
        .localeIdentifier = [] { return std::string(icu::Locale::getDefault().getName()); },
    };
}

LocalContext LocalContext::inZone(std::string_view zoneID, std::string localeIdentifier,
                                  std::function<Platform::Instant()> now) {
    const std::string id(zoneID);
    std::shared_ptr<const icu::TimeZone> zone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(id)));
    if (!zone || *zone == icu::TimeZone::getUnknown()) throw std::invalid_argument("Unknown time zone: " + id);
    return LocalContext{
        .now = std::move(now),
        .utcOffsetSeconds = [zone](Platform::Instant at) { return offsetAt(*zone, at); },
        .localeIdentifier = [locale = std::move(localeIdentifier)] { return locale; },
    };
}

}  // namespace Capture
