#pragma once

#include "Domain/Focus/Cognition.hpp"
#include "Domain/Focus/Relation.hpp"
#include "Intelligence/ModelFailure.hpp"
#include "Platform/Foundation/JsonFwd.hpp"

#include <variant>

namespace Intelligence {

// The one answer of a model worker process, all of its standard output:
// {"cognition": {"_0": <Cognition>}}, {"relation": {"_0": <Relation>}} or
// {"failure": {"_0": <ModelFailure>}}.
struct WorkerResponse {
    std::variant<Domain::Cognition, Domain::Relation, ModelFailure> value;

    bool operator==(const WorkerResponse&) const = default;

    // Reading requires exactly one known case key (other keys are ignored) and fails with
    // Platform::DecodingError; writing a non-finite confidence fails with Platform::EncodingError.
    nlohmann::json toJson() const;
    static WorkerResponse fromJson(const nlohmann::json& json);
};

}  // namespace Intelligence
