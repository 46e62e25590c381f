#include "ruvuzavoreduvoz/Events/ElementBounds.hpp"

#include "Platform/Foundation/Json.hpp"

namespace ruvuzavoreduvoz {
namespace Json = Platform::Json;

nlohmann::json ElementBounds::toJson() const {
    nlohmann::json o = nlohmann::json::object();
    Json::set(o, "x", x);
    Json::set(o, "y", y);
    Json::set(o, "width", width);
    Json::set(o, "height", height);
    return o;
}

ElementBounds ElementBounds::fromJson(const nlohmann::json& o) {
    return ElementBounds{Json::required<double>(o, "x"), Json::required<double>(o, "y"),
                         Json::required<double>(o, "width"), Json::required<double>(o, "height")};
}

}  // namespace ruvuzavoreduvoz
