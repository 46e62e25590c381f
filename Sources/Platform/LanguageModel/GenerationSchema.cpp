#include "Platform/LanguageModel/GenerationSchema.hpp"

#include "Platform/Foundation/Json.hpp"

namespace Platform {

nlohmann::json GenerationSchema::Property::toJson() const {
    nlohmann::json json = Json::object();
    Json::set(json, "anyOf", anyOf);
    Json::setOptional(json, "description", description);
    Json::set(json, "name", name);
    Json::set(json, "type", type);
    return json;
}

GenerationSchema::Property GenerationSchema::Property::fromJson(const nlohmann::json& json) {
    return Property{
        .name = Json::required<std::string>(json, "name"),
        .description = Json::optional<std::string>(json, "description"),
        .type = Json::required<Type>(json, "type"),
        .anyOf = Json::optional<std::vector<std::string>>(json, "anyOf").value_or(std::vector<std::string>{}),
    };
}

nlohmann::json GenerationSchema::toJson() const {
    nlohmann::json json = Json::object();
    Json::setOptional(json, "description", description);
    Json::set(json, "properties", properties);
    return json;
}

GenerationSchema GenerationSchema::fromJson(const nlohmann::json& json) {
    return GenerationSchema{
        .description = Json::optional<std::string>(json, "description"),
        .properties = Json::required<std::vector<Property>>(json, "properties"),
    };
}

nlohmann::json GenerationOptions::toJson() const {
    nlohmann::json json = Json::object();
    Json::setOptional(json, "maximumResponseTokens", maximumResponseTokens);
    Json::set(json, "sampling", sampling);
    Json::setOptional(json, "temperature", temperature);
    return json;
}

GenerationOptions GenerationOptions::fromJson(const nlohmann::json& json) {
    return GenerationOptions{
        .sampling = Json::required<Sampling>(json, "sampling"),
        .temperature = Json::optional<double>(json, "temperature"),
        .maximumResponseTokens = Json::optional<int>(json, "maximumResponseTokens"),
    };
}

}  // namespace Platform
