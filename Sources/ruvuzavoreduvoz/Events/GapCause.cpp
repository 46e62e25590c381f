#include "ruvuzavoreduvoz/Events/GapCause.hpp"

#include "Platform/Foundation/Json.hpp"

namespace ruvuzavoreduvoz {

std::string_view text(GapCause cause) { return Platform::Json::enumText(cause); }
std::optional<GapCause> gapCause(std::string_view form) { return Platform::Json::enumFromText<GapCause>(form); }

}  // namespace ruvuzavoreduvoz
