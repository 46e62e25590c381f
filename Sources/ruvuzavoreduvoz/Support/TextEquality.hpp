#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/Text.hpp"

// Equality and repair of the texts held by this module's records. Texts compare by canonical
// equivalence; stored text is never normalised.
namespace ruvuzavoreduvoz::detail {

inline bool sameText(const std::string& a, const std::string& b) { return Platform::Text::canonicallyEqual(a, b); }

inline bool sameText(const std::optional<std::string>& a, const std::optional<std::string>& b) {
    if (a.has_value() != b.has_value()) return false;
    return !a || Platform::Text::canonicallyEqual(*a, *b);
}

inline bool sameTexts(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (!Platform::Text::canonicallyEqual(a[i], b[i])) return false;
    }
    return true;
}

inline void repair(std::string& text) {
    if (!Platform::Text::isValidUtf8(text)) text = Platform::Text::repairUtf8(text);
}

inline void repair(std::optional<std::string>& text) {
    if (text) repair(*text);
}

inline void repair(std::vector<std::string>& texts) {
    for (auto& text : texts) repair(text);
}

}  // namespace ruvuzavoreduvoz::detail
