#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace semantic {

// The node attributes a parser may depend on; the case number is the attribute's bit in AttributeSet.
enum class AccessibilityAttribute : std::uint8_t {
    role = 0,
    subrole = 1,
    title = 2,
    description = 3,
    value = 4,
    children = 5,
    identifier = 6,
    domIdentifier = 7,
    domClasses = 8,
    frame = 9,
};

inline constexpr std::array<AccessibilityAttribute, 10> allAccessibilityAttributes{
    AccessibilityAttribute::role,          AccessibilityAttribute::subrole,    AccessibilityAttribute::title,
    AccessibilityAttribute::description,   AccessibilityAttribute::value,      AccessibilityAttribute::children,
    AccessibilityAttribute::identifier,    AccessibilityAttribute::domIdentifier,
    AccessibilityAttribute::domClasses,    AccessibilityAttribute::frame,
};

// "role", "subrole", "title", "description", "value", "children", "identifier", "dom_identifier",
// "dom_classes", "frame".
std::string_view rawValue(AccessibilityAttribute attribute);
std::optional<AccessibilityAttribute> accessibilityAttributeFromRaw(std::string_view text);

}  // namespace semantic
