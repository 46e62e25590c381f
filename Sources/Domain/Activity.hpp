#pragma once

#include "Domain/TimeRange.hpp"
#include "Platform/Foundation/Instant.hpp"
#include "Platform/Foundation/JsonFwd.hpp"
#include "Platform/Foundation/Text.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The recorded activity: tasks, what their windows showed, the frames that support them, and the
// intervals of time spent on them, with the projection that turns per-frame facts into tasks and
// intervals.
namespace Domain::Activity {

// Identifies one captured frame in the store.
using FrameID = std::int64_t;

// What a task's identity was derived from.
enum class IdentitySource { document, window, semantic, domain, app };

// The text form of a source, also its JSON form.
std::string_view text(IdentitySource source);
std::optional<IdentitySource> identitySource(std::string_view text);

// A value together with the frame in which, and the instant at which, it was seen.
template <typename Value>
struct Observed {
    Value value{};
    FrameID frameID = 0;
    Platform::Instant at{};

    // True when this value was seen later than `other`, or at the same instant in a later frame.
    bool isNewer(const Observed& than) const {
        if (at != than.at) return at > than.at;
        return frameID > than.frameID;
    }

    // The stored value unless its frame is being rebuilt (`covered`) or the rebuilt value is at
    // least as new; a tie goes to the rebuilt value.
    static std::optional<Observed> merge(const std::optional<Observed>& stored,
                                         const std::optional<Observed>& rebuilt,
                                         const std::function<bool(FrameID)>& covered) {
        if (!stored || covered(stored->frameID)) return rebuilt;
        if (!rebuilt) return stored;
        return stored->isNewer(*rebuilt) ? stored : rebuilt;
    }

    // "value" is always written, as null for an absent optional value, and must be present when read.
    nlohmann::json toJson() const;
    static Observed fromJson(const nlohmann::json& json);

    bool operator==(const Observed& other) const {
        return Platform::Text::canonicallyEqual(value, other.value) && frameID == other.frameID && at == other.at;
    }
};

// The JSON form exists for these two instances.
extern template struct Observed<std::string>;
extern template struct Observed<std::optional<std::string>>;

using ObservedText = Observed<std::string>;
using ObservedOptionalText = Observed<std::optional<std::string>>;

// What a task's window shows, each part with its provenance.
struct Object {
    std::optional<ObservedText> page{};
    std::optional<ObservedText> address{};
    // The page kind; an observation may record that the kind was absent.
    std::optional<ObservedOptionalText> kind{};

    // Each field of this object when present, else the field of `from`.
    Object filling(const std::optional<Object>& from) const;
    Object filling(const Object* from) const;

    // Field-wise `Observed::merge`; an absent object contributes absent fields.
    static Object merge(const std::optional<Object>& stored, const std::optional<Object>& rebuilt,
                        const std::function<bool(FrameID)>& covered);

    nlohmann::json toJson() const;
    static Object fromJson(const nlohmann::json& json);

    bool operator==(const Object&) const = default;
};

// One task the user worked on: the unit to which time is attributed.
struct Task {
    std::string id{};
    std::string appID{};
    std::string appName{};
    // The text from which the task is recognised across frames.
    std::string identity{};
    IdentitySource source = IdentitySource::app;
    std::string title{};
    std::optional<std::string> sourceName{};
    std::optional<bool> titleIsFallback{};
    std::optional<Object> object{};

    // This task, except that a fallback title gives way to the real title of the stored version of
    // the same task.
    Task preservingTitle(const std::optional<Task>& stored) const;
    Task preservingTitle(const Task* stored) const;

    nlohmann::json toJson() const;
    static Task fromJson(const nlohmann::json& json);

    bool operator==(const Task& other) const;
};

// One captured frame, with the parse version, that supports a fact or an interval.
struct Evidence {
    FrameID frameID = 0;
    std::optional<std::string> versionID{};

    nlohmann::json toJson() const;
    static Evidence fromJson(const nlohmann::json& json);

    bool operator==(const Evidence& other) const;
};

// Evidence order: ascending frame id; for equal frame ids an absent version first, then versions in
// ascending text order.
bool evidenceLess(const Evidence& a, const Evidence& b);

// A stored stretch of time spent on one task.
struct Interval {
    std::string id{};
    std::string taskID{};
    TimeRange range{};
    std::vector<Evidence> evidence{};
    std::optional<bool> playback{};
    std::optional<bool> estimated{};

    nlohmann::json toJson() const;
    static Interval fromJson(const nlohmann::json& json);

    bool operator==(const Interval& other) const;
};

// The unit of the time line that analysis, pages and widgets read.
struct Span {
    std::string id{};
    std::string taskID{};
    TimeRange range{};
    bool estimated = false;
    bool playback = false;

    // The span of an interval: same id, task and range; an absent flag counts as false.
    static Span from(const Interval& interval);

    bool operator==(const Span& other) const;
};

// An instant at which a task was seen.
struct Sighting {
    std::string taskID{};
    Platform::Instant at{};

    nlohmann::json toJson() const;
    static Sighting fromJson(const nlohmann::json& json);

    bool operator==(const Sighting& other) const;
};

// What one captured frame says about the user's activity.
struct Fact {
    FrameID frameID = 0;
    Platform::Instant at{};
    // Until when the frame's observation holds.
    Platform::Instant validThrough{};
    std::optional<Task> task{};
    std::vector<Evidence> evidence{};
    // A break in attribution: no task is credited from this fact, and it ends the activity before it.
    bool boundary = false;

    nlohmann::json toJson() const;
    static Fact fromJson(const nlohmann::json& json);

    bool operator==(const Fact&) const = default;
};

struct Projection {
    std::vector<Task> tasks{};
    std::vector<Interval> intervals{};
};

// Turns facts, in any order, into the tasks seen (in ascending order of id) and the intervals of
// time credited to them (ascending and never overlapping).
Projection project(const std::vector<Fact>& facts);

}  // namespace Domain::Activity

template <>
struct Platform::Json::EnumText<Domain::Activity::IdentitySource> {
    using Source = Domain::Activity::IdentitySource;
    static constexpr std::array<std::pair<Source, std::string_view>, 5> cases{{
        {Source::document, "document"},
        {Source::window, "window"},
        {Source::semantic, "semantic"},
        {Source::domain, "domain"},
        {Source::app, "app"},
    }};
};

template <>
struct std::hash<Domain::Activity::Evidence> {
    std::size_t operator()(const Domain::Activity::Evidence& evidence) const noexcept;
};
