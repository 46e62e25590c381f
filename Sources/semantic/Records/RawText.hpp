#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace semantic::detail {

// The case whose raw text is exactly `text` (case numbers are positions in `texts`).
template <class Enum, std::size_t N>
std::optional<Enum> caseWithRawText(const std::array<std::string_view, N>& texts, std::string_view text) {
    for (std::size_t i = 0; i < N; ++i) {
        if (texts[i] == text) return static_cast<Enum>(i);
    }
    return std::nullopt;
}

}  // namespace semantic::detail
