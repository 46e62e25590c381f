#pragma once

// The detection rules behind `Privacy::redact`, for the redaction code and its tests.

#include "Platform/Foundation/Regex.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ruvuzavoreduvoz::Privacy {

// What one text holds, counted once, so that a rule can be skipped cheaply when the text lacks
// something every match of the rule needs. Each skip test states a necessary condition only: a
// skipped rule could not have matched, so skipping never changes a result.
class TextFacts {
public:
    explicit TextFacts(std::string_view text);

    std::string_view text() const { return text_; }
    std::size_t size() const { return text_.size(); }

    // How often the ASCII character `c` occurs.
    std::size_t count(char c) const { return counts_[static_cast<unsigned char>(c) & 0x7F]; }
    bool has(char c) const { return count(c) > 0; }
    // The number of characters that `\d` matches (general category Nd, in any script).
    std::size_t digits() const { return digits_; }
    // The longest run of consecutive such digits.
    std::size_t longestDigitRun() const { return longestDigitRun_; }
    // The longest run of consecutive token characters (ASCII letters, digits, "_" and "-").
    std::size_t longestTokenRun() const { return longestTokenRun_; }
    std::size_t asciiUppercase() const { return asciiUppercase_; }

    bool contains(std::string_view literal) const { return text_.find(literal) != std::string_view::npos; }
    template <std::size_t N>
    bool containsAny(const std::array<std::string_view, N>& literals) const {
        for (std::string_view literal : literals) {
            if (contains(literal)) return true;
        }
        return false;
    }
    bool containsAny(const std::vector<std::string>& literals) const;

    // Whether a caseless ("(?i)") rule could find `keyword` (lowercase ASCII letters and digits):
    // true when the text holds it in any mix of ASCII cases, and always when the text holds a
    // character whose case folding yields ASCII letters (the Kelvin sign, "ſ", "ß", the "ﬁ"
    // ligatures, ...), since only the rule itself can then tell.
    bool mayHoldCaseless(std::string_view keyword) const;

private:
    std::string_view text_;
    std::array<std::size_t, 128> counts_{};
    std::size_t digits_ = 0;
    std::size_t longestDigitRun_ = 0;
    std::size_t longestTokenRun_ = 0;
    std::size_t asciiUppercase_ = 0;
    bool foldsToAscii_ = false;
    mutable std::optional<std::string> lowered_;
};

// Whether the full case folding of `scalar` (not itself ASCII) holds an ASCII letter, which lets
// a caseless pattern written in ASCII match it.
bool foldsToAsciiLetter(char32_t scalar);

struct RedactionRule {
    std::string_view name;
    // "[" + name + "]", or "[PASSWORD]" for labelled passwords.
    std::string marker;
    // The replacement in the engine's syntax: "[NAME]", "[NAME]$1" for the rules that give back
    // the character after the token, "[PASSWORD]" for labelled passwords.
    std::string replacement;
    Platform::Regex regex;
    // False only when the rule cannot match the text.
    std::function<bool(const TextFacts&)> mayMatch;
};

// The 51 rules in the order they are applied. Built once, on first use; immutable afterwards and
// safe to use from any thread.
const std::vector<RedactionRule>& redactionRules();

// `redact` without the skip tests: every rule is searched. Gives the same result as `redact`; for
// the tests that check exactly that.
std::string redactCheckingEveryRule(std::string_view text);

}  // namespace ruvuzavoreduvoz::Privacy
