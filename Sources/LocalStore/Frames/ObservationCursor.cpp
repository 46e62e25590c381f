#include "LocalStore/Frames/ObservationCursor.hpp"

#include "Platform/Foundation/Json.hpp"

namespace LocalStore {

nlohmann::json ObservationCursor::toJson() const {
    nlohmann::json json = Platform::Json::object();
    Platform::Json::set(json, "sequence", sequence);
    return json;
}

ObservationCursor ObservationCursor::fromJson(const nlohmann::json& json) {
    return ObservationCursor{.sequence = Platform::Json::required<std::int64_t>(json, "sequence")};
}

}  // namespace LocalStore
