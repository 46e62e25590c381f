#pragma once

// Localised dates. Both forms share one process-wide cache of formatters, keyed by everything that
// configures a formatter; the cache is emptied when a formatter is about to be added while it holds
// more than 64. Formatting runs under the cache's lock, so any thread may format.

#include "Platform/Foundation/Instant.hpp"

#include <functional>
#include <string>
#include <string_view>

namespace Localization {

// A template of date fields ("MMMd", "MMMdEEE", "Hm"), whose order and punctuation the current
// language decides.
struct DateTemplate {
    std::string_view fields;
};

// A fixed date pattern ("HH:mm"), used exactly as written.
struct DatePattern {
    std::string_view pattern;
};

// `date` in the time zone `timeZone` (an identifier such as "Europe/Berlin"), the fields of
// `dateTemplate` arranged for the current language (Localization::language at the time of the
// call, a task's override included). A time zone identifier that is not known gives UTC, logged
// once per identifier.
std::string date(Platform::Instant date, DateTemplate dateTemplate, std::string_view timeZone);

// `date` in `timeZone` with `pattern` applied exactly, with the conventions of `locale` (a locale
// identifier such as "en_US_POSIX"); the current language plays no part. A time zone identifier
// that is not known gives UTC, as above.
std::string date(Platform::Instant date, DatePattern pattern, std::string_view timeZone, std::string_view locale);

namespace testing {

// Called under the cache's lock with the key of every formatter created; a null hook removes it.
void setDateFormatterCreationHook(std::function<void(std::string_view key)> hook);

// Empties the formatter cache.
void clearDateFormatters();

}  // namespace testing

}  // namespace Localization
