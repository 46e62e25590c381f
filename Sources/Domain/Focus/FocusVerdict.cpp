#include "Domain/Focus/FocusVerdict.hpp"

#include "Platform/Foundation/Json.hpp"

namespace Domain {

std::string_view rawValue(FocusVerdict verdict) { return Platform::Json::enumText(verdict); }

std::optional<FocusVerdict> focusVerdict(std::string_view rawValue) {
    return Platform::Json::enumFromText<FocusVerdict>(rawValue);
}

}  // namespace Domain
