#include "semantic/Support/BuiltinPattern.hpp"

namespace semantic {

BuiltinPattern::BuiltinPattern(std::string_view pattern)
    : regex_(::Platform::Regex::compile(pattern, ::Platform::Regex::Options{.timeLimit = builtinPatternTimeLimit})) {}

std::optional<::Platform::RegexMatch> BuiltinPattern::search(std::string_view subject) const {
    try {
        return regex_.search(subject);
    } catch (const ::Platform::RegexError&) {
        return std::nullopt;
    }
}

std::string BuiltinPattern::replacingFirst(std::string_view subject, std::string_view replacement) const {
    try {
        return regex_.replaceFirst(subject, replacement);
    } catch (const ::Platform::RegexError&) {
        return std::string(subject);
    }
}

}  // namespace semantic
