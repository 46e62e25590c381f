#include "Intelligence/ModelFailure.hpp"

#include "Platform/Foundation/Json.hpp"

namespace Intelligence {

ModelFailure::ModelFailure(Parameters parameters) : p_(std::move(parameters)) {}

std::string ModelFailure::summary() const {
    return p_.cause + " (" + Domain::ErrorIdentity::text(p_.identities) + ")";
}

nlohmann::json ModelFailure::toJson() const {
    nlohmann::json json = Platform::Json::object();
    Platform::Json::set(json, "cause", p_.cause);
    Platform::Json::set(json, "identities", p_.identities);
    nlohmann::json metrics = Platform::Json::object();
    for (const auto& [key, value] : p_.metrics) Platform::Json::set(metrics, key, value);
    Platform::Json::set(json, "metrics", metrics);
    Platform::Json::setOptional(json, "userMessage", p_.userMessage);
    return json;
}

ModelFailure ModelFailure::fromJson(const nlohmann::json& json) {
    using Platform::Json::required;
    Parameters p{
        .cause = required<std::string>(json, "cause"),
        .identities = required<std::vector<Domain::ErrorIdentity>>(json, "identities"),
        .userMessage = Platform::Json::optional<std::string>(json, "userMessage"),
    };
    const auto metrics = required<nlohmann::json>(json, "metrics");
    Platform::Json::detail::withinKey("metrics", [&] {
        if (!metrics.is_object()) Platform::Json::detail::throwTypeMismatch("an object", metrics);
        for (const auto& [key, value] : metrics.items())
            p.metrics.emplace(key, Platform::Json::required<std::int64_t>(metrics, key));
    });
    return ModelFailure(std::move(p));
}

}  // namespace Intelligence
