#include "Localization/Localization.hpp"

#include "PreferenceScope.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using Localization::Language;

namespace {

TEST(Localization, PreferenceDecidesUntilItIsTakenBack) {
    EXPECT_EQ(Localization::preference(), std::nullopt);
    EXPECT_EQ(Localization::language(), Localization::system());
    {
        PreferenceScope korean(Language::korean);
        EXPECT_EQ(Localization::preference(), Language::korean);
        EXPECT_EQ(Localization::language(), Language::korean);
        EXPECT_EQ(Localization::locale(), "ko");
        Localization::setPreference(Language::brazilianPortuguese);
        EXPECT_EQ(Localization::locale(), "pt-BR");
    }
    EXPECT_EQ(Localization::preference(), std::nullopt);
    EXPECT_EQ(Localization::language(), Localization::system());
}

TEST(Localization, PreferenceIsSafeFromAnyThread) {
    PreferenceScope start(Language::english);
    std::atomic<bool> sawInvalid{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t, &sawInvalid] {
            for (int i = 0; i < 2000; ++i) {
                const Language chosen = Language::allCases()[static_cast<std::size_t>(t * 5 + i) % Language::count];
                if (i % 2 == 0) Localization::setPreference(chosen);
                Language seen = Localization::language();
                if (static_cast<Language::Value>(seen) >= Language::count) sawInvalid = true;
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_FALSE(sawInvalid);
    EXPECT_TRUE(Localization::preference().has_value());
}

}  // namespace
