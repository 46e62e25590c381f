#include "Capture/Records/UuidMember.hpp"

#include "Platform/Foundation/CodingError.hpp"


namespace Capture::detail {

Platform::Uuid readUuid(Platform::Json::Reader::Object& members, std::string_view key) {
    const auto text = members.required<std::string>(key);
    if (auto uuid = Platform::Uuid::parse(text)) return *uuid;
    throw Platform::DecodingError(Platform::DecodingError::Kind::dataCorrupted, Platform::CodingPath(key),
                                  "Not a UUID in canonical text");
}

}  // namespace Capture::detail
