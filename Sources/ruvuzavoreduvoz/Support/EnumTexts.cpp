#include "ruvuzavoreduvoz/Support/EnumTexts.hpp"

namespace ruvuzavoreduvoz {
namespace Json = Platform::Json;

std::string_view text(EventType type) { return Json::enumText(type); }
std::optional<EventType> eventType(std::string_view form) { return Json::enumFromText<EventType>(form); }

std::string_view text(TextPhase phase) { return Json::enumText(phase); }
std::optional<TextPhase> textPhase(std::string_view form) { return Json::enumFromText<TextPhase>(form); }

std::string_view text(GapCause cause) { return Json::enumText(cause); }
std::optional<GapCause> gapCause(std::string_view form) { return Json::enumFromText<GapCause>(form); }

std::string_view text(TruncationReason reason) { return Json::enumText(reason); }
std::optional<TruncationReason> truncationReason(std::string_view form) {
    return Json::enumFromText<TruncationReason>(form);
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
