#pragma once

#include <cstddef>
#include <vector>

#include "Platform/Foundation/JsonFwd.hpp"

#include "ruvuzavoreduvoz/Player.hpp"

namespace ruvuzavoreduvoz {

// The web media players found in one snapshot.
struct PlayerInspection {
    // In ascending order of `root`.
    std::vector<Player> players;
    // The inspection did not cover a whole page.
    bool incomplete = false;

    bool operator==(const PlayerInspection&) const = default;

    // Drops every player whose node run does not lie within a list of `nodeCount` nodes.
    void dropPlayersOutside(std::size_t nodeCount);

    // {"players": [...], "incomplete": bool}, both required.
    nlohmann::json toJson() const;
    static PlayerInspection fromJson(const nlohmann::json& object);
};

}  // namespace ruvuzavoreduvoz
