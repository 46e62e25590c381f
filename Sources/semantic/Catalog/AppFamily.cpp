#include "semantic/Catalog/AppFamily.hpp"

#include "Platform/Foundation/Json.hpp"

namespace semantic {

std::string_view rawValue(AppFamily family) { return ::Platform::Json::enumText(family); }

std::optional<AppFamily> appFamilyFromRaw(std::string_view text) {
    return ::Platform::Json::enumFromText<AppFamily>(text);
}

}  // namespace semantic
