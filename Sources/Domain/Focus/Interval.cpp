#include "Domain/Focus/Interval.hpp"

#include "Platform/Foundation/Json.hpp"

namespace Domain {

using namespace Platform;

nlohmann::json Interval::toJson() const {
    auto json = Json::object();
    Json::set(json, "startedAt", startedAt);
    Json::setOptional(json, "endedAt", endedAt);
    return json;
}

Interval Interval::fromJson(const nlohmann::json& json) {
    return {
        .startedAt = Json::required<Instant>(json, "startedAt"),
        .endedAt = Json::optional<Instant>(json, "endedAt"),
    };
}

}  // namespace Domain
