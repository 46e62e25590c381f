#include "ruvuzavoreduvoz/Events/ElementContext.hpp"

#include "Platform/Foundation/Json.hpp"
#include "ruvuzavoreduvoz/Support/TextEquality.hpp"

namespace ruvuzavoreduvoz {
namespace Json = Platform::Json;
using detail::sameText;

ElementContext::ElementContext(Parameters p)
    : role(std::move(p.role)),
      name(std::move(p.name)),
      value(std::move(p.value)),
      description(std::move(p.description)),
      automationID(std::move(p.automationID)),
      bounds(p.bounds),
      ancestors(std::move(p.ancestors)) {
    detail::repair(role);
    detail::repair(name);
    detail::repair(value);
    detail::repair(description);
    detail::repair(automationID);
    detail::repair(ancestors);
}

bool ElementContext::operator==(const ElementContext& o) const {
    return sameText(role, o.role) && sameText(name, o.name) && sameText(value, o.value) &&
           sameText(description, o.description) && sameText(automationID, o.automationID) && bounds == o.bounds &&
           sameText(ancestors, o.ancestors);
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
