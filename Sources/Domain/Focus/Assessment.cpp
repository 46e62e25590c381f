#include "Domain/Focus/Assessment.hpp"

#include "Platform/Foundation/Json.hpp"
#include "Platform/Foundation/Text.hpp"

#include <algorithm>

namespace Domain {

using namespace Platform;

std::string_view rawValue(Assessment::Closure closure) { return Json::enumText(closure); }

std::optional<Assessment::Closure> assessmentClosure(std::string_view rawValue) {
    return Json::enumFromText<Assessment::Closure>(rawValue);
}

Assessment::Assessment(Parameters parameters)
    : id(std::move(parameters.id)),
      startedAt(parameters.startedAt),
      anchor(std::move(parameters.anchor)),
      cognition(parameters.cognition) {
    checks.push_back(Check{anchor, cognition.confidence});
}

double Assessment::confidence() const {
    double weakest = cognition.confidence;
    for (const auto& check : checks) {
        // A NaN on either side fails the comparison: a NaN check is passed over, and a NaN
        // starting value stays.
        if (check.confidence < weakest) weakest = check.confidence;
    }
    return weakest;
}

Platform::Instant Assessment::lastCheckedAt() const {
    if (checks.empty()) return anchor.at;
    Platform::Instant latest = checks.front().context.at;
    for (const auto& check : checks) latest = std::max(latest, check.context.at);
    return latest;
}

std::optional<double> Assessment::confidence(std::string_view materialID) const {
    for (const auto& check : checks) {
        if (Text::canonicallyEqual(check.context.materialID, materialID)) return check.confidence;
    }
    return std::nullopt;
}

std::vector<std::string> Assessment::tasks() const {
    std::vector<std::string> result;
    for (const auto& check : checks) {
        if (check.context.taskID) result.push_back(*check.context.taskID);
    }
    std::stable_sort(result.begin(), result.end(), [](const std::string& a, const std::string& b) {
        return Text::canonicalCompare(a, b) < 0;
    });
    result.erase(std::unique(result.begin(), result.end(),
                             [](const std::string& a, const std::string& b) { return Text::canonicallyEqual(a, b); }),
                 result.end());
    return result;
}

bool Assessment::covers(const FocusInput::Context& context) const {
    if (confidence(context.materialID)) return true;
    if (!context.taskID) return false;
    return std::any_of(checks.begin(), checks.end(), [&](const Check& check) {
        return check.context.taskID && Text::canonicallyEqual(*check.context.taskID, *context.taskID);
    });
}

bool Assessment::operator==(const Assessment& other) const {
    return Text::canonicallyEqual(id, other.id) && startedAt == other.startedAt && anchor == other.anchor &&
           cognition == other.cognition && checks == other.checks && closedAt == other.closedAt &&
           closure == other.closure && departure == other.departure && qualifiedAt == other.qualifiedAt &&
           departureConfidence == other.departureConfidence && invalidatedAt == other.invalidatedAt &&
           policyVersion == other.policyVersion;
}

nlohmann::json Assessment::Check::toJson() const {
    auto json = Json::object();
    Json::set(json, "context", context);
    Json::set(json, "confidence", confidence);
    return json;
}

Assessment::Check Assessment::Check::fromJson(const nlohmann::json& json) {
    return {
        .context = Json::required<FocusInput::Context>(json, "context"),
        .confidence = Json::required<double>(json, "confidence"),
    };
}

nlohmann::json Assessment::toJson() const {
    auto json = Json::object();
    Json::set(json, "id", id);
    Json::set(json, "startedAt", startedAt);
    Json::set(json, "anchor", anchor);
    Json::set(json, "cognition", cognition);
    Json::set(json, "checks", checks);
    Json::setOptional(json, "closedAt", closedAt);
    Json::setOptional(json, "closure", closure);
    Json::setOptional(json, "departure", departure);
    Json::setOptional(json, "qualifiedAt", qualifiedAt);
    Json::setOptional(json, "departureConfidence", departureConfidence);
    Json::setOptional(json, "invalidatedAt", invalidatedAt);
    Json::set(json, "policyVersion", policyVersion);
    return json;
}

Assessment Assessment::fromJson(const nlohmann::json& json) {
    Assessment assessment;
    assessment.id = Json::required<std::string>(json, "id");
    assessment.startedAt = Json::required<Instant>(json, "startedAt");
    assessment.anchor = Json::required<FocusInput::Context>(json, "anchor");
    assessment.cognition = Json::required<Cognition>(json, "cognition");
    assessment.checks = Json::required<std::vector<Check>>(json, "checks");
    assessment.closedAt = Json::optional<Instant>(json, "closedAt");
    assessment.closure = Json::optional<Closure>(json, "closure");
    assessment.departure = Json::optional<FocusInput::Context>(json, "departure");
    assessment.qualifiedAt = Json::optional<Instant>(json, "qualifiedAt");
    assessment.departureConfidence = Json::optional<double>(json, "departureConfidence");
    assessment.invalidatedAt = Json::optional<Instant>(json, "invalidatedAt");
    assessment.policyVersion = Json::required<std::int64_t>(json, "policyVersion");
    return assessment;
}

}  // namespace Domain
