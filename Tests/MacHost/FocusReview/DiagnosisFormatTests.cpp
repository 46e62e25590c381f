#include "MacHost/FocusReview/DiagnosisFormat.hpp"

#include "Localization/Localization.hpp"
#include "Localization/PreferenceScope.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

namespace MacHost {
namespace {

using Outcome = Domain::FocusAnalysis::Attempt::Outcome;

struct SecondsCase {
    double seconds;
    const char* minutes;
    const char* clock;
};

TEST(DiagnosisFormatTests, MinutesAndClockTruncateWholeMinutesAndTreatWhatHasNoneAsZero) {
    constexpr double infinity = std::numeric_limits<double>::infinity();
    const SecondsCase cases[] = {
        {0, "0\u2032", "0:00"},
        {-1, "0\u2032", "0:00"},
        {-7260, "0\u2032", "0:00"},
        {infinity, "0\u2032", "0:00"},
        {-infinity, "0\u2032", "0:00"},
        {std::nan(""), "0\u2032", "0:00"},
        {59, "0\u2032", "0:00"},
        {59.9, "0\u2032", "0:00"},
        {60, "1\u2032", "0:01"},
        {3599, "59\u2032", "0:59"},
        {3600, "60\u2032", "1:00"},
        {5400, "90\u2032", "1:30"},
        {7260, "121\u2032", "2:01"},
        {90000, "1500\u2032", "25:00"},
        // From 2^63 seconds no whole number of minutes fits: like a value with none.
        {9223372036854775808.0, "0\u2032", "0:00"},
        {1e300, "0\u2032", "0:00"},
        {std::numeric_limits<double>::max(), "0\u2032", "0:00"},
        // The largest double below 2^63 still counts.
        {9223372036854774784.0, "153722867280912913\u2032", "2562047788015215:13"},
    };
    for (const SecondsCase& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(DiagnosisFormat::minutes(c.seconds), c.minutes);
        EXPECT_EQ(DiagnosisFormat::clock(c.seconds), c.clock);
    }
}

TEST(DiagnosisFormatTests, MinutesAndClockReadTheSameInEveryLanguage) {
    LanguageScope german(Localization::Language::german);
    EXPECT_EQ(DiagnosisFormat::minutes(7260), "121\u2032");
    EXPECT_EQ(DiagnosisFormat::clock(5400), "1:30");
}

TEST(DiagnosisFormatTests, LabelsOfEveryOutcomeInChineseAndEnglish) {
    struct Case {
        Outcome outcome;
        const char* chinese;
        const char* english;
    };
    const Case cases[] = {
        {Outcome::deepWork, "深度工作", "Deep Work"},   {Outcome::pending, "进行中", "In progress"},
        {Outcome::judging, "判断中", "Evaluating"},      {Outcome::interrupted, "被打断", "Interrupted"},
        {Outcome::short_, "未满 30 分", "Under 30 min"}, {Outcome::shallow, "浅层任务", "Shallow work"},
        {Outcome::away, "离开电脑", "Away"},             {Outcome::unconfirmed, "未能确认", "Unconfirmed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chinese);
        {
            LanguageScope scope(Localization::Language::simplifiedChinese);
            EXPECT_EQ(DiagnosisFormat::label(c.outcome), c.chinese);
        }
        {
            LanguageScope scope(Localization::Language::english);
            EXPECT_EQ(DiagnosisFormat::label(c.outcome), c.english);
        }
    }
}

TEST(DiagnosisFormatTests, CountsFollowTheInterfaceLanguage) {
    struct Case {
        Localization::Language language;
        long long value;
        const char* text;
    };
    const Case cases[] = {
        {Localization::Language::english, 0, "0"},
        {Localization::Language::english, 1234567, "1,234,567"},
        {Localization::Language::english, -42, "-42"},
        {Localization::Language::german, 1234567, "1.234.567"},
        {Localization::Language::simplifiedChinese, 12345, "12,345"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        LanguageScope scope(c.language);
        EXPECT_EQ(DiagnosisFormat::count(c.value), c.text);
    }
}

}  // namespace
}  // namespace MacHost
