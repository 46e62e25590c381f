#include "semantic/Tree/NodeBounds.hpp"

#include "Platform/Foundation/Json.hpp"

namespace semantic {

nlohmann::json NodeBounds::toJson() const {
    namespace Json = ::Platform::Json;
    nlohmann::json object = Json::object();
    Json::set(object, "left", left);
    Json::set(object, "top", top);
    Json::set(object, "width", width);
    Json::set(object, "height", height);
    return object;
}

NodeBounds NodeBounds::fromJson(const nlohmann::json& value) {
    namespace Json = ::Platform::Json;
    return NodeBounds{
        .left = Json::required<float>(value, "left"),
        .top = Json::required<float>(value, "top"),
        .width = Json::required<float>(value, "width"),
        .height = Json::required<float>(value, "height"),
    };
}

}  // namespace semantic
