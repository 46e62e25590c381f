#include "Domain/Focus/Cognition.hpp"

#include "Platform/Foundation/Json.hpp"

#include <cmath>

namespace Domain {

bool confidentJudgement(double confidence) {
    return std::isfinite(confidence) && confidence >= 0.75 && confidence <= 1;
}

bool Cognition::valid() const { return demand != Demand::unknown && confidentJudgement(confidence); }

std::string_view rawValue(Cognition::Demand demand) { return Platform::Json::enumText(demand); }

std::optional<Cognition::Demand> cognitionDemand(std::string_view rawValue) {
    return Platform::Json::enumFromText<Cognition::Demand>(rawValue);
}

nlohmann::json Cognition::toJson() const {
    auto json = Platform::Json::object();
    Platform::Json::set(json, "demand", demand);
    Platform::Json::set(json, "confidence", confidence);
    return json;
}

Cognition Cognition::fromJson(const nlohmann::json& json) {
    return {
        .demand = Platform::Json::required<Demand>(json, "demand"),
        .confidence = Platform::Json::required<double>(json, "confidence"),
    };
}

}  // namespace Domain
