#include "Localization/Language.hpp"

#include "Platform/Foundation/Json.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using Localization::Language;

namespace {

TEST(Language, CasesInPickerOrderWithRawValuesAndOwnNames) {
    struct Row {
        Language language;
        std::string_view rawValue;
        std::string_view name;
    };
    const std::vector<Row> rows{
        {Language::english, "en", "English"},
        {Language::simplifiedChinese, "zh-Hans", "简体中文"},
        {Language::japanese, "ja", "日本語"},
        {Language::traditionalChinese, "zh-Hant", "繁體中文"},
        {Language::korean, "ko", "한국어"},
        {Language::french, "fr", "Français"},
        {Language::german, "de", "Deutsch"},
        {Language::italian, "it", "Italiano"},
        {Language::spanish, "es", "Español"},
        {Language::brazilianPortuguese, "pt-BR", "Português (Brasil)"},
        {Language::europeanPortuguese, "pt-PT", "Português (Portugal)"},
        {Language::dutch, "nl", "Nederlands"},
        {Language::danish, "da", "Dansk"},
        {Language::norwegian, "nb", "Norsk bokmål"},
        {Language::swedish, "sv", "Svenska"},
        {Language::turkish, "tr", "Türkçe"},
        {Language::vietnamese, "vi", "Tiếng Việt"},
    };
    ASSERT_EQ(Language::allCases().size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].rawValue);
        EXPECT_EQ(Language::allCases()[i], rows[i].language);
        EXPECT_EQ(rows[i].language.rawValue(), rows[i].rawValue);
        EXPECT_EQ(rows[i].language.id(), rows[i].rawValue);
        EXPECT_EQ(rows[i].language.locale(), rows[i].rawValue);
        EXPECT_EQ(rows[i].language.name(), rows[i].name);
        EXPECT_EQ(Language::fromRawValue(rows[i].rawValue), rows[i].language);
    }
}

TEST(Language, JsonFormIsTheRawValueAndNothingElseDecodes) {
    for (Language language : Language::allCases()) {
        nlohmann::json json = Platform::Json::encode(language);
        EXPECT_EQ(json, nlohmann::json(std::string(language.rawValue())));
        EXPECT_EQ(Platform::Json::decode<Language>(json), language);
    }
    for (const nlohmann::json& bad : {nlohmann::json("EN"), nlohmann::json("zh-hans"), nlohmann::json("pt_BR"),
                                      nlohmann::json("fi"), nlohmann::json("")}) {
        SCOPED_TRACE(bad.dump());
        try {
            Platform::Json::decode<Language>(bad);
            ADD_FAILURE() << "decoded";
        } catch (const Platform::DecodingError& error) {
            EXPECT_EQ(error.kind(), Platform::DecodingError::Kind::dataCorrupted);
        }
    }
    EXPECT_THROW(Platform::Json::decode<Language>(nlohmann::json(1)), Platform::DecodingError);
    // An absent language in a stored record means "follow the system".
    nlohmann::json record = nlohmann::json::parse(R"({"other": 1})");
    EXPECT_EQ(Platform::Json::optional<Language>(record, "language"), std::nullopt);
}

TEST(Language, MatchingSystemIdentifiers) {
    struct Case {
        std::string_view identifier;
        std::optional<Language> expected;
    };
    const std::vector<Case> cases{
        // Chinese: script first, then region.
        {"zh-Hant-HK", Language::traditionalChinese},
        {"zh-TW", Language::traditionalChinese},
        {"zh_HK", Language::traditionalChinese},
        {"zh-MO", Language::traditionalChinese},
        {"zh-Hant", Language::traditionalChinese},
        {"zh", Language::simplifiedChinese},
        {"zh-CN", Language::simplifiedChinese},
        {"zh-Hans-HK", Language::simplifiedChinese},
        {"zh-SG", Language::simplifiedChinese},
        {"zh-Hans", Language::simplifiedChinese},
        // Portuguese.
        {"pt", Language::brazilianPortuguese},
        {"pt-BR", Language::brazilianPortuguese},
        {"pt-PT", Language::europeanPortuguese},
        {"pt-AO", Language::europeanPortuguese},
        // Norwegian.
        {"no", Language::norwegian},
        {"nb-NO", Language::norwegian},
        {"nn", Language::norwegian},
        // The others by code.
        {"en-GB", Language::english},
        {"EN-gb", Language::english},
        {"ja-JP", Language::japanese},
        {"fr-CA", Language::french},
        {"fi", std::nullopt},
        {"", std::nullopt},
        // POSIX locale names.
        {"zh_TW.UTF-8", Language::traditionalChinese},
        {"zh_CN.GB18030", Language::simplifiedChinese},
        {"pt_BR@euro", Language::brazilianPortuguese},
        {"pt_PT.UTF-8@euro", Language::europeanPortuguese},
        {"de_AT.ISO-8859-1", Language::german},
        {"en_US.UTF-8", Language::english},
        {"nn_NO.UTF-8", Language::norwegian},
        {"C", std::nullopt},
        {"C.UTF-8", std::nullopt},
        {"POSIX", std::nullopt},
        {"fi_FI.UTF-8", std::nullopt},
        // Not identifiers.
        {"en--GB", std::nullopt},
        {"123", std::nullopt},
        {"und-TW", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.identifier);
        EXPECT_EQ(Language::matching(c.identifier), c.expected);
    }
}

TEST(Language, PreferredTakesTheFirstMatchInListOrder) {
    using List = std::vector<std::string>;
    EXPECT_EQ(Language::preferred(List{"fi-FI", "de-AT", "en"}), Language::german);
    EXPECT_EQ(Language::preferred(List{"C", "ko_KR.UTF-8", "ja"}), Language::korean);
    EXPECT_EQ(Language::preferred(List{}), Language::english);
    EXPECT_EQ(Language::preferred(List{"fi", "C", ""}), Language::english);
}

}  // namespace
