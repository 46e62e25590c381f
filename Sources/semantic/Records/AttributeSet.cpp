#include "semantic/Records/AttributeSet.hpp"

#include "Platform/Foundation/Json.hpp"

namespace semantic {

AttributeSet::AttributeSet(std::initializer_list<AccessibilityAttribute> attributes) {
    for (AccessibilityAttribute attribute : attributes) rawValue |= bit(attribute);
}

AttributeSet::AttributeSet(const std::vector<AccessibilityAttribute>& attributes) {
    for (AccessibilityAttribute attribute : attributes) rawValue |= bit(attribute);
}

bool AttributeSet::insert(AccessibilityAttribute attribute) {
    bool inserted = !contains(attribute);
    rawValue |= bit(attribute);
    return inserted;
}

bool AttributeSet::remove(AccessibilityAttribute attribute) {
    bool present = contains(attribute);
    rawValue = static_cast<std::uint16_t>(rawValue & ~bit(attribute));
    return present;
}

std::optional<AccessibilityAttribute> AttributeSet::update(AccessibilityAttribute attribute) {
    if (insert(attribute)) return std::nullopt;
    return attribute;
}

nlohmann::json AttributeSet::toJson() const { return rawValue; }

AttributeSet AttributeSet::fromJson(const nlohmann::json& value) {
    return AttributeSet(::Platform::Json::decode<std::uint16_t>(value));
}

}  // namespace semantic
