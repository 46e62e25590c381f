#include "ruvuzavoreduvoz/ElementBounds.hpp"

#include "Platform/Foundation/Json.hpp"

namespace ruvuzavoreduvoz {
namespace Json = Platform::Json;

nlohmann::json ElementBounds::toJson() const {
    nlohmann::json o = nlohmann::json::object();
    o["x"] = Json::number(x);
    o["y"] = Json::number(y);
    o["width"] = Json::number(width);
    o["height"] = Json::number(height);
    return o;
}

ElementBounds ElementBounds::fromJson(const nlohmann::json& o) {
    return ElementBounds{Json::required<double>(o, "x"), Json::required<double>(o, "y"),
                         Json::required<double>(o, "width"), Json::required<double>(o, "height")};
}

}  // namespace ruvuzavoreduvoz
