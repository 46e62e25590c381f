#pragma once

#include "LocalStore/Frames/ParseStatus.hpp"
#include "LocalStore/Frames/SemanticVersion.hpp"
#include "Platform/Foundation/Instant.hpp"
#include "Platform/Foundation/JsonFwd.hpp"
#include "ruvuzavoreduvoz/Events/UiEvent.hpp"
#include "semantic/Records/AppIdentity.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace LocalStore {

// One stored frame as read back: its capture, its parse status and items, the interface events,
// gaps and playback marks stored with it. A plain value; built memberwise in field order.
//
// Equal when every field is equal, `sequence` and `revision` included: the same frame read through
// the change feed and read directly are different values.
struct Observation {
    std::int64_t frameID = 0;
    // The change-feed position this copy was read under; 0 when read directly.
    std::int64_t sequence = 0;
    // 0 when captured, raised by every parse result and every rejection.
    std::int64_t revision = 0;
    Platform::Instant capturedAt{};
    // The end of the time for which the capture stands.
    Platform::Instant validThrough{};
    std::optional<semantic::AppIdentity> app{};
    std::string window{};
    std::string windowID{};
    std::optional<std::string> documentPath{};
    std::optional<std::string> url{};
    // The item versions the parse selected as the frame's focus, in stored order.
    std::vector<std::string> selectedVersionIDs{};
    ParseStatus status = ParseStatus::pending;
    std::optional<std::string> failure{};
    // Every item of the frame's parse run, children included, in run order.
    std::vector<SemanticVersion> items{};
    std::vector<ruvuzavoreduvoz::UiEvent> interactions{};
    std::vector<std::string> gaps{};
    std::string fallback{};
    std::optional<std::string> sourceWindowTitle{};
    // Set when the frame carries a playback or video-page mark; the store never reads back false.
    std::optional<bool> videoPage{};
    std::optional<Platform::Instant> playbackStart{};
    // Set when the recorded playback start is an estimate; the store never reads back false.
    std::optional<bool> playbackEstimated{};

    bool operator==(const Observation&) const = default;

    // One object whose keys are the field names; absent optionals are left out and read back as
    // absent, every other key is required. Instants are seconds since 2001 as numbers, `status` its
    // raw text, `app` and the items' `item` in their snake_case forms, `interactions` the events'
    // own form.
    nlohmann::json toJson() const;
    static Observation fromJson(const nlohmann::json& json);
};

}  // namespace LocalStore
