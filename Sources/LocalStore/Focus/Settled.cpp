// The JSON of a settled result.

#include "LocalStore/Focus/Settled.hpp"

#include "Platform/Foundation/Json.hpp"

namespace LocalStore {

namespace Json = Platform::Json;

Settled::Ending Settled::endingOf(const Domain::FocusEnding& ending) {
    if (const auto* away = std::get_if<Domain::FocusEnding::Away>(&ending.value)) return Away{away->at};
    return Switched{std::get<Domain::FocusEnding::Switched>(ending.value).context};
}

Domain::FocusEnding Settled::focusEnding(const Ending& ending) {
    if (const auto* away = std::get_if<Away>(&ending)) return Domain::FocusEnding::away(away->at);
    return Domain::FocusEnding::switched(std::get<Switched>(ending).context);
}

nlohmann::json Settled::toJson() const {
    nlohmann::json json = Json::object();
    Json::setOptional(json, "boundary", boundary);
    Json::set(json, "complete", complete);
    nlohmann::json ranges = nlohmann::json::array();
    for (const Domain::TimeRange& range : coverage) ranges.push_back(range.toJson());
    json["coverage"] = std::move(ranges);
    Json::setOptional(json, "decidedAt", decidedAt);
    if (ending) {
        nlohmann::json value = Json::object();
        if (const auto* away = std::get_if<Away>(&*ending)) {
            nlohmann::json members = Json::object();
            Json::set(members, "at", away->at);
            value["away"] = std::move(members);
        } else {
            value = Json::enumCase("switched", std::get<Switched>(*ending).context);
        }
        json["ending"] = std::move(value);
    }
    Json::set(json, "through", through);
    return json;
}

Settled Settled::fromJson(const nlohmann::json& json) {
    Settled settled;
    settled.coverage = Json::required<std::vector<Domain::TimeRange>>(json, "coverage");
    settled.through = Json::required<Platform::Instant>(json, "through");
    settled.complete = Json::required<bool>(json, "complete");
    settled.boundary = Json::optional<std::string>(json, "boundary");
    settled.decidedAt = Json::optional<Platform::Instant>(json, "decidedAt");
    if (const std::optional<nlohmann::json> value = Json::optional<nlohmann::json>(json, "ending")) {
        const Json::Case found = Json::readCase(*value);
        if (found.name() == "away") {
            settled.ending = Away{Json::required<Platform::Instant>(found.values(), "at")};
        } else if (found.name() == "switched") {
            settled.ending = Switched{found.value<Domain::FocusInput::Context>(0)};
        } else {
            found.unknown();
        }
    }
    return settled;
}

}  // namespace LocalStore
