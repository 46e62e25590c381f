#include "LocalStore/Frames/SemanticFrameContext.hpp"

#include "Platform/Foundation/Json.hpp"
#include "semantic/Support/SemanticContextRendering.hpp"

namespace LocalStore {

std::string SemanticFrameContext::semanticContext() const {
    std::vector<semantic::SemanticItem> semanticItems;
    semanticItems.reserve(items.size());
    for (const SemanticVersion& version : items) semanticItems.push_back(version.item);
    return semantic::renderSemanticItemsContext(app, frameID, semanticItems);
}

nlohmann::json SemanticFrameContext::toJson() const {
    namespace Json = Platform::Json;
    nlohmann::json json = Json::object();
    Json::set(json, "frameID", frameID);
    Json::set(json, "capturedAt", capturedAt);
    Json::set(json, "app", app);
    Json::set(json, "windowTitle", windowTitle);
    Json::setOptional(json, "parserID", parserID);
    Json::set(json, "status", status);
    Json::set(json, "items", items);
    return json;
}

SemanticFrameContext SemanticFrameContext::fromJson(const nlohmann::json& json) {
    namespace Json = Platform::Json;
    return SemanticFrameContext{
        .frameID = Json::required<std::int64_t>(json, "frameID"),
        .capturedAt = Json::required<Platform::Instant>(json, "capturedAt"),
        .app = Json::required<semantic::AppIdentity>(json, "app"),
        .windowTitle = Json::required<std::string>(json, "windowTitle"),
        .parserID = Json::optional<std::string>(json, "parserID"),
        .status = Json::required<ParseStatus>(json, "status"),
        .items = Json::required<std::vector<SemanticVersion>>(json, "items"),
    };
}

}  // namespace LocalStore
