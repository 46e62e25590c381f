#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "Platform/Foundation/Regex.hpp"

namespace semantic {

// The work limit of the system's own patterns when they run over texts read from a window (titles,
// page texts): the engine's step-counted limit, so a given text always stops at the same point.
inline constexpr std::int32_t builtinPatternTimeLimit = 20;

// A pattern of the parsers themselves, run over outside text. A search that runs past the work limit
// or that the engine gives up is no match: a parser never throws through a pattern.
class BuiltinPattern {
public:
    // Throws Platform::RegexError for an invalid pattern (a programming error, found by the tests).
    explicit BuiltinPattern(std::string_view pattern);

    std::optional<::Platform::RegexMatch> search(std::string_view subject) const;
    bool isFound(std::string_view subject) const { return search(subject).has_value(); }
    // The subject with its first match replaced ("$n" stands for group n); the subject unchanged
    // when there is no match or the search stops at the work limit.
    std::string replacingFirst(std::string_view subject, std::string_view replacement) const;

    const ::Platform::Regex& regex() const { return regex_; }

private:
    ::Platform::Regex regex_;
};

}  // namespace semantic
