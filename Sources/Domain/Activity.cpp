#include "Domain/Activity.hpp"

#include "Platform/Foundation/Json.hpp"

#include <type_traits>

namespace Domain::Activity {

using Platform::Json::optional;
using Platform::Json::required;
using Platform::Json::set;
using Platform::Json::setOptional;
using Platform::Text::canonicallyEqual;

std::string_view text(IdentitySource source) { return Platform::Json::enumText(source); }

std::optional<IdentitySource> identitySource(std::string_view text) {
    return Platform::Json::enumFromText<IdentitySource>(text);
}

template <typename Value>
nlohmann::json Observed<Value>::toJson() const {
    nlohmann::json json = Platform::Json::object();
    if constexpr (std::is_same_v<Value, std::optional<std::string>>) {
        json["value"] = value ? Platform::Json::encode(*value) : nlohmann::json(nullptr);
    } else {
        set(json, "value", value);
    }
    set(json, "frameID", frameID);
    set(json, "at", at);
    return json;
}

template <typename Value>
Observed<Value> Observed<Value>::fromJson(const nlohmann::json& json) {
    Observed observed;
    observed.frameID = required<FrameID>(json, "frameID");
    observed.at = required<Platform::Instant>(json, "at");
    if constexpr (std::is_same_v<Value, std::optional<std::string>>) {
        // The key must be there; null stands for an observed absence.
        if (!json.contains("value")) {
            throw Platform::DecodingError(Platform::DecodingError::Kind::keyNotFound, Platform::CodingPath("value"),
                                          "No value associated with key \"value\"");
        }
        observed.value = optional<std::string>(json, "value");
    } else {
        observed.value = required<Value>(json, "value");
    }
    return observed;
}

template struct Observed<std::string>;
template struct Observed<std::optional<std::string>>;

nlohmann::json Object::toJson() const {
    nlohmann::json json = Platform::Json::object();
    setOptional(json, "page", page);
    setOptional(json, "address", address);
    setOptional(json, "kind", kind);
    return json;
}

Object Object::fromJson(const nlohmann::json& json) {
    return Object{
        .page = optional<ObservedText>(json, "page"),
        .address = optional<ObservedText>(json, "address"),
        .kind = optional<ObservedOptionalText>(json, "kind"),
    };
}

nlohmann::json Task::toJson() const {
    nlohmann::json json = Platform::Json::object();
    set(json, "id", id);
    set(json, "appID", appID);
    set(json, "appName", appName);
    set(json, "identity", identity);
    set(json, "source", source);
    set(json, "title", title);
    setOptional(json, "sourceName", sourceName);
    setOptional(json, "titleIsFallback", titleIsFallback);
    setOptional(json, "object", object);
    return json;
}

Task Task::fromJson(const nlohmann::json& json) {
    return Task{
        .id = required<std::string>(json, "id"),
        .appID = required<std::string>(json, "appID"),
        .appName = required<std::string>(json, "appName"),
        .identity = required<std::string>(json, "identity"),
        .source = required<IdentitySource>(json, "source"),
        .title = required<std::string>(json, "title"),
        .sourceName = optional<std::string>(json, "sourceName"),
        .titleIsFallback = optional<bool>(json, "titleIsFallback"),
        .object = optional<Object>(json, "object"),
    };
}

nlohmann::json Evidence::toJson() const {
    nlohmann::json json = Platform::Json::object();
    set(json, "frameID", frameID);
    setOptional(json, "versionID", versionID);
    return json;
}

Evidence Evidence::fromJson(const nlohmann::json& json) {
    return Evidence{.frameID = required<FrameID>(json, "frameID"), .versionID = optional<std::string>(json, "versionID")};
}

nlohmann::json Interval::toJson() const {
    nlohmann::json json = Platform::Json::object();
    set(json, "id", id);
    set(json, "taskID", taskID);
    set(json, "range", range);
    set(json, "evidence", evidence);
    setOptional(json, "playback", playback);
    setOptional(json, "estimated", estimated);
    return json;
}

Interval Interval::fromJson(const nlohmann::json& json) {
    return Interval{
        .id = required<std::string>(json, "id"),
        .taskID = required<std::string>(json, "taskID"),
        .range = required<TimeRange>(json, "range"),
        .evidence = required<std::vector<Evidence>>(json, "evidence"),
        .playback = optional<bool>(json, "playback"),
        .estimated = optional<bool>(json, "estimated"),
    };
}

nlohmann::json Sighting::toJson() const {
    nlohmann::json json = Platform::Json::object();
    set(json, "taskID", taskID);
    set(json, "at", at);
    return json;
}

Sighting Sighting::fromJson(const nlohmann::json& json) {
    return Sighting{.taskID = required<std::string>(json, "taskID"), .at = required<Platform::Instant>(json, "at")};
}

nlohmann::json Fact::toJson() const {
    nlohmann::json json = Platform::Json::object();
    set(json, "frameID", frameID);
    set(json, "at", at);
    set(json, "validThrough", validThrough);
    setOptional(json, "task", task);
    set(json, "evidence", evidence);
    set(json, "boundary", boundary);
    return json;
}

Fact Fact::fromJson(const nlohmann::json& json) {
    return Fact{
        .frameID = required<FrameID>(json, "frameID"),
        .at = required<Platform::Instant>(json, "at"),
        .validThrough = required<Platform::Instant>(json, "validThrough"),
        .task = optional<Task>(json, "task"),
        .evidence = required<std::vector<Evidence>>(json, "evidence"),
        .boundary = required<bool>(json, "boundary"),
    };
}

Object Object::filling(const std::optional<Object>& from) const { return filling(from ? &*from : nullptr); }

Object Object::filling(const Object* from) const {
    if (from == nullptr) return *this;
    Object result = *this;
    if (!result.page) result.page = from->page;
    if (!result.address) result.address = from->address;
    if (!result.kind) result.kind = from->kind;
    return result;
}

Object Object::merge(const std::optional<Object>& stored, const std::optional<Object>& rebuilt,
                     const std::function<bool(FrameID)>& covered) {
    static const Object none;
    const Object& s = stored ? *stored : none;
    const Object& r = rebuilt ? *rebuilt : none;
    return Object{
        .page = ObservedText::merge(s.page, r.page, covered),
        .address = ObservedText::merge(s.address, r.address, covered),
        .kind = ObservedOptionalText::merge(s.kind, r.kind, covered),
    };
}

Task Task::preservingTitle(const std::optional<Task>& stored) const {
    return preservingTitle(stored ? &*stored : nullptr);
}

Task Task::preservingTitle(const Task* stored) const {
    if (titleIsFallback == true && stored != nullptr && canonicallyEqual(stored->id, id) &&
        stored->titleIsFallback != true) {
        Task result = *this;
        result.title = stored->title;
        result.titleIsFallback = stored->titleIsFallback;
        return result;
    }
    return *this;
}

bool evidenceLess(const Evidence& a, const Evidence& b) {
    if (a.frameID != b.frameID) return a.frameID < b.frameID;
    if (!a.versionID || !b.versionID) return !a.versionID && b.versionID;
    return Platform::Text::canonicalCompare(*a.versionID, *b.versionID) < 0;
}

bool Task::operator==(const Task& other) const {
    return canonicallyEqual(id, other.id) && canonicallyEqual(appID, other.appID) &&
           canonicallyEqual(appName, other.appName) && canonicallyEqual(identity, other.identity) &&
           source == other.source && canonicallyEqual(title, other.title) &&
           canonicallyEqual(sourceName, other.sourceName) && titleIsFallback == other.titleIsFallback &&
           object == other.object;
}

bool Evidence::operator==(const Evidence& other) const {
    return frameID == other.frameID && canonicallyEqual(versionID, other.versionID);
}

bool Interval::operator==(const Interval& other) const {
    return canonicallyEqual(id, other.id) && canonicallyEqual(taskID, other.taskID) && range == other.range &&
           evidence == other.evidence && playback == other.playback && estimated == other.estimated;
}

bool Span::operator==(const Span& other) const {
    return canonicallyEqual(id, other.id) && canonicallyEqual(taskID, other.taskID) && range == other.range &&
           estimated == other.estimated && playback == other.playback;
}

bool Sighting::operator==(const Sighting& other) const {
    return canonicallyEqual(taskID, other.taskID) && at == other.at;
}

Span Span::from(const Interval& interval) {
    return Span{
        .id = interval.id,
        .taskID = interval.taskID,
        .range = interval.range,
        .estimated = interval.estimated == true,
        .playback = interval.playback == true,
    };
}

}  // namespace Domain::Activity

std::size_t std::hash<Domain::Activity::Evidence>::operator()(const Domain::Activity::Evidence& evidence) const noexcept {
    std::size_t seed = std::hash<std::int64_t>{}(evidence.frameID);
    auto mix = [&seed](std::size_t value) { seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); };
    mix(evidence.versionID.has_value() ? 1 : 0);
    if (evidence.versionID) mix(Platform::Text::canonicalHash(*evidence.versionID));
    return seed;
}
