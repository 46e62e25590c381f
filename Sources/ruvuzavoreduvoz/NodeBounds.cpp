#include "ruvuzavoreduvoz/NodeBounds.hpp"

#include <cmath>
#include <limits>

#include "Platform/Foundation/Json.hpp"

namespace ruvuzavoreduvoz {
namespace Json = Platform::Json;

namespace {

float readFloat(const nlohmann::json& object, const char* key) {
    const double value = Json::required<double>(object, key);
    if (std::abs(value) > std::numeric_limits<float>::max()) {
        throw Platform::DecodingError(Platform::DecodingError::Kind::dataCorrupted, Platform::CodingPath(key),
                                      "Number does not fit in a 32-bit float");
    }
    return static_cast<float>(value);
}

}  // namespace

nlohmann::json NodeBounds::toJson() const {
    nlohmann::json object = nlohmann::json::object();
    object["left"] = Json::number(left);
    object["top"] = Json::number(top);
    object["width"] = Json::number(width);
    object["height"] = Json::number(height);
    return object;
}

NodeBounds NodeBounds::fromJson(const nlohmann::json& object) {
    return NodeBounds{readFloat(object, "left"), readFloat(object, "top"), readFloat(object, "width"),
                      readFloat(object, "height")};
}

}  // namespace ruvuzavoreduvoz
