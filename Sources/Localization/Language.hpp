#pragma once

#include "Platform/Foundation/JsonFwd.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace Localization {

// One of the interface languages. The raw value is also the language's locale identifier.
class Language {
public:
    // In the order of the language picker.
    enum Value : std::uint8_t {
        english,
        simplifiedChinese,
        japanese,
        traditionalChinese,
        korean,
        french,
        german,
        italian,
        spanish,
        brazilianPortuguese,
        europeanPortuguese,
        dutch,
        danish,
        norwegian,
        swedish,
        turkish,
        vietnamese,
    };
    static constexpr std::size_t count = 17;

    constexpr Language(Value value) : value_(value) {}
    constexpr operator Value() const { return value_; }

    // "en", "zh-Hans", "pt-BR", ...
    std::string_view rawValue() const;
    std::string_view id() const { return rawValue(); }
    // The locale identifier of the language: its raw value.
    std::string_view locale() const { return rawValue(); }
    // The language's own name ("简体中文", "Português (Brasil)").
    std::string_view name() const;

    static std::optional<Language> fromRawValue(std::string_view rawValue);
    static const std::array<Language, count>& allCases();

    // The interface language for one system language identifier: BCP 47 ("zh-Hant-HK"), the
    // underscore form ("zh_HK") or a POSIX locale name ("zh_TW.UTF-8", "pt_BR@euro"). Chinese goes
    // by script, else by region (Taiwan, Hong Kong and Macao are traditional); Portuguese without a
    // region or in Brazil is Brazilian; "nb", "no" and "nn" are Norwegian; other languages match by
    // their code alone. Nothing for an unsupported language, an unparsable identifier, the empty
    // text and the POSIX locales "C" and "POSIX".
    static std::optional<Language> matching(std::string_view identifier);

    // The first identifier, in list order, that `matching` accepts; English when none does.
    static Language preferred(std::span<const std::string> identifiers);

    // The JSON form is the raw value; any other text fails to decode (dataCorrupted).
    nlohmann::json toJson() const;
    static Language fromJson(const nlohmann::json& json);

private:
    Value value_;
};

}  // namespace Localization

template <>
struct std::hash<Localization::Language> {
    std::size_t operator()(Localization::Language language) const noexcept {
        return std::hash<int>{}(static_cast<Localization::Language::Value>(language));
    }
};
