#include "ruvuzavoreduvoz/Events/ElementContext.hpp"

#include "Platform/Foundation/Json.hpp"
#include "Platform/Foundation/JsonReader.hpp"
#include "Platform/Foundation/JsonWriter.hpp"
#include "Platform/Foundation/Text.hpp"

namespace ruvuzavoreduvoz {
namespace Json = Platform::Json;
using Platform::Text::canonicallyEqual;

ElementContext::ElementContext(Parameters p)
    : role(std::move(p.role)),
      name(std::move(p.name)),
      value(std::move(p.value)),
      description(std::move(p.description)),
      automationID(std::move(p.automationID)),
      bounds(p.bounds),
      ancestors(std::move(p.ancestors)) {
    Platform::Text::repairInPlace(role);
    Platform::Text::repairInPlace(name);
    Platform::Text::repairInPlace(value);
    Platform::Text::repairInPlace(description);
    Platform::Text::repairInPlace(automationID);
    Platform::Text::repairInPlace(ancestors);
}

bool ElementContext::operator==(const ElementContext& o) const {
    return canonicallyEqual(role, o.role) && canonicallyEqual(name, o.name) && canonicallyEqual(value, o.value) &&
           canonicallyEqual(description, o.description) && canonicallyEqual(automationID, o.automationID) &&
           bounds == o.bounds && canonicallyEqual(ancestors, o.ancestors);
}

namespace {

// Keys in ascending order, for both paths.
template <class Members>
void writeMembers(const ElementContext& e, Members& o) {
    o.setOptional("ancestors", e.ancestors);
    o.setOptional("automation_id", e.automationID);
    o.setOptional("bounds", e.bounds);
    o.setOptional("description", e.description);
    o.setOptional("name", e.name);
    o.set("role", e.role);
    o.setOptional("value", e.value);
}

template <class Members>
ElementContext readContextMembers(Members& o) {
    ElementContext element;
    element.ancestors = o.template optional<std::string>("ancestors");
    element.automationID = o.template optional<std::string>("automation_id");
    element.bounds = o.template optional<ElementBounds>("bounds");
    element.description = o.template optional<std::string>("description");
    element.name = o.template optional<std::string>("name");
    element.role = o.template required<std::string>("role");
    element.value = o.template optional<std::string>("value");
    return element;
}

}  // namespace

nlohmann::json ElementContext::toJson() const {
    Json::ObjectBuilder members;
    writeMembers(*this, members);
    return members.take();
}

ElementContext ElementContext::fromJson(const nlohmann::json& object) {
    Json::ObjectReader members(object);
    return readContextMembers(members);
}

void ElementContext::writeJson(Json::Writer& writer) const {
    writer.startObject();
    writeMembers(*this, writer);
    writer.endObject();
}

ElementContext ElementContext::readJson(Json::Reader& reader) {
    auto members = reader.object();
    return readContextMembers(members);
}

}  // namespace ruvuzavoreduvoz
