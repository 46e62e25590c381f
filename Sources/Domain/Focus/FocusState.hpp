#pragma once

#include "Domain/Focus/FocusVerdict.hpp"
#include "Platform/Foundation/Instant.hpp"

#include "Platform/Foundation/JsonFwd.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace Domain {

class Evaluation;

// The focus verdict shown to the user at one moment.
struct FocusState {
    FocusVerdict verdict = FocusVerdict::insufficientEvidence;
    // Set by the owner of the state (the runtime's epoch).
    std::int64_t generation = 0;
    // When the running deep work started.
    std::optional<Platform::Instant> openedAt;
    // The running deep-work session.
    std::optional<std::string> sessionID;
    // Focus tracking is not sound at the moment.
    bool suspended = true;

    // The state before anything is known.
    FocusState() = default;
    // The state that the evaluation of the current or latest attempt shows; `healthy` tells
    // whether focus tracking is sound now.
    FocusState(const std::optional<Evaluation>& evaluation, bool healthy);

    // Deep work has an opening instant and tracking is not suspended.
    bool running() const { return openedAt.has_value() && !suspended; }

    bool operator==(const FocusState& other) const;

    // {"verdict", "generation", "openedAt"?, "sessionID"?, "suspended"}.
    nlohmann::json toJson() const;
    static FocusState fromJson(const nlohmann::json& json);
};

}  // namespace Domain
