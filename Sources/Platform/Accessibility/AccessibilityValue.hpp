#pragma once

#include "Platform/Accessibility/AccessibilityElement.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace Platform {

// Screen geometry in points, origin top left.
struct AccessibilityPoint {
    double x = 0;
    double y = 0;
    bool operator==(const AccessibilityPoint&) const = default;
};

struct AccessibilitySize {
    double width = 0;
    double height = 0;
    bool operator==(const AccessibilitySize&) const = default;
};

struct AccessibilityRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    bool operator==(const AccessibilityRect&) const = default;
};

// A range of text, counted in UTF-16 code units.
struct AccessibilityRange {
    std::int64_t location = 0;
    std::int64_t length = 0;
    bool operator==(const AccessibilityRange&) const = default;
};

// An address, given as its absolute text (a page's or a document's address).
struct AccessibilityUrl {
    std::string absolute;
    bool operator==(const AccessibilityUrl&) const = default;
};

// One attribute value. Numbers are integers or doubles; a state is a bool; children and windows are
// lists of elements; class lists are lists of texts.
using AccessibilityValue =
    std::variant<bool, std::int64_t, double, std::string, AccessibilityUrl, AccessibilityPoint, AccessibilitySize,
                 AccessibilityRect, AccessibilityRange, AccessibilityElement, std::vector<AccessibilityElement>,
                 std::vector<std::string>>;

// The outcome of one attribute read: no value for a failed read, a missing attribute or one that
// this object does not have.
using AccessibilityReading = std::optional<AccessibilityValue>;

}  // namespace Platform
