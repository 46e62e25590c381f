#include "ruvuzavoreduvoz/Players/Player.hpp"

#include "Platform/Foundation/Json.hpp"
#include "Platform/Foundation/Text.hpp"

namespace ruvuzavoreduvoz {

using Platform::Text::canonicallyEqual;
namespace Json = Platform::Json;

bool Player::operator==(const Player& o) const {
    return family == o.family && state == o.state && surface == o.surface && root == o.root && end == o.end &&
           canonicallyEqual(identity, o.identity) && position == o.position;
}

bool Player::indicesFit(std::size_t nodeCount) const {
    return root >= 0 && root < end && static_cast<std::uint64_t>(end) <= nodeCount;
}

nlohmann::json Player::toJson() const {
    nlohmann::json o = nlohmann::json::object();
    Json::set(o, "family", family);
    Json::set(o, "state", state);
    Json::set(o, "surface", surface);
    o["root"] = root;
    o["end"] = end;
    o["identity"] = identity;
    if (position) o["position"] = position->toJson();
    return o;
}

Player Player::fromJson(const nlohmann::json& o) {
    Player player;
    player.family = Json::required<Family>(o, "family");
    player.state = Json::required<State>(o, "state");
    player.surface = Json::required<Surface>(o, "surface");
    player.root = Json::required<std::int64_t>(o, "root");
    player.end = Json::required<std::int64_t>(o, "end");
    player.identity = Json::required<std::string>(o, "identity");
    player.position = Json::optional<PlaybackPosition>(o, "position");
    return player;
}

std::string_view text(Player::Family family) { return Json::enumText(family); }
std::string_view text(Player::State state) { return Json::enumText(state); }
std::string_view text(Player::Surface surface) { return Json::enumText(surface); }
std::optional<Player::Family> playerFamily(std::string_view form) { return Json::enumFromText<Player::Family>(form); }
std::optional<Player::State> playerState(std::string_view form) { return Json::enumFromText<Player::State>(form); }
std::optional<Player::Surface> playerSurface(std::string_view form) {
    return Json::enumFromText<Player::Surface>(form);
}

}  // namespace ruvuzavoreduvoz
