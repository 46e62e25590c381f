#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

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
