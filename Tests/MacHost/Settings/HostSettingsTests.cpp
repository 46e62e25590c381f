#include "MacHost/Settings/HostSettings.hpp"

#include "MacHost/ShellTestSupport.hpp"
#include "Platform/Foundation/CodingError.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace MacHost {
namespace {

using Localization::Language;
using Platform::UserDefaults;

UserDefaults::Data bytes(const std::string& text) { return UserDefaults::Data(text.begin(), text.end()); }

std::string storedText(const UserDefaults& defaults) {
    const std::optional<UserDefaults::Data> data = defaults.data(HostSettings::defaultsKey);
    return data ? std::string(data->begin(), data->end()) : std::string("<none>");
}

// The user's defaults file in a temporary configuration folder.
class HostSettingsTests : public ::testing::Test {
protected:
    testing::TemporaryFolder folder_;
    Platform::FileDefaults defaults_{folder_.path() / "tolvi"};
};

TEST_F(HostSettingsTests, LoadReadsTheStoredValueOrFailsWritingNothing) {
    struct Case {
        const char* name;
        std::optional<UserDefaults::Value> stored;
        std::optional<HostSettings> loaded;  // none: load fails
    };
    const HostSettings defaults;
    const std::vector<Case> cases{
        {"nothing stored", std::nullopt, defaults},
        {"the defaults", bytes(R"({"theme":{"shape":"frame","color":"ink"}})"), defaults},
        {"a theme and a language", bytes(R"({"theme":{"shape":"drop","color":"cream"},"language":"pt-BR"})"),
         HostSettings{{TolviShape::drop, TolviColor::cream}, Language::brazilianPortuguese}},
        {"keys in another order", bytes(R"({"language":"zh-Hans","theme":{"color":"red","shape":"wide"}})"),
         HostSettings{{TolviShape::wide, TolviColor::red}, Language::simplifiedChinese}},
        {"a null language", bytes(R"({"theme":{"shape":"frame","color":"ink"},"language":null})"), defaults},
        {"an extra key", bytes(R"({"theme":{"shape":"frame","color":"ink"},"extra":{"a":[1]}})"), defaults},
        {"a text value under the key", UserDefaults::Value(std::string(R"({"theme":{"shape":"drop"}})")), defaults},
        {"an integer under the key", UserDefaults::Value(std::int64_t{3}), defaults},
        {"a code in other letter case", bytes(R"({"theme":{"shape":"frame","color":"ink"},"language":"PT-BR"})"),
         std::nullopt},
        {"an unknown code", bytes(R"({"theme":{"shape":"frame","color":"ink"},"language":"xx"})"), std::nullopt},
        {"a language of the wrong type", bytes(R"({"theme":{"shape":"frame","color":"ink"},"language":1})"),
         std::nullopt},
        {"a theme without color", bytes(R"({"theme":{"shape":"frame"}})"), std::nullopt},
        {"an unknown shape", bytes(R"({"theme":{"shape":"square","color":"ink"}})"), std::nullopt},
        {"no theme", bytes(R"({"language":"en"})"), std::nullopt},
        {"a null theme", bytes(R"({"theme":null})"), std::nullopt},
        {"not an object", bytes(R"([{"theme":{"shape":"frame","color":"ink"}}])"), std::nullopt},
        {"bytes that are not JSON", bytes("{\"theme\":\xff"), std::nullopt},
        {"empty data", bytes(""), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.stored) {
            defaults_.set(HostSettings::defaultsKey, *c.stored);
        } else {
            defaults_.remove(HostSettings::defaultsKey);
        }
        const std::string fileBefore = testing::readFile(defaults_.folder() / "defaults.json");
        if (c.loaded) {
            EXPECT_EQ(HostSettings::load(defaults_), *c.loaded);
        } else {
            EXPECT_THROW(HostSettings::load(defaults_), Platform::DecodingError);
        }
        EXPECT_EQ(testing::readFile(defaults_.folder() / "defaults.json"), fileBefore);
        EXPECT_EQ(defaults_.value(HostSettings::defaultsKey), c.stored);
    }
}

TEST_F(HostSettingsTests, SaveStoresCompactJsonDataThemeFirstAndNoNullLanguage) {
    struct Case {
        const char* name;
        HostSettings settings;
        std::string stored;
    };
    const std::vector<Case> cases{
        {"the defaults", HostSettings{}, R"({"theme":{"shape":"frame","color":"ink"}})"},
        {"Brazilian Portuguese", HostSettings{{}, Language::brazilianPortuguese},
         R"({"theme":{"shape":"frame","color":"ink"},"language":"pt-BR"})"},
        {"another theme", HostSettings{{TolviShape::hexagon, TolviColor::turquoise}, Language::traditionalChinese},
         R"({"theme":{"shape":"hexagon","color":"turquoise"},"language":"zh-Hant"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        defaults_.set(HostSettings::defaultsKey, std::string("an older text value"));
        c.settings.save(defaults_);
        EXPECT_EQ(storedText(defaults_), c.stored);
        EXPECT_EQ(defaults_.text(HostSettings::defaultsKey), std::nullopt);
        // Another reader of the same file sees it.
        EXPECT_EQ(HostSettings::load(Platform::FileDefaults(defaults_.folder())), c.settings);
    }
}

TEST_F(HostSettingsTests, LoadingAndSavingAgainDropsANullLanguageAndExtraKeys) {
    for (const std::string stored : {R"({"extra":true,"theme":{"shape":"frame","color":"ink","x":1},"language":null})",
                                     R"({"language":"ja","theme":{"color":"ink","shape":"frame"},"more":[]})"}) {
        SCOPED_TRACE(stored);
        defaults_.set(HostSettings::defaultsKey, bytes(stored));
        const HostSettings loaded = HostSettings::load(defaults_);
        loaded.save(defaults_);
        EXPECT_EQ(storedText(defaults_), loaded.language ? R"({"theme":{"shape":"frame","color":"ink"},"language":"ja"})"
                                                         : R"({"theme":{"shape":"frame","color":"ink"}})");
    }
}

TEST(HostSettingsRoundTripTests, EveryThemeAndLanguageComesBackAsSaved) {
    Platform::InMemoryDefaults defaults;
    std::vector<std::optional<Language>> languages{std::nullopt};
    for (Language language : Language::allCases()) languages.emplace_back(language);
    for (TolviShape shape : allShapes) {
        for (TolviColor color : allColors) {
            for (const std::optional<Language>& language : languages) {
                const HostSettings settings{{shape, color}, language};
                settings.save(defaults);
                ASSERT_EQ(HostSettings::load(defaults), settings) << storedText(defaults);
            }
        }
    }
}

}  // namespace
}  // namespace MacHost
