#pragma once

// The translation tables. Simplified Chinese is the source language: its texts are the keys, so it
// has no table.

#include "Localization/Language.hpp"

#include <array>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace Localization {

struct Translation {
    std::string_view key;
    std::string_view text;
};

// The compiled-in table written for `language`: every key once, in table order. Empty for
// simplified Chinese.
std::span<const Translation> translationList(Language language);

// What the simplified Chinese interface shows for the few keys whose text names another desktop
// system or its on-device model, in place of the key itself. Every other key is shown as it is.
std::span<const Translation> simplifiedChineseDisplayTexts();

// The effective tables: each language's list on top of the entry "App" -> "App". The texts are
// viewed, not copied: the lists must outlive the tables.
class Translations {
public:
    using Lists = std::function<std::span<const Translation>(Language)>;

    Translations(const Lists& lists, std::span<const Translation> simplifiedChineseDisplay);

    // The compiled-in tables, built once per process on first use.
    static const Translations& compiled();

    // The text for `key` in `language` (see Localization::text).
    std::string text(std::string_view key, Language language) const;

    // The keys of the effective table of `language`; empty for simplified Chinese.
    std::unordered_set<std::string_view> keys(Language language) const;

private:
    using Table = std::unordered_map<std::string_view, std::string_view>;

    std::array<Table, Language::count> tables_;
    Table simplifiedChineseDisplay_;
};

}  // namespace Localization
