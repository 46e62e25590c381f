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
#include <vector>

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

// Collects, while it lives, the keys that `text` (and so `localized`) looks up on the thread that
// made it, in order; records made later on the same thread collect instead until they end. For
// checks that a drawing only asks for keys a table holds.
class LookupRecord {
public:
    LookupRecord();
    ~LookupRecord();
    LookupRecord(const LookupRecord&) = delete;
    LookupRecord& operator=(const LookupRecord&) = delete;

    const std::vector<std::string>& keys() const { return keys_; }

private:
    friend std::string text(std::string_view, std::optional<Language>);
    std::vector<std::string> keys_;
    LookupRecord* outer_;
};

}  // namespace Localization
