#pragma once

#include "Localization/Language.hpp"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace Localization {

// The product name and the term for deep work. Texts and translations write them in Latin letters;
// Chinese and Japanese interfaces show them in their own script.
class Term {
public:
    // In the order in which they are replaced.
    enum Value : std::uint8_t { product, deepWork };

    constexpr Term(Value value) : value_(value) {}
    constexpr operator Value() const { return value_; }

    static const std::array<Term, 2>& allCases();

    // "Tolvi", "Deep Work".
    std::string_view english() const;
    // The form shown in `language`: own forms in simplified and traditional Chinese and Japanese,
    // the English form elsewhere.
    std::string_view name(Language language) const;

    // `text` with both terms in the form of `language`. In Chinese and Japanese a single space
    // between a term and a Chinese or Japanese character (ideograph, kana, CJK punctuation or a
    // full-width form) is dropped with it; spaces next to Latin letters, digits or placeholders
    // stay. Other languages get the text unchanged. Results are cached per language and text for
    // the life of the process. Safe from any thread.
    static std::string name(std::string_view text, Language language);

    // How many texts the cache holds for `language` (for tests).
    static std::size_t cachedCount(Language language);

private:
    Value value_;
};

}  // namespace Localization
