#include "LocalStore/Frames/ParseStatus.hpp"

#include "Platform/Foundation/Json.hpp"

namespace LocalStore {

std::string_view rawValue(ParseStatus status) { return Platform::Json::enumText(status); }

std::optional<ParseStatus> parseStatus(std::string_view text) {
    return Platform::Json::enumFromText<ParseStatus>(text);
}

}  // namespace LocalStore
