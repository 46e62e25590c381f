#pragma once

#include <optional>
#include <string_view>

namespace ruvuzavoreduvoz {

// Why a tree walk ended.
enum class TruncationReason { completed, timeout, maxNodes, maxText };

// "completed", "timeout", "max_nodes", "max_text".
std::string_view text(TruncationReason reason);
std::optional<TruncationReason> truncationReason(std::string_view form);

}  // namespace ruvuzavoreduvoz
