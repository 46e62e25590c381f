#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace LocalStore::StoredText {

// The part of `text` before its first NUL: what SQLite keeps of a text bound without a length.
inline std::string_view cutAtNul(std::string_view text) { return text.substr(0, text.find('\0')); }

inline std::optional<std::string> cutAtNul(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    return std::string(cutAtNul(std::string_view(*text)));
}

}  // namespace LocalStore::StoredText
