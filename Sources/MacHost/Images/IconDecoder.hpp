#pragma once

#include "MacHost/Images/IconImage.hpp"

#include <optional>
#include <string_view>

namespace MacHost {

// Decodes icon bytes from outside: PNG, ICO, GIF, JPEG, SVG or WebP, told apart by their first bytes
// (no other decoder is ever tried), into an image of at most `largestIconSide` pixels a side that
// keeps its aspect ratio. None for any other format, an image whose header claims more than
// `largestDecodedIconBytes` of pixels before scaling (SVG is drawn at the scaled size), and an empty
// or undecodable image. Safe on any thread.
std::optional<IconImage> decodeIcon(std::string_view bytes);

inline constexpr int largestIconSide = 256;
inline constexpr long long largestDecodedIconBytes = 16LL * 1024 * 1024;

}  // namespace MacHost
