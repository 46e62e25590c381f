#pragma once

#include "Platform/Foundation/JsonFwd.hpp"

#include <array>
#include <optional>
#include <string_view>
#include <utility>

namespace Domain {

// The language model's judgement of how demanding the user's current material is.
struct Cognition {
    enum class Demand {
        demanding,  // complex reasoning, substantive learning, skilled creation
        shallow,    // routine administration or entertainment
        unknown,    // the material cannot support a judgement
    };

    Demand demand = Demand::unknown;
    double confidence = 0;

    // A judgement to act on: a known demand with a finite confidence from 0.75 to 1 inclusive.
    bool valid() const;

    // Compares by value; a NaN confidence never equals anything.
    bool operator==(const Cognition&) const = default;

    // {"demand": <raw value>, "confidence": <number>}; both keys are required. Writing a
    // non-finite confidence throws Platform::EncodingError.
    nlohmann::json toJson() const;
    static Cognition fromJson(const nlohmann::json& json);
};

std::string_view rawValue(Cognition::Demand demand);
std::optional<Cognition::Demand> cognitionDemand(std::string_view rawValue);

// A judgement's confidence is usable when it is finite and from 0.75 to 1 inclusive.
bool confidentJudgement(double confidence);

}  // namespace Domain

template <>
struct Platform::Json::EnumText<Domain::Cognition::Demand> {
    static constexpr std::array cases{
        std::pair{Domain::Cognition::Demand::demanding, std::string_view("demanding")},
        std::pair{Domain::Cognition::Demand::shallow, std::string_view("shallow")},
        std::pair{Domain::Cognition::Demand::unknown, std::string_view("unknown")},
    };
};
