#include "ruvuzavoreduvoz/Snapshot/AXMeasurement.hpp"

#include <algorithm>
#include <cmath>

namespace ruvuzavoreduvoz {

namespace {

// Whether two rectangles share any area, or a point when one has no extent.
bool intersects(const Rect& first, const Rect& second) {
    const Rect a = first.standardized();
    const Rect b = second.standardized();
    return !(a.x + a.width <= b.x || b.x + b.width <= a.x || a.y + a.height <= b.y || b.y + b.height <= a.y);
}

}  // namespace

std::optional<double> AXMeasurement::number(const AttributeValue& value) {
    double result = 0;
    if (const auto* integer = std::get_if<std::int64_t>(&value)) {
        result = static_cast<double>(*integer);
    } else if (const auto* real = std::get_if<double>(&value)) {
        result = *real;
    } else {
        return std::nullopt;
    }
    if (!std::isfinite(result)) return std::nullopt;
    return result;
}

bool AXMeasurement::finite(const Rect& rect) {
    return std::isfinite(rect.x) && std::isfinite(rect.y) && std::isfinite(rect.width) &&
           std::isfinite(rect.height);
}

std::optional<NodeBounds> AXMeasurement::normalized(const Rect& rect, const Rect& reference) {
    if (!finite(rect) || !finite(reference)) return std::nullopt;
    const Rect r = rect.standardized();
    const Rect ref = reference.standardized();
    if (!(ref.width > 0) || !(ref.height > 0) || !(r.width > 0) || !(r.height > 0)) return std::nullopt;

    const double left = (r.x - ref.x) / ref.width;
    const double top = (r.y - ref.y) / ref.height;
    if (!std::isfinite(left) || !std::isfinite(top)) return std::nullopt;
    if (left < -0.1 || left > 1.1 || top < -0.1 || top > 1.1) return std::nullopt;

    const double clampedLeft = std::clamp(left, 0.0, 1.0);
    const double clampedTop = std::clamp(top, 0.0, 1.0);
    const double widthFraction = r.width / ref.width;
    const double heightFraction = r.height / ref.height;
    const double width = std::min(1.0 - clampedLeft, widthFraction);
    const double height = std::min(1.0 - clampedTop, heightFraction);
    // A huge rectangle over a tiny reference can overflow a float; such a fraction is capped above
    // by 1 - L anyway, so every value here fits.
    return NodeBounds{static_cast<float>(clampedLeft), static_cast<float>(clampedTop),
                      static_cast<float>(width), static_cast<float>(height)};
}

std::optional<AXMeasurement::Placement> AXMeasurement::placement(const Rect& frame, const Rect& window,
                                                                 const Rect& reference) {
    if (!finite(frame) || !finite(window) || !(window.width > 0) || !(window.height > 0)) return std::nullopt;
    return Placement{.onScreen = intersects(frame, window), .bounds = normalized(frame, reference)};
}

}  // namespace ruvuzavoreduvoz
