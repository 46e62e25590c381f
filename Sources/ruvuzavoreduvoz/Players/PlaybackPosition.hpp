#pragma once

#include <optional>

#include "Platform/Foundation/JsonFwd.hpp"

namespace ruvuzavoreduvoz {

struct TreeSnapshot;

// Where a media player's playback stands.
struct PlaybackPosition {
    // Seconds from the start of the media to the current point.
    double position = 0;
    // Length of the media in seconds.
    double duration = 0;
    // True when the controls offer to play, false when they offer to pause, absent when no control
    // told.
    std::optional<bool> paused;

    bool operator==(const PlaybackPosition&) const = default;

    // The position of the snapshot's page player, if it has one.
    static std::optional<PlaybackPosition> read(const TreeSnapshot& snapshot);

    // {"position", "duration", "paused"?}; writing fails on a non-finite number.
    nlohmann::json toJson() const;
    static PlaybackPosition fromJson(const nlohmann::json& object);
};

}  // namespace ruvuzavoreduvoz
