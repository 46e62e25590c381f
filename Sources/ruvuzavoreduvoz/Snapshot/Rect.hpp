#pragma once

#include <algorithm>
#include <cmath>

namespace ruvuzavoreduvoz {

// A rectangle in screen points: origin and size, as the accessibility interface reports it.
// Positions grow downwards. A negative width or height is allowed and read standardised.
struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    // The same rectangle with a non-negative width and height: the origin moves to the smaller
    // edge on each axis.
    Rect standardized() const {
        return Rect{std::min(x, x + width), std::min(y, y + height), std::abs(width), std::abs(height)};
    }

    bool operator==(const Rect&) const = default;
};

}  // namespace ruvuzavoreduvoz
