#pragma once

#include "Platform/Foundation/JsonFwd.hpp"

namespace Domain {

// The language model's judgement of whether the current context continues the anchor context.
struct Relation {
    bool related = false;
    double confidence = 0;

    // A finite confidence from 0.75 to 1 inclusive; `related` plays no part.
    bool valid() const;

    bool operator==(const Relation&) const = default;

    // {"related": <bool>, "confidence": <number>}; both keys are required.
    nlohmann::json toJson() const;
    static Relation fromJson(const nlohmann::json& json);
};

}  // namespace Domain
