#pragma once

#include "LocalStore/Frames/Observation.hpp"
#include "Platform/Foundation/Json.hpp"

#include <set>
#include <string>

namespace LocalStore::Testing {

inline semantic::SemanticItem itemOf(std::string localID, std::optional<std::string> parent) {
    semantic::SemanticItem item;
    item.localID = std::move(localID);
    item.parentLocalID = std::move(parent);
    item.kind = semantic::SemanticKind::message;
    item.itemKey = "key " + item.localID;
    item.title = "Title " + item.localID;
    item.body = "Body";
    item.metadata = {{"view", "thread"}};
    item.sourceNodes = {semantic::NodeId(1), semantic::NodeId(2)};
    return item;
}

// A frame with every field present.
inline Observation fullObservation() {
    ruvuzavoreduvoz::EventData click;
    click.eventType = ruvuzavoreduvoz::EventType::click;
    click.x = 10;
    click.y = 20;
    return Observation{
        .frameID = 42,
        .sequence = 7,
        .revision = 1,
        .capturedAt = Platform::Instant(726000000.125),
        .validThrough = Platform::Instant(726000004.5),
        .app = semantic::AppIdentity{.platform = semantic::Platform::linux,
                                     .appID = "org.example.chat",
                                     .executable = "chat",
                                     .displayName = "Chat",
                                     .version = "2.1",
                                     .browserURL = std::nullopt},
        .window = "General",
        .windowID = "w-1",
        .documentPath = "/home/user/notes.txt",
        .url = "https://example.org/a",
        .selectedVersionIDs = {"v2", "v1"},
        .status = ParseStatus::handled,
        .failure = "parser: timeout",
        .items = {SemanticVersion{.versionID = "v1", .item = itemOf("a", std::nullopt)},
                  SemanticVersion{.versionID = "v2", .item = itemOf("b", "a")}},
        .interactions = {ruvuzavoreduvoz::UiEvent({.timestamp = Platform::Instant(726000001.25),
                                                   .relativeMS = 12,
                                                   .data = click,
                                                   .appName = "Chat",
                                                   .appID = "org.example.chat",
                                                   .windowTitle = "General",
                                                   .browserURL = std::nullopt,
                                                   .element = std::nullopt,
                                                   .windowID = "w-1"})},
        .gaps = {"read_failure"},
        .fallback = "visible text",
        .sourceWindowTitle = "General - Chat",
        .videoPage = true,
        .playbackStart = Platform::Instant(725999990.0),
        .playbackEstimated = true,
    };
}

inline std::set<std::string> keysOf(const nlohmann::json& object) {
    std::set<std::string> keys;
    for (const auto& [key, value] : object.items()) keys.insert(key);
    return keys;
}

template <class T>
T throughText(const T& value) {
    return T::fromJson(Platform::Json::parse(Platform::Json::dump(value.toJson())));
}

}  // namespace LocalStore::Testing
