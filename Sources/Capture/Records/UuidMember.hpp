#pragma once

#include "Platform/Foundation/JsonReader.hpp"
#include "Platform/Foundation/Uuid.hpp"

#include <string_view>

namespace Capture::detail {

// The required member `key` as a UUID in canonical text of either case; anything else fails with
// DecodingError (dataCorrupted, or as a required string fails) naming `key`.
Platform::Uuid readUuid(Platform::Json::Reader::Object& members, std::string_view key);

}  // namespace Capture::detail
