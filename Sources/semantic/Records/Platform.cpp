#include "semantic/Records/Platform.hpp"

#include "Platform/Foundation/Json.hpp"

namespace semantic {

std::string_view rawValue(Platform platform) { return ::Platform::Json::enumText(platform); }

std::optional<Platform> platformFromRaw(std::string_view text) { return ::Platform::Json::enumFromText<Platform>(text); }

}  // namespace semantic
