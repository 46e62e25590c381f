#include "ruvuzavoreduvoz/Events/EventType.hpp"

#include "Platform/Foundation/Json.hpp"

namespace ruvuzavoreduvoz {

std::string_view text(EventType type) { return Platform::Json::enumText(type); }
std::optional<EventType> eventType(std::string_view form) { return Platform::Json::enumFromText<EventType>(form); }

}  // namespace ruvuzavoreduvoz
