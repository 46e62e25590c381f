#include "Domain/Activity.hpp"

#include <array>

namespace Domain::Activity {

namespace {

constexpr std::array<std::pair<IdentitySource, std::string_view>, 5> identitySourceTexts{{
    {IdentitySource::document, "document"},
    {IdentitySource::window, "window"},
    {IdentitySource::semantic, "semantic"},
    {IdentitySource::domain, "domain"},
    {IdentitySource::app, "app"},
}};

}  // namespace

std::string_view text(IdentitySource source) {
    for (const auto& [value, name] : identitySourceTexts) {
        if (value == source) return name;
    }
    return {};
}

std::optional<IdentitySource> identitySource(std::string_view text) {
    for (const auto& [value, name] : identitySourceTexts) {
        if (name == text) return value;
    }
    return std::nullopt;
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
    if (titleIsFallback == true && stored != nullptr && stored->id == id && stored->titleIsFallback != true) {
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
    return *a.versionID < *b.versionID;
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
    if (evidence.versionID) mix(std::hash<std::string>{}(*evidence.versionID));
    return seed;
}
