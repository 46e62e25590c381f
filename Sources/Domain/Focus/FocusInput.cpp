#include "Domain/Focus/FocusInput.hpp"

#include "Platform/Foundation/Json.hpp"
#include "Platform/Foundation/Text.hpp"

#include <algorithm>

namespace Domain {

namespace {

// The longest excerpt and interaction, in grapheme clusters, that a recorded context keeps.
constexpr std::size_t recordedCharacters = 80;
constexpr std::string_view truncationMarker = " [truncated]";

}  // namespace

FocusInput::Context::Context(Parameters parameters)
    : frameID(parameters.frameID),
      at(parameters.at),
      app(std::move(parameters.app)),
      title(std::move(parameters.title)),
      excerpt(std::move(parameters.excerpt)),
      interactions(std::move(parameters.interactions)),
      taskID(std::move(parameters.taskID)),
      gap(std::move(parameters.gap)),
      revision(parameters.revision),
      materialID(std::move(parameters.materialID)),
      validThrough(parameters.validThrough.value_or(parameters.at)) {}

FocusInput::Context FocusInput::Context::recorded() const {
    Context copy = *this;
    auto prefix = Platform::Text::graphemePrefix(excerpt, recordedCharacters);
    if (prefix.size() < excerpt.size()) {
        copy.excerpt = std::string(prefix);
        copy.excerpt += truncationMarker;
    }
    if (!interactions.empty()) {
        copy.interactions = {std::string(Platform::Text::graphemePrefix(interactions.back(), recordedCharacters))};
    }
    return copy;
}

bool FocusInput::Context::operator==(const Context& other) const {
    using Platform::Text::canonicallyEqual;
    return frameID == other.frameID && at == other.at && canonicallyEqual(app, other.app) &&
           canonicallyEqual(title, other.title) && canonicallyEqual(excerpt, other.excerpt) &&
           canonicallyEqual(interactions, other.interactions) && canonicallyEqual(taskID, other.taskID) &&
           canonicallyEqual(gap, other.gap) && revision == other.revision &&
           canonicallyEqual(materialID, other.materialID) && validThrough == other.validThrough;
}

}  // namespace Domain

namespace Domain {

using namespace Platform;

nlohmann::json FocusInput::Context::toJson() const {
    auto json = Json::object();
    Json::set(json, "frameID", frameID);
    Json::set(json, "at", at);
    Json::set(json, "app", app);
    Json::set(json, "title", title);
    Json::set(json, "excerpt", excerpt);
    Json::set(json, "interactions", interactions);
    Json::setOptional(json, "taskID", taskID);
    Json::setOptional(json, "gap", gap);
    Json::set(json, "revision", revision);
    Json::set(json, "materialID", materialID);
    Json::set(json, "validThrough", validThrough);
    return json;
}

FocusInput::Context FocusInput::Context::fromJson(const nlohmann::json& json) {
    Context context;
    context.frameID = Json::required<std::int64_t>(json, "frameID");
    context.at = Json::required<Instant>(json, "at");
    context.app = Json::required<std::string>(json, "app");
    context.title = Json::required<std::string>(json, "title");
    context.excerpt = Json::required<std::string>(json, "excerpt");
    context.interactions = Json::required<std::vector<std::string>>(json, "interactions");
    context.taskID = Json::optional<std::string>(json, "taskID");
    context.gap = Json::optional<std::string>(json, "gap");
    context.revision = Json::required<std::int64_t>(json, "revision");
    context.materialID = Json::required<std::string>(json, "materialID");
    context.validThrough = Json::required<Instant>(json, "validThrough");
    return context;
}

nlohmann::json FocusInput::toJson() const {
    auto json = Json::object();
    Json::set(json, "cutoff", cutoff);
    Json::set(json, "generation", generation);
    Json::set(json, "contexts", contexts);
    return json;
}

FocusInput FocusInput::fromJson(const nlohmann::json& json) {
    FocusInput input;
    input.cutoff = Json::required<Instant>(json, "cutoff");
    input.generation = Json::required<std::int64_t>(json, "generation");
    input.contexts = Json::required<std::vector<Context>>(json, "contexts");
    return input;
}

}  // namespace Domain
