#pragma once

// Hexadecimal digits of bytes: the one encoder and decoder of the system.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace Platform::Hex {

enum class LetterCase { lower, upper };

// Appends the two digits of `byte`, the high nibble first.
void append(std::string& out, std::uint8_t byte, LetterCase letters = LetterCase::lower);

// Each byte as two digits, in order, without separators.
std::string encode(std::span<const std::uint8_t> bytes, LetterCase letters = LetterCase::lower);

// The value of one ASCII hexadecimal digit, in either letter case; none for any other character.
std::optional<std::uint8_t> digitValue(char c);

}  // namespace Platform::Hex
