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

    // Where an element with frame `frame` stands in a walk of the window at `window`: whether it
    // meets the window, and its bounds as fractions of `reference` (normalized). None when the frame
    // or the window cannot be measured.
    struct Placement {
        bool onScreen = false;
        std::optional<NodeBounds> bounds;
    };
    static std::optional<Placement> placement(const Rect& frame, const Rect& window, const Rect& reference);
};

}  // namespace ruvuzavoreduvoz
