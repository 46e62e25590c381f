#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "semantic/Tree/NodeBounds.hpp"

namespace semantic {

// One accessibility element flattened for parsing, in depth-first document order with its depth.
// Its JSON form uses snake_case keys.
struct CapturedAccessibilityNode {
    std::string role;
    std::string text;
    std::uint8_t depth = 0;
    std::optional<NodeBounds> bounds;
    std::optional<bool> onScreen;
    bool offscreenGeometry = false;
    std::optional<std::string> automationID;
    std::optional<std::string> domIdentifier;
    std::optional<std::string> className;
    std::optional<std::string> value;
    std::optional<std::string> helpText;
    std::optional<std::string> url;
    std::optional<std::string> placeholder;
    std::optional<std::string> roleDescription;
    std::optional<std::string> subrole;
    std::optional<bool> isEnabled;
    std::optional<bool> isFocused;
    std::optional<bool> isSelected;
    std::optional<bool> isExpanded;
    std::optional<bool> isPassword;
    std::optional<bool> isKeyboardFocusable;

    bool operator==(const CapturedAccessibilityNode&) const = default;

    // "role", "text", "depth" and "offscreen_geometry" are always written; absent optionals are left
    // out. Reading requires "role"; a missing or null member takes its default; a wrongly typed
    // member or a depth outside 0...255 fails with Platform::DecodingError.
    nlohmann::json toJson() const;
    static CapturedAccessibilityNode fromJson(const nlohmann::json& value);
};

}  // namespace semantic
