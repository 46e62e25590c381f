#include "MacHost/FocusReview/DiagnosisFormat.hpp"

#include "Localization/Localization.hpp"
#include "Localization/Localized.hpp"

#include <unicode/locid.h>
#include <unicode/numfmt.h>
#include <unicode/unistr.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>

namespace MacHost::DiagnosisFormat {

namespace {

// The whole minutes of `seconds`, truncated; 0 for anything not in (0, 2^63).
std::int64_t wholeMinutes(double seconds) {
    if (!(seconds > 0) || !std::isfinite(seconds) || seconds >= 9223372036854775808.0) return 0;
    return static_cast<std::int64_t>(seconds) / 60;
}

}  // namespace

std::string minutes(double seconds) { return std::to_string(wholeMinutes(seconds)) + "\u2032"; }

std::string clock(double seconds) {
    const std::int64_t m = wholeMinutes(seconds);
    char text[48];
    std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(m / 60), static_cast<long long>(m % 60));
    return text;
}

std::string label(Domain::FocusAnalysis::Attempt::Outcome outcome) {
    using Outcome = Domain::FocusAnalysis::Attempt::Outcome;
    switch (outcome) {
    case Outcome::deepWork: return Localization::localized("Deep Work");
    case Outcome::pending: return Localization::localized("进行中");
    case Outcome::judging: return Localization::localized("判断中");
    case Outcome::interrupted: return Localization::localized("被打断");
    case Outcome::short_: return Localization::localized("未满 30 分");
    case Outcome::shallow: return Localization::localized("浅层任务");
    case Outcome::away: return Localization::localized("离开电脑");
    case Outcome::unconfirmed: return Localization::localized("未能确认");
    }
    return Localization::localized("未能确认");
}

std::string count(long long value) {
    const std::string locale(Localization::language().locale());
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::NumberFormat> format(
        icu::NumberFormat::createInstance(icu::Locale::forLanguageTag(locale, status), status));
    if (U_FAILURE(status) || !format) return std::to_string(value);
    icu::UnicodeString text;
    format->format(static_cast<std::int64_t>(value), text);
    std::string result;
    text.toUTF8String(result);
    return result;
}

}  // namespace MacHost::DiagnosisFormat
