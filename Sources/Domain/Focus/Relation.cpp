#include "Domain/Focus/Relation.hpp"

#include "Domain/Focus/Cognition.hpp"
#include "Platform/Foundation/Json.hpp"

namespace Domain {

bool Relation::valid() const { return confidentJudgement(confidence); }

nlohmann::json Relation::toJson() const {
    auto json = Platform::Json::object();
    Platform::Json::set(json, "related", related);
    Platform::Json::set(json, "confidence", confidence);
    return json;
}

Relation Relation::fromJson(const nlohmann::json& json) {
    return {
        .related = Platform::Json::required<bool>(json, "related"),
        .confidence = Platform::Json::required<double>(json, "confidence"),
    };
}

}  // namespace Domain
