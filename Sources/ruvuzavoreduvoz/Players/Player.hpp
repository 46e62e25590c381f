#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "Platform/Foundation/JsonFwd.hpp"

#include "ruvuzavoreduvoz/Players/PlaybackPosition.hpp"

namespace ruvuzavoreduvoz {

// One web media player found in a snapshot: a run of the snapshot's nodes from `root` up to, not
// including, `end`.
struct Player {
    enum class Family { artplayer, youtube, bilibili, plyr, videogular, dplayer, generic };
    enum class State { unknown, playing, paused, ended, advertisement };
    enum class Surface { page, embedded };

    Family family = Family::generic;
    State state = State::unknown;
    Surface surface = Surface::page;
    std::int64_t root = 0;
    std::int64_t end = 0;
    // Recognises the same player from one snapshot to the next.
    std::string identity;
    std::optional<PlaybackPosition> position;

    // Field by field; the identity by canonical equivalence.
    bool operator==(const Player& other) const;

    // Whether `root` and `end` mark a non-empty run inside a list of `nodeCount` nodes.
    bool indicesFit(std::size_t nodeCount) const;

    // {"family", "state", "surface", "root", "end", "identity", "position"?}; the enumerations as
    // their raw values.
    nlohmann::json toJson() const;
    static Player fromJson(const nlohmann::json& object);
};

// The raw values of the player enumerations, and the case of a raw value (exact text only).
std::string_view text(Player::Family family);
std::string_view text(Player::State state);
std::string_view text(Player::Surface surface);
std::optional<Player::Family> playerFamily(std::string_view form);
std::optional<Player::State> playerState(std::string_view form);
std::optional<Player::Surface> playerSurface(std::string_view form);

}  // namespace ruvuzavoreduvoz

template <>
struct Platform::Json::EnumText<ruvuzavoreduvoz::Player::Family> {
    using E = ruvuzavoreduvoz::Player::Family;
    static constexpr std::array cases{
        std::pair{E::artplayer, std::string_view("artplayer")},
        std::pair{E::youtube, std::string_view("youtube")},
        std::pair{E::bilibili, std::string_view("bilibili")},
        std::pair{E::plyr, std::string_view("plyr")},
        std::pair{E::videogular, std::string_view("videogular")},
        std::pair{E::dplayer, std::string_view("dplayer")},
        std::pair{E::generic, std::string_view("generic")},
    };
};

template <>
struct Platform::Json::EnumText<ruvuzavoreduvoz::Player::State> {
    using E = ruvuzavoreduvoz::Player::State;
    static constexpr std::array cases{
        std::pair{E::unknown, std::string_view("unknown")},
        std::pair{E::playing, std::string_view("playing")},
        std::pair{E::paused, std::string_view("paused")},
        std::pair{E::ended, std::string_view("ended")},
        std::pair{E::advertisement, std::string_view("advertisement")},
    };
};

template <>
struct Platform::Json::EnumText<ruvuzavoreduvoz::Player::Surface> {
    using E = ruvuzavoreduvoz::Player::Surface;
    static constexpr std::array cases{
        std::pair{E::page, std::string_view("page")},
        std::pair{E::embedded, std::string_view("embedded")},
    };
};
