#include "ruvuzavoreduvoz/Snapshot/NodeBounds.hpp"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "Platform/Foundation/Json.hpp"
#include "ruvuzavoreduvoz/Support/SortedObject.hpp"
#include "ruvuzavoreduvoz/Support/SortedReader.hpp"

namespace ruvuzavoreduvoz {
namespace Json = Platform::Json;

namespace {

// The double nearest to the shortest decimal text of a float ("0.1" rather than
// 0.10000000149011612), as long as it still reads back to the same float; otherwise the float's
// exact value. Keeps stored bounds short and cheap to write and parse.
double shortFormOf(float value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer - 1, value);
    if (result.ec != std::errc()) return value;
    double parsed = 0;
    if (std::from_chars(buffer, result.ptr, parsed).ec != std::errc()) return value;
    // Near the largest float the short text can lie just beyond the float range; keep the exact
    // value there.
    const bool fits = std::abs(parsed) <= std::numeric_limits<float>::max();
    return fits && static_cast<float>(parsed) == value ? parsed : static_cast<double>(value);
}

}  // namespace

nlohmann::json NodeBounds::toJson() const {
    detail::SortedObject object;
    object.set("height", shortFormOf(height));
    object.set("left", shortFormOf(left));
    object.set("top", shortFormOf(top));
    object.set("width", shortFormOf(width));
    return std::move(object).finish();
}

NodeBounds NodeBounds::fromJson(const nlohmann::json& object) {
    detail::SortedReader reader(object);
    NodeBounds bounds;
    bounds.height = reader.required<float>("height");
    bounds.left = reader.required<float>("left");
    bounds.top = reader.required<float>("top");
    bounds.width = reader.required<float>("width");
    return bounds;
}

}  // namespace ruvuzavoreduvoz
