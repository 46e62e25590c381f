#pragma once

#include "Platform/Foundation/Instant.hpp"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace Capture {

// What a batch takes from where it is built: the wall clock (for its identifier), the local time
// zone's offset from UTC at an instant, and the locale's identifier. Injected so that tests pin them.
struct LocalContext {
    std::function<Platform::Instant()> now;
    // Seconds east of UTC in force at the instant.
    std::function<std::int32_t(Platform::Instant)> utcOffsetSeconds;
    // The locale's identifier in ICU's form ("en_US").
    std::function<std::string()> localeIdentifier;

    // The machine's clock, ICU's default time zone and default locale, read at each call.
    static LocalContext system();

    // The time zone `zoneID` ("Asia/Kathmandu") with its rules at each instant, the locale
    // `localeIdentifier` and the clock `now`. An unknown zone fails with std::invalid_argument.
    static LocalContext inZone(std::string_view zoneID, std::string localeIdentifier,
                               std::function<Platform::Instant()> now);
};

}  // namespace Capture
