#pragma once

#include "Platform/Foundation/JsonFwd.hpp"

#include <array>
#include <optional>
#include <string_view>
#include <utility>

namespace ruvuzavoreduvoz {

// Why a tree walk ended.
enum class TruncationReason { completed, timeout, maxNodes, maxText };

// "completed", "timeout", "max_nodes", "max_text".
std::string_view text(TruncationReason reason);
std::optional<TruncationReason> truncationReason(std::string_view form);

}  // namespace ruvuzavoreduvoz

template <>
struct Platform::Json::EnumText<ruvuzavoreduvoz::TruncationReason> {
    using E = ruvuzavoreduvoz::TruncationReason;
    static constexpr std::array cases{
        std::pair{E::completed, std::string_view("completed")},
        std::pair{E::timeout, std::string_view("timeout")},
        std::pair{E::maxNodes, std::string_view("max_nodes")},
        std::pair{E::maxText, std::string_view("max_text")},
    };
};
