#pragma once

#include "Platform/Foundation/JsonFwd.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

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

namespace Platform::Json {

template <>
struct EnumText<semantic::AccessibilityAttribute> {
    using E = semantic::AccessibilityAttribute;
    static constexpr std::array cases{
        std::pair{E::role, std::string_view("role")},
        std::pair{E::subrole, std::string_view("subrole")},
        std::pair{E::title, std::string_view("title")},
        std::pair{E::description, std::string_view("description")},
        std::pair{E::value, std::string_view("value")},
        std::pair{E::children, std::string_view("children")},
        std::pair{E::identifier, std::string_view("identifier")},
        std::pair{E::domIdentifier, std::string_view("dom_identifier")},
        std::pair{E::domClasses, std::string_view("dom_classes")},
        std::pair{E::frame, std::string_view("frame")},
    };
};

}  // namespace Platform::Json
