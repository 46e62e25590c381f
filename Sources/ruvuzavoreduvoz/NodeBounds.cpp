#include "ruvuzavoreduvoz/NodeBounds.hpp"

#include "Platform/Foundation/Json.hpp"

namespace ruvuzavoreduvoz {
namespace Json = Platform::Json;

nlohmann::json NodeBounds::toJson() const {
    nlohmann::json object = nlohmann::json::object();
    Json::set(object, "left", left);
    Json::set(object, "top", top);
    Json::set(object, "width", width);
    Json::set(object, "height", height);
    return object;
}

NodeBounds NodeBounds::fromJson(const nlohmann::json& object) {
    return NodeBounds{Json::required<float>(object, "left"), Json::required<float>(object, "top"),
                      Json::required<float>(object, "width"), Json::required<float>(object, "height")};
}

}  // namespace ruvuzavoreduvoz
