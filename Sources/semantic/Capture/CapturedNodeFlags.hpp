#pragma once

#include <cstdint>

namespace semantic {

// The bit values of a captured node's 16-bit state flags. Only the on-screen state keeps "false"
// and "not determined" apart; bits 8 to 15 are never set.
namespace CapturedNodeFlags {
inline constexpr std::uint16_t onScreenKnown = 1;
inline constexpr std::uint16_t onScreen = 2;
inline constexpr std::uint16_t enabled = 4;
inline constexpr std::uint16_t focused = 8;
inline constexpr std::uint16_t selected = 16;
inline constexpr std::uint16_t expanded = 32;
inline constexpr std::uint16_t password = 64;
inline constexpr std::uint16_t keyboardFocusable = 128;
}  // namespace CapturedNodeFlags

}  // namespace semantic
