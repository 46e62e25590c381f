// What the walk's desktop tests read of the fixture's window before they walk it: the element a
// reading names, and an element's frame on screen.
#pragma once

#include "Platform/Accessibility/Accessibility.hpp"
#include "ruvuzavoreduvoz/Snapshot/Rect.hpp"

#include <optional>
#include <variant>

namespace Testing {

// The element a reading names; none for no value or a value of another kind.
inline std::optional<Platform::AccessibilityElement> elementOf(const Platform::AccessibilityReading& reading) {
    if (!reading) return std::nullopt;
    if (const auto* element = std::get_if<Platform::AccessibilityElement>(&*reading)) return *element;
    return std::nullopt;
}

// Where `element` lies on screen; none while it does not say both its position and its size.
inline std::optional<ruvuzavoreduvoz::Rect> frameOf(Platform::Accessibility& layer, const Platform::AccessibilityElement& element) {
    namespace Attr = Platform::AccessibilityAttribute;
    const auto position = layer.value(element, Attr::position);
    const auto size = layer.value(element, Attr::size);
    if (!position || !size) return std::nullopt;
    const auto* point = std::get_if<Platform::AccessibilityPoint>(&*position);
    const auto* extent = std::get_if<Platform::AccessibilitySize>(&*size);
    if (!point || !extent) return std::nullopt;
    return ruvuzavoreduvoz::Rect{point->x, point->y, extent->width, extent->height};
}

}  // namespace Testing
