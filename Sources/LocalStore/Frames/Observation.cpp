#include "LocalStore/Frames/Observation.hpp"

#include "Platform/Foundation/Json.hpp"

namespace LocalStore {

nlohmann::json Observation::toJson() const {
    namespace Json = Platform::Json;
    nlohmann::json json = Json::object();
    Json::set(json, "frameID", frameID);
    Json::set(json, "sequence", sequence);
    Json::set(json, "revision", revision);
    Json::set(json, "capturedAt", capturedAt);
    Json::set(json, "validThrough", validThrough);
    Json::setOptional(json, "app", app);
    Json::set(json, "window", window);
    Json::set(json, "windowID", windowID);
    Json::setOptional(json, "documentPath", documentPath);
    Json::setOptional(json, "url", url);
    Json::set(json, "selectedVersionIDs", selectedVersionIDs);
    Json::set(json, "status", status);
    Json::setOptional(json, "failure", failure);
    Json::set(json, "items", items);
    Json::set(json, "interactions", interactions);
    Json::set(json, "gaps", gaps);
    Json::set(json, "fallback", fallback);
    Json::setOptional(json, "sourceWindowTitle", sourceWindowTitle);
    Json::setOptional(json, "videoPage", videoPage);
    Json::setOptional(json, "playbackStart", playbackStart);
    Json::setOptional(json, "playbackEstimated", playbackEstimated);
    return json;
}

Observation Observation::fromJson(const nlohmann::json& json) {
    namespace Json = Platform::Json;
    return Observation{
        .frameID = Json::required<std::int64_t>(json, "frameID"),
        .sequence = Json::required<std::int64_t>(json, "sequence"),
        .revision = Json::required<std::int64_t>(json, "revision"),
        .capturedAt = Json::required<Platform::Instant>(json, "capturedAt"),
        .validThrough = Json::required<Platform::Instant>(json, "validThrough"),
        .app = Json::optional<semantic::AppIdentity>(json, "app"),
        .window = Json::required<std::string>(json, "window"),
        .windowID = Json::required<std::string>(json, "windowID"),
        .documentPath = Json::optional<std::string>(json, "documentPath"),
        .url = Json::optional<std::string>(json, "url"),
        .selectedVersionIDs = Json::required<std::vector<std::string>>(json, "selectedVersionIDs"),
        .status = Json::required<ParseStatus>(json, "status"),
        .failure = Json::optional<std::string>(json, "failure"),
        .items = Json::required<std::vector<SemanticVersion>>(json, "items"),
        .interactions = Json::required<std::vector<ruvuzavoreduvoz::UiEvent>>(json, "interactions"),
        .gaps = Json::required<std::vector<std::string>>(json, "gaps"),
        .fallback = Json::required<std::string>(json, "fallback"),
        .sourceWindowTitle = Json::optional<std::string>(json, "sourceWindowTitle"),
        .videoPage = Json::optional<bool>(json, "videoPage"),
        .playbackStart = Json::optional<Platform::Instant>(json, "playbackStart"),
        .playbackEstimated = Json::optional<bool>(json, "playbackEstimated"),
    };
}

}  // namespace LocalStore
