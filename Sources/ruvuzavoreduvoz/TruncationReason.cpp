#include "ruvuzavoreduvoz/TruncationReason.hpp"

#include <array>
#include <cstddef>

namespace ruvuzavoreduvoz {
namespace {
constexpr std::array<std::string_view, 4> forms{"completed", "timeout", "max_nodes", "max_text"};
}

std::string_view text(TruncationReason reason) { return forms.at(static_cast<std::size_t>(reason)); }

std::optional<TruncationReason> truncationReason(std::string_view form) {
    for (std::size_t i = 0; i < forms.size(); ++i) {
        if (forms[i] == form) return static_cast<TruncationReason>(i);
    }
    return std::nullopt;
}

}  // namespace ruvuzavoreduvoz
