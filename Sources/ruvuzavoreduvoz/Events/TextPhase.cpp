#include "ruvuzavoreduvoz/Events/TextPhase.hpp"

#include "Platform/Foundation/Json.hpp"

namespace ruvuzavoreduvoz {

std::string_view text(TextPhase phase) { return Platform::Json::enumText(phase); }
std::optional<TextPhase> textPhase(std::string_view form) { return Platform::Json::enumFromText<TextPhase>(form); }

}  // namespace ruvuzavoreduvoz
