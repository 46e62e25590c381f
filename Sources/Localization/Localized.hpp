#pragma once

// Text lookup. Interface texts are written in simplified Chinese, which is also their lookup key;
// placeholders are "%@" (the next argument) and "%1$@", "%2$@", "%3$@" (by position), and every
// argument is a text. Any thread may look up texts.

#include "Localization/Language.hpp"

#include <array>
#include <concepts>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>

namespace Localization {

// The text for `key` in `language`, or in the current language when none is given, without
// arguments inserted:
// - simplified Chinese: the key itself, with the product terms in Chinese script (Term.hpp);
// - a language whose table holds the key: the translation, with the terms in that language's form;
// - otherwise the English text as it stands (terms in Latin letters), else the key unchanged.
// Never empty for a non-empty key.
std::string text(std::string_view key, std::optional<Language> language = std::nullopt);

// The keys of the table of `language`, "App" included; empty for simplified Chinese.
std::unordered_set<std::string_view> keys(Language language);

// The text for `key` in the current language. Without arguments it is returned as it stands,
// placeholders and percent signs included.
std::string localized(std::string_view key);

// The text for `key` in the current language with `arguments` inserted in one pass: "%@" takes the
// next argument, "%n$@" the n-th, "%%" is one percent sign. Inserted texts are copied as they are,
// never looked up or read for placeholders. A placeholder without its argument stays as written.
std::string localized(std::string_view key, std::span<const std::string_view> arguments);

template <class... Arguments>
    requires(sizeof...(Arguments) > 0 && (std::convertible_to<const Arguments&, std::string_view> && ...))
std::string localized(std::string_view key, const Arguments&... arguments) {
    const std::array<std::string_view, sizeof...(Arguments)> list{std::string_view(arguments)...};
    return localized(key, std::span<const std::string_view>(list));
}

}  // namespace Localization
