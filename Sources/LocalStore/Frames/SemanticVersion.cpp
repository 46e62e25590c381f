#include "LocalStore/Frames/SemanticVersion.hpp"

#include "Platform/Foundation/Json.hpp"

namespace LocalStore {

nlohmann::json SemanticVersion::toJson() const {
    nlohmann::json json = Platform::Json::object();
    Platform::Json::set(json, "versionID", versionID);
    Platform::Json::set(json, "item", item);
    return json;
}

SemanticVersion SemanticVersion::fromJson(const nlohmann::json& json) {
    return SemanticVersion{
        .versionID = Platform::Json::required<std::string>(json, "versionID"),
        .item = Platform::Json::required<semantic::SemanticItem>(json, "item"),
    };
}

}  // namespace LocalStore
