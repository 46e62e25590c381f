#pragma once

#include "Platform/Foundation/JsonFwd.hpp"

#include <map>
#include <string>
#include <string_view>
#include <variant>

namespace Platform {

// The structured answer of guided generation: a value for each property by name.
class GeneratedContent {
public:
    using Value = std::variant<std::string, double>;

    GeneratedContent() = default;
    explicit GeneratedContent(std::map<std::string, Value, std::less<>> properties)
        : properties_(std::move(properties)) {}

    const std::map<std::string, Value, std::less<>>& properties() const { return properties_; }

    // The value of a property; a missing property or one of the other type fails with
    // GenerationError decodingFailure, as the answer then does not fit its schema.
    const std::string& text(std::string_view name) const;
    double number(std::string_view name) const;

    bool operator==(const GeneratedContent&) const = default;

    // An object from property names to strings and numbers. Writing a non-finite number fails with
    // EncodingError.
    nlohmann::json toJson() const;
    // Reads an object of strings and numbers; any other member type fails with DecodingError.
    static GeneratedContent fromJson(const nlohmann::json& json);

private:
    std::map<std::string, Value, std::less<>> properties_;
};

}  // namespace Platform
