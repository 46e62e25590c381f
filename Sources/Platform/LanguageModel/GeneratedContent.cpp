#include "Platform/LanguageModel/GeneratedContent.hpp"

#include "Platform/Foundation/Json.hpp"
#include "Platform/LanguageModel/LanguageModelErrors.hpp"

namespace Platform {

namespace {

const GeneratedContent::Value& find(const std::map<std::string, GeneratedContent::Value, std::less<>>& properties,
                                    std::string_view name) {
    const auto found = properties.find(name);
    if (found == properties.end())
        throw GenerationError(GenerationErrorCase::decodingFailure,
                              "The answer has no property \"" + std::string(name) + "\"");
    return found->second;
}

}  // namespace

const std::string& GeneratedContent::text(std::string_view name) const {
    const Value& value = find(properties_, name);
    if (const auto* text = std::get_if<std::string>(&value)) return *text;
    throw GenerationError(GenerationErrorCase::decodingFailure,
                          "The property \"" + std::string(name) + "\" is not a text");
}

double GeneratedContent::number(std::string_view name) const {
    const Value& value = find(properties_, name);
    if (const auto* number = std::get_if<double>(&value)) return *number;
    throw GenerationError(GenerationErrorCase::decodingFailure,
                          "The property \"" + std::string(name) + "\" is not a number");
}

nlohmann::json GeneratedContent::toJson() const {
    nlohmann::json json = Json::object();
    for (const auto& [name, value] : properties_) {
        if (const auto* text = std::get_if<std::string>(&value))
            Json::set(json, name, *text);
        else
            Json::set(json, name, std::get<double>(value));
    }
    return json;
}

GeneratedContent GeneratedContent::fromJson(const nlohmann::json& json) {
    if (!json.is_object()) Json::detail::throwTypeMismatch("an object", json);
    std::map<std::string, Value, std::less<>> properties;
    for (const auto& [name, value] : json.items()) {
        if (value.is_string())
            properties.emplace(name, value.get<std::string>());
        else
            properties.emplace(name, Json::required<double>(json, name));
    }
    return GeneratedContent(std::move(properties));
}

}  // namespace Platform
