#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "semantic/Records/AccessibilityAttribute.hpp"

namespace semantic {

// A set of AccessibilityAttribute as one 16-bit value: the attribute with case number n is bit n.
// Bits 10 to 15 name no attribute but are kept.
struct AttributeSet {
    std::uint16_t rawValue = 0;

    constexpr AttributeSet() = default;
    constexpr explicit AttributeSet(std::uint16_t raw) : rawValue(raw) {}
    AttributeSet(std::initializer_list<AccessibilityAttribute> attributes);
    explicit AttributeSet(const std::vector<AccessibilityAttribute>& attributes);

    static constexpr std::uint16_t bit(AccessibilityAttribute attribute) {
        return static_cast<std::uint16_t>(1u << static_cast<unsigned>(attribute));
    }

    // {role, children}: contained in every capture plan.
    static const AttributeSet base;

    constexpr bool isEmpty() const { return rawValue == 0; }
    constexpr bool contains(AccessibilityAttribute attribute) const { return (rawValue & bit(attribute)) != 0; }

    constexpr AttributeSet unionWith(AttributeSet other) const { return AttributeSet(rawValue | other.rawValue); }
    constexpr AttributeSet intersection(AttributeSet other) const { return AttributeSet(rawValue & other.rawValue); }
    constexpr AttributeSet symmetricDifference(AttributeSet other) const {
        return AttributeSet(rawValue ^ other.rawValue);
    }
    constexpr bool isSubset(AttributeSet other) const { return (rawValue & ~other.rawValue) == 0; }
    constexpr bool isDisjoint(AttributeSet other) const { return (rawValue & other.rawValue) == 0; }

    // Returns whether the attribute was newly inserted / was present.
    bool insert(AccessibilityAttribute attribute);
    bool remove(AccessibilityAttribute attribute);
    // Inserts the attribute; returns it when it was already present, nothing otherwise.
    std::optional<AccessibilityAttribute> update(AccessibilityAttribute attribute);
    void formUnion(AttributeSet other) { rawValue |= other.rawValue; }

    constexpr bool operator==(const AttributeSet&) const = default;

    // JSON: the raw value as a number.
    nlohmann::json toJson() const;
    static AttributeSet fromJson(const nlohmann::json& value);
};

inline constexpr AttributeSet attributeSetBase{static_cast<std::uint16_t>(
    AttributeSet::bit(AccessibilityAttribute::role) | AttributeSet::bit(AccessibilityAttribute::children))};
inline const AttributeSet AttributeSet::base = attributeSetBase;

}  // namespace semantic
