#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "semantic/Tree/NodeBounds.hpp"

namespace semantic {

// One node inside a SemanticTree: a fixed row of 32-bit slots, its class run length, flags and bounds.
struct TreeNode {
    enum Slot : std::size_t {
        parentSlot = 0,
        firstChildSlot = 1,
        nextSiblingSlot = 2,
        roleSlot = 3,
        subroleSlot = 4,
        textSlot = 5,
        titleSlot = 6,
        valueSlot = 7,
        descriptionSlot = 8,
        identifierSlot = 9,
        domIdentifierSlot = 10,
        classStartSlot = 11,
        urlSlot = 12,
    };
    static constexpr std::size_t slotCount = 13;

    // 0xFFFFFFFF in a slot means none.
    std::array<std::uint32_t, slotCount> fields{};
    std::uint16_t classLength = 0;
    std::uint16_t flags = 0;
    std::optional<NodeBounds> bounds;

    bool operator==(const TreeNode&) const = default;
};

}  // namespace semantic
