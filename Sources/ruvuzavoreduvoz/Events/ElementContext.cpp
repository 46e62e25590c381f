#include "ruvuzavoreduvoz/Events/ElementContext.hpp"

#include "Platform/Foundation/Json.hpp"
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

nlohmann::json ElementContext::toJson() const {
    nlohmann::json o = nlohmann::json::object();
    o["role"] = role;
    Json::setOptional(o, "name", name);
    Json::setOptional(o, "value", value);
    Json::setOptional(o, "description", description);
    if (bounds) o["bounds"] = bounds->toJson();
    Json::setOptional(o, "ancestors", ancestors);
    Json::setOptional(o, "automation_id", automationID);
    return o;
}

ElementContext ElementContext::fromJson(const nlohmann::json& o) {
    ElementContext element;
    element.role = Json::required<std::string>(o, "role");
    element.name = Json::optional<std::string>(o, "name");
    element.value = Json::optional<std::string>(o, "value");
    element.description = Json::optional<std::string>(o, "description");
    element.bounds = Json::optional<ElementBounds>(o, "bounds");
    element.ancestors = Json::optional<std::string>(o, "ancestors");
    element.automationID = Json::optional<std::string>(o, "automation_id");
    return element;
}

}  // namespace ruvuzavoreduvoz
