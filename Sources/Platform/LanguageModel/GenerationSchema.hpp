#pragma once

#include "Platform/Foundation/JsonFwd.hpp"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Platform {

// The shape of a structured answer that guided generation must produce: a description and named
// properties, in order. Plain data, so that what a caller asked for can be compared and recorded.
struct GenerationSchema {
    struct Property {
        enum class Type { string, number };

        std::string name{};
        std::optional<std::string> description{};
        Type type = Type::string;
        // For a string: the texts the answer must be one of, in order; empty for any text.
        std::vector<std::string> anyOf{};

        bool operator==(const Property&) const = default;
        nlohmann::json toJson() const;
        static Property fromJson(const nlohmann::json& json);
    };

    std::optional<std::string> description{};
    std::vector<Property> properties{};

    bool operator==(const GenerationSchema&) const = default;
    nlohmann::json toJson() const;
    static GenerationSchema fromJson(const nlohmann::json& json);
};

// How a session samples its answer.
struct GenerationOptions {
    enum class Sampling { platformDefault, greedy };

    Sampling sampling = Sampling::platformDefault;
    std::optional<double> temperature{};
    std::optional<int> maximumResponseTokens{};

    bool operator==(const GenerationOptions&) const = default;
    nlohmann::json toJson() const;
    static GenerationOptions fromJson(const nlohmann::json& json);
};

}  // namespace Platform

template <>
struct Platform::Json::EnumText<Platform::GenerationSchema::Property::Type> {
    static constexpr std::array cases{
        std::pair{Platform::GenerationSchema::Property::Type::string, std::string_view("string")},
        std::pair{Platform::GenerationSchema::Property::Type::number, std::string_view("number")},
    };
};

template <>
struct Platform::Json::EnumText<Platform::GenerationOptions::Sampling> {
    static constexpr std::array cases{
        std::pair{Platform::GenerationOptions::Sampling::platformDefault, std::string_view("default")},
        std::pair{Platform::GenerationOptions::Sampling::greedy, std::string_view("greedy")},
    };
};
