#include "ruvuzavoreduvoz/Snapshot/NodeBounds.hpp"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "Platform/Foundation/Json.hpp"
#include "Platform/Foundation/JsonReader.hpp"
#include "Platform/Foundation/JsonWriter.hpp"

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

// Keys in ascending order, for both paths.
template <class Members>
void writeMembers(const NodeBounds& bounds, Members& members) {
    members.set("height", shortFormOf(bounds.height));
    members.set("left", shortFormOf(bounds.left));
    members.set("top", shortFormOf(bounds.top));
    members.set("width", shortFormOf(bounds.width));
}

template <class Members>
NodeBounds readMembers(Members& members) {
    NodeBounds bounds;
    bounds.height = members.template required<float>("height");
    bounds.left = members.template required<float>("left");
    bounds.top = members.template required<float>("top");
    bounds.width = members.template required<float>("width");
    return bounds;
}

}  // namespace

nlohmann::json NodeBounds::toJson() const {
    Json::ObjectBuilder object;
    writeMembers(*this, object);
    return object.take();
}

NodeBounds NodeBounds::fromJson(const nlohmann::json& object) {
    Json::ObjectReader members(object);
    return readMembers(members);
}

void NodeBounds::writeJson(Json::Writer& writer) const {
    writer.startObject();
    writeMembers(*this, writer);
    writer.endObject();
}

NodeBounds NodeBounds::readJson(Json::Reader& reader) {
    auto members = reader.object();
    return readMembers(members);
}

}  // namespace ruvuzavoreduvoz
