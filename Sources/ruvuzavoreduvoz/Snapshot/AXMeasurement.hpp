#pragma once

#include <optional>

#include "ruvuzavoreduvoz/Snapshot/AttributeValue.hpp"
#include "ruvuzavoreduvoz/Snapshot/NodeBounds.hpp"
#include "ruvuzavoreduvoz/Snapshot/Rect.hpp"

namespace ruvuzavoreduvoz {

// How geometry and numbers read from accessibility attributes become stored values.
struct AXMeasurement {
    // The number an attribute holds, when it is a finite number; absent for anything else.
    static std::optional<double> number(const AttributeValue& value);

    // True when all four components are finite.
    static bool finite(const Rect& rect);

    // `rect` as fractions of `reference`. Absent when either rectangle is not finite or has no
    // positive size, or when the rectangle starts more than a tenth outside the reference.
    static std::optional<NodeBounds> normalized(const Rect& rect, const Rect& reference);
};

}  // namespace ruvuzavoreduvoz
