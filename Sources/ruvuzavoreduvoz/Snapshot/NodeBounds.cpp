#include "ruvuzavoreduvoz/Snapshot/NodeBounds.hpp"

#include "Platform/Foundation/Json.hpp"
#include "Platform/Foundation/JsonReader.hpp"
#include "Platform/Foundation/JsonWriter.hpp"

namespace ruvuzavoreduvoz {
namespace Json = Platform::Json;

namespace {

// Keys in ascending order, for both paths.
template <class Members>
void writeNodeBoundsMembers(const NodeBounds& bounds, Members& members) {
    members.set("height", Json::ShortFloat{bounds.height});
    members.set("left", Json::ShortFloat{bounds.left});
    members.set("top", Json::ShortFloat{bounds.top});
    members.set("width", Json::ShortFloat{bounds.width});
}

template <class Members>
NodeBounds readNodeBoundsMembers(Members& members) {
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
    writeNodeBoundsMembers(*this, object);
    return object.take();
}

NodeBounds NodeBounds::fromJson(const nlohmann::json& object) {
    Json::ObjectReader members(object);
    return readNodeBoundsMembers(members);
}

void NodeBounds::writeJson(Json::Writer& writer) const {
    writer.startObject();
    writeNodeBoundsMembers(*this, writer);
    writer.endObject();
}

NodeBounds NodeBounds::readJson(Json::Reader& reader) {
    auto members = reader.object();
    return readNodeBoundsMembers(members);
}

}  // namespace ruvuzavoreduvoz
