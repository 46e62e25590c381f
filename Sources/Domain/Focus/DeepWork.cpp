#include "Domain/Focus/DeepWork.hpp"

#include "Platform/Foundation/Json.hpp"
#include "Platform/Foundation/Text.hpp"

#include <algorithm>

namespace Domain {

DeepWork::DeepWork(Parameters parameters)
    : id(std::move(parameters.id)),
      sessionID(parameters.sessionID ? std::move(*parameters.sessionID) : id),
      range(parameters.range),
      taskIDs(std::move(parameters.taskIDs)) {}

bool DeepWork::operator==(const DeepWork& other) const {
    using Platform::Text::canonicallyEqual;
    return canonicallyEqual(id, other.id) && canonicallyEqual(sessionID, other.sessionID) &&
           range == other.range && canonicallyEqual(taskIDs, other.taskIDs);
}

nlohmann::json DeepWork::toJson() const {
    auto json = Platform::Json::object();
    Platform::Json::set(json, "id", id);
    Platform::Json::set(json, "sessionID", sessionID);
    Platform::Json::set(json, "range", range);
    Platform::Json::set(json, "taskIDs", taskIDs);
    return json;
}

DeepWork DeepWork::fromJson(const nlohmann::json& json) {
    DeepWork piece;
    piece.id = Platform::Json::required<std::string>(json, "id");
    piece.sessionID = Platform::Json::required<std::string>(json, "sessionID");
    piece.range = Platform::Json::required<TimeRange>(json, "range");
    piece.taskIDs = Platform::Json::required<std::vector<std::string>>(json, "taskIDs");
    return piece;
}

}  // namespace Domain
