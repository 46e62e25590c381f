#include "Localization/DateFormatting.hpp"

#include "PreferenceScope.hpp"
#include "Support/LoggedMessages.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using Localization::DatePattern;
using Localization::DateTemplate;
using Localization::Language;

namespace {

const Platform::Instant december12Noon = Platform::Instant::fromUnix(1797076800.0);  // 2026-12-12 12:00 UTC
const Platform::Instant march5Morning = Platform::Instant::fromUnix(1772701500.0);   // 2026-03-05 09:05 UTC
const Platform::Instant march5Evening = Platform::Instant::fromUnix(1772744820.0);   // 2026-03-05 21:07 UTC

// Starts each test with an empty cache and counts the formatters it creates.
class DateFormatting : public ::testing::Test {
protected:
    void SetUp() override {
        Localization::testing::clearDateFormatters();
        Localization::testing::setDateFormatterCreationHook([this](std::string_view key) {
            ++created;
            lastKey = std::string(key);
        });
    }
    void TearDown() override {
        Localization::testing::setDateFormatterCreationHook(nullptr);
        Localization::testing::clearDateFormatters();
    }

    std::atomic<int> created{0};
    std::string lastKey;
};

TEST_F(DateFormatting, TemplatesFollowTheCurrentLanguage) {
    PreferenceScope english(Language::english);
    EXPECT_EQ(Localization::date(december12Noon, DateTemplate{"MMMd"}, "UTC"), "Dec 12");
    EXPECT_EQ(Localization::date(december12Noon, DateTemplate{"MMMdEEE"}, "UTC"), "Sat, Dec 12");
    EXPECT_EQ(Localization::date(december12Noon, DateTemplate{"Hm"}, "Asia/Tokyo"), "21:00");
    Localization::setPreference(Language::simplifiedChinese);
    EXPECT_EQ(Localization::date(december12Noon, DateTemplate{"MMMd"}, "UTC"), "12月12日");
    Localization::setPreference(Language::german);
    EXPECT_EQ(Localization::date(december12Noon, DateTemplate{"MMMd"}, "UTC"), "12. Dez.");
}

TEST_F(DateFormatting, PatternsUseTheGivenLocaleWhateverTheLanguage) {
    PreferenceScope japanese(Language::japanese);
    EXPECT_EQ(Localization::date(march5Morning, DatePattern{"HH:mm"}, "UTC", "en_US_POSIX"), "09:05");
    EXPECT_EQ(Localization::date(march5Evening, DatePattern{"HH:mm"}, "UTC", "en_US_POSIX"), "21:07");
    EXPECT_EQ(Localization::date(march5Morning, DatePattern{"HH"}, "Asia/Shanghai", "en_US_POSIX"), "17");
    Localization::setPreference(Language::english);
    EXPECT_EQ(Localization::date(march5Morning, DatePattern{"HH:mm"}, "UTC", "en_US_POSIX"), "09:05");
    EXPECT_EQ(created, 2);
}

TEST_F(DateFormatting, OneFormatterPerConfiguration) {
    PreferenceScope english(Language::english);
    Localization::date(december12Noon, DateTemplate{"MMMd"}, "UTC");
    Localization::date(march5Morning, DateTemplate{"MMMd"}, "UTC");
    EXPECT_EQ(created, 1);
    EXPECT_EQ(lastKey, "MMMd||UTC|en");
    // The locale identifier is part of the key.
    Localization::setPreference(Language::brazilianPortuguese);
    Localization::date(december12Noon, DateTemplate{"MMMd"}, "UTC");
    EXPECT_EQ(created, 2);
    EXPECT_EQ(lastKey, "MMMd||UTC|pt-BR");
    // So is the time zone.
    Localization::date(december12Noon, DateTemplate{"MMMd"}, "Europe/Lisbon");
    EXPECT_EQ(created, 3);
    // The same letters as template and as pattern are two formatters.
    Localization::date(december12Noon, DateTemplate{"HH"}, "UTC");
    Localization::date(december12Noon, DatePattern{"HH"}, "UTC", "pt-BR");
    EXPECT_EQ(created, 5);
    EXPECT_EQ(lastKey, "|HH|UTC|pt-BR");
}

TEST_F(DateFormatting, CacheStartsAgainPastSixtyFourFormatters) {
    auto zone = [](int i) { return "Etc/GMT" + std::string(i % 2 ? "+" : "-") + std::to_string(i % 12 + 1); };
    auto formatKey = [&](int i) {
        std::string pattern = "HH:mm '" + std::to_string(i) + "'";
        return Localization::date(december12Noon, DatePattern{pattern}, zone(i), "en_US_POSIX");
    };
    for (int i = 0; i < 65; ++i) formatKey(i);
    EXPECT_EQ(created, 65);
    // All 65 are still held.
    formatKey(0);
    formatKey(64);
    EXPECT_EQ(created, 65);
    // The 66th empties the cache and is then all it holds.
    formatKey(65);
    EXPECT_EQ(created, 66);
    formatKey(65);
    EXPECT_EQ(created, 66);
    formatKey(0);
    EXPECT_EQ(created, 67);
}

TEST_F(DateFormatting, AnUnknownTimeZoneShowsUTCAndIsLoggedOnce) {
    PreferenceScope english(Language::english);
    ::Testing::LoggedMessages sink;
    // Identifiers read from a file may name no zone: the dates are still shown, in UTC.
    EXPECT_EQ(Localization::date(december12Noon, DateTemplate{"MMMd"}, "Mars/Olympus"), "Dec 12");
    EXPECT_EQ(Localization::date(december12Noon, DatePattern{"HH"}, "Mars/Olympus", "en_US_POSIX"), "12");
    Localization::testing::clearDateFormatters();
    EXPECT_EQ(Localization::date(december12Noon, DatePattern{"HH"}, "Mars/Olympus", "en_US_POSIX"), "12");
    EXPECT_EQ(Localization::date(december12Noon, DatePattern{"HH"}, "", "en_US_POSIX"), "12");
    const std::vector<std::string> messages = sink.messages();
    ASSERT_EQ(messages.size(), 2u) << "once per identifier";
    EXPECT_NE(messages[0].find("Mars/Olympus"), std::string::npos) << messages[0];
    EXPECT_EQ(Localization::date(december12Noon, DatePattern{"HH"}, "Europe/Berlin", "en_US_POSIX"), "13");
}

TEST_F(DateFormatting, FormattersAreSharedSafelyBetweenThreads) {
    PreferenceScope english(Language::english);
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&wrong] {
            for (int i = 0; i < 200; ++i) {
                if (Localization::date(march5Morning, DatePattern{"HH:mm"}, "UTC", "en_US_POSIX") != "09:05") ++wrong;
                if (Localization::date(march5Evening, DatePattern{"HH:mm"}, "UTC", "en_US_POSIX") != "21:07") ++wrong;
                if (Localization::date(december12Noon, DateTemplate{"MMMd"}, "UTC") != "Dec 12") ++wrong;
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(created, 2);
}

}  // namespace
