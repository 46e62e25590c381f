#pragma once

// Unicode text helpers over UTF-8 `std::string` / `std::string_view`.
//
// Three units of length are kept apart: grapheme clusters (what the user sees as one character),
// Unicode scalars, and UTF-8 bytes. Equality of texts is canonical equivalence ("é" written
// precomposed equals "e" followed by U+0301); stored text is never normalised, only the keys built
// for comparing it are.
//
// Input that is not valid UTF-8 is read as if every maximal ill-formed subsequence were one U+FFFD,
// the same reading `repairUtf8` writes out. Text from outside is repaired where it enters.

#include <algorithm>
#include <compare>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Platform::Text {

// ---- Scalars and UTF-8 ----

// Decodes the scalar that starts at `offset` and moves `offset` past it. An ill-formed sequence
// gives U+FFFD and moves past its maximal subpart. `offset` must be below `text.size()`.
char32_t nextScalar(std::string_view text, std::size_t& offset);

// Appends the UTF-8 form of `scalar`; a surrogate or a value above U+10FFFF is written as U+FFFD.
void appendScalar(std::string& out, char32_t scalar);

bool isValidUtf8(std::string_view text);

// `text` with every maximal ill-formed subsequence replaced by U+FFFD (the Unicode practice of
// maximal subparts); valid text is returned unchanged.
std::string repairUtf8(std::string_view text);

// Repairs texts where they are held, as `repairUtf8` does: every text of a list, a present optional.
void repairInPlace(std::string& text);
void repairInPlace(std::optional<std::string>& text);
void repairInPlace(std::vector<std::string>& texts);

bool isAscii(std::string_view text);

std::size_t scalarCount(std::string_view text);

// The first `count` scalars of `text`.
std::string_view scalarPrefix(std::string_view text, std::size_t count);

// The longest prefix of `text` of at most `limit` UTF-8 bytes that ends between two scalars. It may
// split a grapheme cluster; nothing is added. A limit of zero or less gives the empty text.
std::string_view boundedBytes(std::string_view text, std::int64_t limit);

// ---- Grapheme clusters (extended) ----

std::size_t graphemeCount(std::string_view text);

// The first `count` grapheme clusters of `text`; a cluster is never split.
std::string_view graphemePrefix(std::string_view text, std::size_t count);

std::vector<std::string_view> graphemes(std::string_view text);

// ---- Canonical equivalence ----

// The NFC form of `text`, for use as a comparison key.
std::string normalized(std::string_view text);

bool canonicallyEqual(std::string_view a, std::string_view b);

// Optional texts: both absent, or both present and canonically equal. (A template, so that plain
// texts never convert to optionals and make a call ambiguous.)
template <std::same_as<std::string> String>
bool canonicallyEqual(const std::optional<String>& a, const std::optional<String>& b) {
    return a.has_value() == b.has_value() && (!a || canonicallyEqual(std::string_view(*a), std::string_view(*b)));
}

// Lists of texts: the same length, and canonically equal at every position.
template <std::same_as<std::string> String>
bool canonicallyEqual(const std::vector<String>& a, const std::vector<String>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const String& x, const String& y) {
        return canonicallyEqual(std::string_view(x), std::string_view(y));
    });
}

// Orders texts by the scalar values of their NFC forms; consistent with `canonicallyEqual`.
std::strong_ordering canonicalCompare(std::string_view a, std::string_view b);

// A hash consistent with `canonicallyEqual`.
std::size_t canonicalHash(std::string_view text);

// Whether `part` occurs in `text` when canonically equivalent sequences count as equal. A match
// starts and ends between grapheme clusters. The empty part is contained in every text.
bool containsCanonically(std::string_view text, std::string_view part);

// Function objects for containers keyed by canonical equivalence.
struct CanonicalHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return canonicalHash(text); }
};
struct CanonicalEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const { return canonicallyEqual(a, b); }
};
struct CanonicalLess {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const { return canonicalCompare(a, b) < 0; }
};

// ---- Case ----

// The Unicode default (root locale) case mappings, independent of the user's locale.
std::string lowercased(std::string_view text);
// Only the ASCII letters A to Z lowered, every other byte as it is: for texts whose case rules are
// ASCII's (URL schemes and hosts, file extensions, class-name markers).
char asciiLower(char c);
std::string asciiLowercased(std::string_view text);
std::string uppercased(std::string_view text);

// Full Unicode case folding (no locale).
std::string caseFolded(std::string_view text);

// Case-insensitive comparison without a locale: full case folding, canonically equivalent texts
// equal ("Straße" equals "STRASSE").
bool equalIgnoringCase(std::string_view a, std::string_view b);
std::strong_ordering compareIgnoringCase(std::string_view a, std::string_view b);

// Case-insensitive containment under the user's locale (`locale` empty: the process's default
// locale, else an ICU locale id such as "tr_TR"). Both texts are lower-cased under the locale, then
// case-folded and put in NFC, and `part` is searched in `text` on grapheme cluster boundaries. So
// the test follows the locale's letters (Turkish dotted and dotless i), ignores case and is
// canonical-equivalence aware, but it does not ignore accents. The empty part is never contained.
bool localizedContainsIgnoringCase(std::string_view text, std::string_view part,
                                   std::string_view locale = {});

// Containment ignoring case: when both texts are ASCII, a plain substring test after lowering
// ASCII letters (the empty part is contained in every text); otherwise
// `localizedContainsIgnoringCase` under the user's locale (the empty part is never contained).
bool containsIgnoringCase(std::string_view text, std::string_view part);

// ---- White space ----

enum class CharacterClass {
    // General categories Zs, Zl and Zp, the tab, U+000A to U+000D and U+0085. What trimming removes
    // unless said otherwise.
    whitespacesAndNewlines,
    // General category Zs and the tab.
    whitespaces,
    // U+000A to U+000D, U+0085, U+2028 and U+2029.
    newlines,
    // The Unicode White_Space property.
    whiteSpace,
};

bool isMember(char32_t scalar, CharacterClass characterClass);
bool isWhiteSpace(char32_t scalar);  // the White_Space property

// Removes the scalars of `characterClass` from both ends / the start / the end.
std::string_view trim(std::string_view text,
                      CharacterClass characterClass = CharacterClass::whitespacesAndNewlines);
std::string_view trimStart(std::string_view text,
                           CharacterClass characterClass = CharacterClass::whitespacesAndNewlines);
std::string_view trimEnd(std::string_view text,
                         CharacterClass characterClass = CharacterClass::whitespacesAndNewlines);

// The pieces of `text` between scalars of `characterClass`; empty pieces are dropped.
std::vector<std::string_view> split(std::string_view text, CharacterClass characterClass);

// The words of `text`: maximal runs of grapheme clusters whose first scalar lacks the White_Space
// property. A cluster such as a space followed by a combining mark separates words and belongs to
// none; a carriage return followed by a line feed is one separator.
std::vector<std::string_view> words(std::string_view text);

// The words of `text` joined by single spaces.
std::string collapseWhiteSpace(std::string_view text);

}  // namespace Platform::Text
