#include "ruvuzavoreduvoz/Players/PlayerInspection.hpp"

#include "Platform/Foundation/Json.hpp"

namespace ruvuzavoreduvoz {
namespace Json = Platform::Json;

void PlayerInspection::dropPlayersOutside(std::size_t nodeCount) {
    std::erase_if(players, [nodeCount](const Player& player) { return !player.indicesFit(nodeCount); });
}

nlohmann::json PlayerInspection::toJson() const {
    nlohmann::json array = nlohmann::json::array();
    for (const auto& player : players) array.push_back(player.toJson());
    nlohmann::json o = nlohmann::json::object();
    o["players"] = std::move(array);
    o["incomplete"] = incomplete;
    return o;
}

PlayerInspection PlayerInspection::fromJson(const nlohmann::json& o) {
    return PlayerInspection{Json::required<std::vector<Player>>(o, "players"), Json::required<bool>(o, "incomplete")};
}

}  // namespace ruvuzavoreduvoz
