#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Platform/Foundation/Json.hpp"

namespace semantic::detail {

// Reads the raw text under `key` through `fromRaw`; a text that names no case fails with
// Platform::DecodingError (dataCorrupted).
template <class FromRaw>
auto requiredRaw(const nlohmann::json& object, std::string_view key, FromRaw fromRaw) {
    std::string text = ::Platform::Json::required<std::string>(object, key);
    auto value = fromRaw(text);
    if (!value) {
        throw ::Platform::DecodingError(::Platform::DecodingError::Kind::dataCorrupted, ::Platform::CodingPath(key),
                                        "Cannot initialize from invalid value \"" + text + "\"");
    }
    return *value;
}

}  // namespace semantic::detail
