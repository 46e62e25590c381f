#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include <nlohmann/json_fwd.hpp>

namespace semantic {

// The index of a node in a SemanticTree. Items name the nodes they were read from by it.
struct NodeId {
    std::uint32_t rawValue = 0;

    // The mark for "none" inside a node's slots; never the id of a node.
    static constexpr std::uint32_t none = 0xFFFFFFFFu;

    constexpr NodeId() = default;
    constexpr explicit NodeId(std::uint32_t raw) : rawValue(raw) {}

    constexpr bool operator==(const NodeId&) const = default;
    constexpr auto operator<=>(const NodeId&) const = default;

    // JSON form: the bare number.
    nlohmann::json toJson() const;
    static NodeId fromJson(const nlohmann::json& value);
};

}  // namespace semantic

template <>
struct std::hash<semantic::NodeId> {
    std::size_t operator()(semantic::NodeId id) const noexcept { return std::hash<std::uint32_t>{}(id.rawValue); }
};
