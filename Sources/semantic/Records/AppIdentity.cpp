#include "semantic/Records/AppIdentity.hpp"

#include "Platform/Foundation/Json.hpp"

namespace semantic {

nlohmann::json AppIdentity::toJson() const {
    namespace Json = ::Platform::Json;
    nlohmann::json object = Json::object();
    Json::set(object, "platform", platform);
    Json::setOptional(object, "executable", executable);
    Json::setOptional(object, "version", version);
    Json::setOptional(object, "app_id", appID);
    Json::set(object, "display_name", displayName);
    Json::setOptional(object, "browser_url", browserURL);
    return object;
}

AppIdentity AppIdentity::fromJson(const nlohmann::json& value) {
    namespace Json = ::Platform::Json;
    AppIdentity identity;
    identity.platform = Json::required<Platform>(value, "platform");
    identity.executable = Json::optional<std::string>(value, "executable");
    identity.version = Json::optional<std::string>(value, "version");
    identity.appID = Json::optional<std::string>(value, "app_id");
    identity.displayName = Json::required<std::string>(value, "display_name");
    identity.browserURL = Json::optional<std::string>(value, "browser_url");
    return identity;
}

}  // namespace semantic
