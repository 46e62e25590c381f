#include "semantic/Records/IdentityQuality.hpp"

#include "Platform/Foundation/Json.hpp"

namespace semantic {

std::string_view rawValue(IdentityQuality quality) { return ::Platform::Json::enumText(quality); }

std::optional<IdentityQuality> identityQualityFromRaw(std::string_view text) {
    return ::Platform::Json::enumFromText<IdentityQuality>(text);
}

}  // namespace semantic
