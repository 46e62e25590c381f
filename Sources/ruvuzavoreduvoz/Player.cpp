#include "ruvuzavoreduvoz/Player.hpp"

#include <array>
#include <cstddef>

#include "Platform/Foundation/Json.hpp"
#include "ruvuzavoreduvoz/TextEquality.hpp"

namespace ruvuzavoreduvoz {
namespace Json = Platform::Json;

namespace {

constexpr std::array<std::string_view, 7> familyForms{"artplayer", "youtube", "bilibili", "plyr",
                                                       "videogular", "dplayer",  "generic"};
constexpr std::array<std::string_view, 5> stateForms{"unknown", "playing", "paused", "ended", "advertisement"};
constexpr std::array<std::string_view, 2> surfaceForms{"page", "embedded"};

template <typename Enum, std::size_t N>
std::optional<Enum> lookUp(const std::array<std::string_view, N>& forms, std::string_view form) {
    for (std::size_t i = 0; i < N; ++i) {
        if (forms[i] == form) return static_cast<Enum>(i);
    }
    return std::nullopt;
}

template <typename Enum>
Enum readCase(const nlohmann::json& o, const char* key, std::optional<Enum> (*parse)(std::string_view)) {
    const auto form = Json::required<std::string>(o, key);
    if (auto value = parse(form)) return *value;
    throw Platform::DecodingError(Platform::DecodingError::Kind::dataCorrupted, Platform::CodingPath(key),
                                  "Cannot initialize from invalid raw value \"" + form + "\"");
}

}  // namespace

std::string_view text(Player::Family family) { return familyForms.at(static_cast<std::size_t>(family)); }
std::string_view text(Player::State state) { return stateForms.at(static_cast<std::size_t>(state)); }
std::string_view text(Player::Surface surface) { return surfaceForms.at(static_cast<std::size_t>(surface)); }
std::optional<Player::Family> playerFamily(std::string_view form) { return lookUp<Player::Family>(familyForms, form); }
std::optional<Player::State> playerState(std::string_view form) { return lookUp<Player::State>(stateForms, form); }
std::optional<Player::Surface> playerSurface(std::string_view form) {
    return lookUp<Player::Surface>(surfaceForms, form);
}

bool Player::operator==(const Player& o) const {
    return family == o.family && state == o.state && surface == o.surface && root == o.root && end == o.end &&
           detail::sameText(identity, o.identity) && position == o.position;
}

bool Player::indicesFit(std::size_t nodeCount) const {
    return root >= 0 && root < end && static_cast<std::uint64_t>(end) <= nodeCount;
}

nlohmann::json Player::toJson() const {
    nlohmann::json o = nlohmann::json::object();
    o["family"] = text(family);
    o["state"] = text(state);
    o["surface"] = text(surface);
    o["root"] = root;
    o["end"] = end;
    o["identity"] = identity;
    if (position) o["position"] = position->toJson();
    return o;
}

Player Player::fromJson(const nlohmann::json& o) {
    Player player;
    player.family = readCase<Family>(o, "family", playerFamily);
    player.state = readCase<State>(o, "state", playerState);
    player.surface = readCase<Surface>(o, "surface", playerSurface);
    player.root = Json::required<std::int64_t>(o, "root");
    player.end = Json::required<std::int64_t>(o, "end");
    player.identity = Json::required<std::string>(o, "identity");
    player.position = Json::optional<PlaybackPosition>(o, "position");
    return player;
}

}  // namespace ruvuzavoreduvoz
