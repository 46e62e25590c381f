#include "semantic/Records/AccessibilityAttribute.hpp"

#include "Platform/Foundation/Json.hpp"

namespace semantic {

std::string_view rawValue(AccessibilityAttribute attribute) { return ::Platform::Json::enumText(attribute); }

std::optional<AccessibilityAttribute> accessibilityAttributeFromRaw(std::string_view text) {
    return ::Platform::Json::enumFromText<AccessibilityAttribute>(text);
}

}  // namespace semantic
