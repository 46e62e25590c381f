#include "Intelligence/WorkerResponse.hpp"

#include "Platform/Foundation/Json.hpp"

namespace Intelligence {

namespace Json = Platform::Json;

nlohmann::json WorkerResponse::toJson() const {
    if (const auto* cognition = std::get_if<Domain::Cognition>(&value)) return Json::enumCase("cognition", *cognition);
    if (const auto* relation = std::get_if<Domain::Relation>(&value)) return Json::enumCase("relation", *relation);
    return Json::enumCase("failure", std::get<ModelFailure>(value));
}

WorkerResponse WorkerResponse::fromJson(const nlohmann::json& json) {
    const Json::Case c = Json::readCase(json, {"cognition", "relation", "failure"});
    if (c.name() == "cognition") return WorkerResponse{c.value<Domain::Cognition>(0)};
    if (c.name() == "relation") return WorkerResponse{c.value<Domain::Relation>(0)};
    return WorkerResponse{c.value<ModelFailure>(0)};
}

}  // namespace Intelligence
