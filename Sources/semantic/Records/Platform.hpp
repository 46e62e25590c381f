#pragma once

#include "Platform/Foundation/JsonFwd.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

namespace semantic {

// The operating system of a captured application. The case number takes part in storage keys.
enum class Platform : std::uint8_t {
    macos = 0,
    windows = 1,
    linux = 2,
};

// "macos", "windows", "linux".
std::string_view rawValue(Platform platform);
// Exact, case-sensitive match of the raw text.
std::optional<Platform> platformFromRaw(std::string_view text);

}  // namespace semantic

namespace Platform::Json {

template <>
struct EnumText<semantic::Platform> {
    using E = semantic::Platform;
    static constexpr std::array cases{
        std::pair{E::macos, std::string_view("macos")},
        std::pair{E::windows, std::string_view("windows")},
        std::pair{E::linux, std::string_view("linux")},
    };
};

}  // namespace Platform::Json
