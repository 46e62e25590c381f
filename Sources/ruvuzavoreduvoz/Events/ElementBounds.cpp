#include "ruvuzavoreduvoz/Events/ElementBounds.hpp"

#include "Platform/Foundation/Json.hpp"
#include "Platform/Foundation/JsonReader.hpp"
#include "Platform/Foundation/JsonWriter.hpp"

namespace ruvuzavoreduvoz {
namespace Json = Platform::Json;

namespace {

// Keys in ascending order, for both paths.
template <class Members>
void writeMembers(const ElementBounds& b, Members& o) {
    o.set("height", b.height);
    o.set("width", b.width);
    o.set("x", b.x);
    o.set("y", b.y);
}

template <class Members>
ElementBounds readMembers(Members& o) {
    ElementBounds b;
    b.height = o.template required<double>("height");
    b.width = o.template required<double>("width");
    b.x = o.template required<double>("x");
    b.y = o.template required<double>("y");
    return b;
}

}  // namespace

nlohmann::json ElementBounds::toJson() const {
    Json::ObjectBuilder members;
    writeMembers(*this, members);
    return members.take();
}

ElementBounds ElementBounds::fromJson(const nlohmann::json& object) {
    Json::ObjectReader members(object);
    return readMembers(members);
}

void ElementBounds::writeJson(Json::Writer& writer) const {
    writer.startObject();
    writeMembers(*this, writer);
    writer.endObject();
}

ElementBounds ElementBounds::readJson(Json::Reader& reader) {
    auto members = reader.object();
    return readMembers(members);
}

}  // namespace ruvuzavoreduvoz
