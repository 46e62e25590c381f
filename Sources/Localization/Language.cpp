#include "Localization/Language.hpp"

#include "Platform/Foundation/Json.hpp"

#include <unicode/locid.h>

#include <algorithm>

namespace Localization {

namespace {

struct Description {
    std::string_view rawValue;
    std::string_view name;
};

// Indexed by Language::Value.
constexpr std::array<Description, Language::count> descriptions{{
    {"en", "English"},
    {"zh-Hans", "简体中文"},
    {"ja", "日本語"},
    {"zh-Hant", "繁體中文"},
    {"ko", "한국어"},
    {"fr", "Français"},
    {"de", "Deutsch"},
    {"it", "Italiano"},
    {"es", "Español"},
    {"pt-BR", "Português (Brasil)"},
    {"pt-PT", "Português (Portugal)"},
    {"nl", "Nederlands"},
    {"da", "Dansk"},
    {"nb", "Norsk bokmål"},
    {"sv", "Svenska"},
    {"tr", "Türkçe"},
    {"vi", "Tiếng Việt"},
}};

struct Components {
    std::string language;
    std::string script;
    std::string region;
};

// The language, script and region of an identifier, or nothing when it cannot be parsed. A POSIX
// locale name loses its codeset and modifier ("pt_BR.UTF-8@euro" is read as "pt-BR").
std::optional<Components> parse(std::string_view identifier) {
    std::string tag(identifier.substr(0, identifier.find_first_of(".@")));
    std::replace(tag.begin(), tag.end(), '_', '-');
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale locale = icu::Locale::forLanguageTag(tag, status);
    if (U_FAILURE(status) || locale.isBogus()) return std::nullopt;
    return Components{locale.getLanguage(), locale.getScript(), locale.getCountry()};
}

}  // namespace

std::string_view Language::rawValue() const { return descriptions[value_].rawValue; }

std::string_view Language::name() const { return descriptions[value_].name; }

std::optional<Language> Language::fromRawValue(std::string_view rawValue) {
    for (Language language : allCases()) {
        if (language.rawValue() == rawValue) return language;
    }
    return std::nullopt;
}

const std::array<Language, Language::count>& Language::allCases() {
    static constexpr std::array<Language, count> cases{
        english, simplifiedChinese, japanese, traditionalChinese, korean,  french,
        german,  italian,           spanish,  brazilianPortuguese, europeanPortuguese,
        dutch,   danish,            norwegian, swedish,            turkish, vietnamese};
    return cases;
}

std::optional<Language> Language::matching(std::string_view identifier) {
    std::optional<Components> components = parse(identifier);
    if (!components || components->language.empty()) return std::nullopt;
    const std::string& code = components->language;
    const std::string& region = components->region;
    if (code == "zh") {
        if (components->script == "Hant") return traditionalChinese;
        if (components->script == "Hans") return simplifiedChinese;
        if (region == "TW" || region == "HK" || region == "MO") return traditionalChinese;
        return simplifiedChinese;
    }
    if (code == "pt") return region.empty() || region == "BR" ? brazilianPortuguese : europeanPortuguese;
    if (code == "nb" || code == "no" || code == "nn") return norwegian;
    return fromRawValue(code);
}

Language Language::preferred(std::span<const std::string> identifiers) {
    for (const std::string& identifier : identifiers) {
        if (std::optional<Language> language = matching(identifier)) return *language;
    }
    return english;
}

nlohmann::json Language::toJson() const { return Platform::Json::encode(rawValue()); }

Language Language::fromJson(const nlohmann::json& json) {
    std::string text = Platform::Json::decode<std::string>(json);
    if (std::optional<Language> language = fromRawValue(text)) return *language;
    throw Platform::DecodingError(Platform::DecodingError::Kind::dataCorrupted, {},
                                  "Cannot initialize Language from invalid value \"" + text + "\"");
}

}  // namespace Localization
