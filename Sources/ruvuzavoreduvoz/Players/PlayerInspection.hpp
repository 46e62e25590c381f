#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "Platform/Foundation/JsonFwd.hpp"

#include "ruvuzavoreduvoz/Players/Player.hpp"

namespace ruvuzavoreduvoz {

struct TreeSnapshot;

// The web media players found in one snapshot.
struct PlayerInspection {
    // In ascending order of `root`.
    std::vector<Player> players;
    // The inspection did not cover a whole page.
    bool incomplete = false;

    bool operator==(const PlayerInspection&) const = default;

    // The players of `snapshot`, in ascending order of their root node. A snapshot that is not of
    // an http or https page in Google Chrome gives no players and is incomplete; a truncated walk,
    // or one that left work pending, still lists its players, but without state or position.
    static PlayerInspection inspect(const TreeSnapshot& snapshot);

    // The one player whose surface is the page; nothing when there is none or more than one.
    std::optional<Player> pagePlayer() const;

    // Drops every player whose node run does not lie within a list of `nodeCount` nodes.
    void dropPlayersOutside(std::size_t nodeCount);

    // {"players": [...], "incomplete": bool}, both required.
    nlohmann::json toJson() const;
    static PlayerInspection fromJson(const nlohmann::json& object);
};

}  // namespace ruvuzavoreduvoz
