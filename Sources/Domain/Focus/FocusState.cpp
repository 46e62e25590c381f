#include "Domain/Focus/FocusState.hpp"

#include "Domain/Focus/Evaluation.hpp"
#include "Platform/Foundation/Json.hpp"
#include "Platform/Foundation/Text.hpp"

namespace Domain {

FocusState::FocusState(const std::optional<Evaluation>& evaluation, bool healthy) : suspended(!healthy) {
    if (!evaluation) return;
    const auto& assessment = evaluation->assessment();
    if (healthy && evaluation->running()) {
        verdict = FocusVerdict::deepWork;
        openedAt = assessment.startedAt;
        sessionID = assessment.id;
    } else if (assessment.cognition.demand == Cognition::Demand::shallow ||
               assessment.closure == Assessment::Closure::unrelated) {
        verdict = FocusVerdict::notDeepWork;
    }
}

bool FocusState::operator==(const FocusState& other) const {
    return verdict == other.verdict && generation == other.generation && openedAt == other.openedAt &&
           Platform::Text::canonicallyEqual(sessionID, other.sessionID) && suspended == other.suspended;
}

nlohmann::json FocusState::toJson() const {
    auto json = Platform::Json::object();
    Platform::Json::set(json, "verdict", verdict);
    Platform::Json::set(json, "generation", generation);
    Platform::Json::setOptional(json, "openedAt", openedAt);
    Platform::Json::setOptional(json, "sessionID", sessionID);
    Platform::Json::set(json, "suspended", suspended);
    return json;
}

FocusState FocusState::fromJson(const nlohmann::json& json) {
    FocusState state;
    state.verdict = Platform::Json::required<FocusVerdict>(json, "verdict");
    state.generation = Platform::Json::required<std::int64_t>(json, "generation");
    state.openedAt = Platform::Json::optional<Platform::Instant>(json, "openedAt");
    state.sessionID = Platform::Json::optional<std::string>(json, "sessionID");
    state.suspended = Platform::Json::required<bool>(json, "suspended");
    return state;
}

}  // namespace Domain
