#include "Localization/DateFormatting.hpp"

#include "Localization/Localization.hpp"
#include "Platform/Log/Log.hpp"

#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <unordered_map>

namespace Localization {

namespace {

// Formatters are created when a key is missed; past this many the cache starts again.
constexpr std::size_t cacheLimit = 64;

struct FormatterCache {
    std::mutex mutex;
    std::unordered_map<std::string, std::unique_ptr<icu::SimpleDateFormat>> formatters;
    std::function<void(std::string_view)> creationHook;
};

FormatterCache& formatterCache() {
    static FormatterCache cache;
    return cache;
}

icu::UnicodeString unicode(std::string_view text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
}

// Locale identifiers come in both the BCP 47 form ("zh-Hans") and ICU's own ("en_US_POSIX").
icu::Locale makeLocale(std::string_view identifier) {
    std::string id(identifier);
    if (id.find_first_of("_@") == std::string::npos) {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale locale = icu::Locale::forLanguageTag(id, status);
        if (U_SUCCESS(status) && !locale.isBogus()) return locale;
    }
    return icu::Locale(id.c_str());
}

// The zone of `identifier`. An identifier that names no zone (read from a file, it may be anything)
// gives UTC, and is logged the first time it is met.
icu::TimeZone* makeTimeZone(std::string_view identifier) {
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(unicode(identifier)));
    if (zone && !(*zone == icu::TimeZone::getUnknown() && identifier != "Etc/Unknown")) return zone.release();

    static std::mutex mutex;
    static std::set<std::string, std::less<>> reported;
    bool first = false;
    {
        std::lock_guard lock(mutex);
        first = reported.emplace(identifier).second;
    }
    if (first) {
        static const Platform::Log::Logger logger("localization");
        logger.error("Unknown time zone \"" + std::string(identifier) + "\": dates are shown in UTC");
    }
    return icu::TimeZone::getGMT()->clone();
}

[[noreturn]] void formatterFailure(std::string_view what, std::string_view value, UErrorCode status) {
    throw std::invalid_argument("cannot make a date formatter for " + std::string(what) + " \"" +
                                std::string(value) + "\": " + u_errorName(status));
}

std::unique_ptr<icu::SimpleDateFormat> patternFormatter(const icu::UnicodeString& pattern, const icu::Locale& locale,
                                                        std::string_view timeZone) {
    UErrorCode status = U_ZERO_ERROR;
    auto formatter = std::make_unique<icu::SimpleDateFormat>(pattern, locale, status);
    if (U_FAILURE(status)) {
        std::string text;
        pattern.toUTF8String(text);
        formatterFailure("the pattern", text, status);
    }
    formatter->adoptTimeZone(makeTimeZone(timeZone));
    return formatter;
}

std::unique_ptr<icu::SimpleDateFormat> templateFormatter(std::string_view fields, std::string_view locale,
                                                         std::string_view timeZone) {
    icu::Locale icuLocale = makeLocale(locale);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(icuLocale, status));
    if (U_FAILURE(status)) formatterFailure("the locale", locale, status);
    icu::UnicodeString pattern = generator->getBestPattern(unicode(fields), status);
    if (U_FAILURE(status)) formatterFailure("the template", fields, status);
    return patternFormatter(pattern, icuLocale, timeZone);
}

template <class Make>
std::string format(Platform::Instant date, const std::string& key, Make make) {
    FormatterCache& cache = formatterCache();
    std::lock_guard lock(cache.mutex);
    auto found = cache.formatters.find(key);
    if (found == cache.formatters.end()) {
        std::unique_ptr<icu::SimpleDateFormat> formatter = make();
        if (cache.formatters.size() > cacheLimit) cache.formatters.clear();
        if (cache.creationHook) cache.creationHook(key);
        found = cache.formatters.emplace(key, std::move(formatter)).first;
    }
    UDate instant = date.unixSeconds() * 1000.0;
    icu::UnicodeString text;
    found->second->format(instant, text);
    std::string result;
    text.toUTF8String(result);
    return result;
}

}  // namespace

std::string date(Platform::Instant date, DateTemplate dateTemplate, std::string_view timeZone) {
    std::string_view locale = Localization::locale();
    std::string key;
    key.reserve(dateTemplate.fields.size() + timeZone.size() + locale.size() + 3);
    key.append(dateTemplate.fields).append("||").append(timeZone).append("|").append(locale);
    return format(date, key, [&] { return templateFormatter(dateTemplate.fields, locale, timeZone); });
}

std::string date(Platform::Instant date, DatePattern pattern, std::string_view timeZone, std::string_view locale) {
    std::string key;
    key.reserve(pattern.pattern.size() + timeZone.size() + locale.size() + 3);
    key.append("|").append(pattern.pattern).append("|").append(timeZone).append("|").append(locale);
    return format(date, key, [&] { return patternFormatter(unicode(pattern.pattern), makeLocale(locale), timeZone); });
}

namespace testing {

void setDateFormatterCreationHook(std::function<void(std::string_view key)> hook) {
    FormatterCache& cache = formatterCache();
    std::lock_guard lock(cache.mutex);
    cache.creationHook = std::move(hook);
}

void clearDateFormatters() {
    FormatterCache& cache = formatterCache();
    std::lock_guard lock(cache.mutex);
    cache.formatters.clear();
}

}  // namespace testing

}  // namespace Localization
