#include "Platform/Foundation/Hex.hpp"

namespace Platform::Hex {

void append(std::string& out, std::uint8_t byte, LetterCase letters) {
    static constexpr char lowerDigits[] = "0123456789abcdef";
    static constexpr char upperDigits[] = "0123456789ABCDEF";
    const char* digits = letters == LetterCase::lower ? lowerDigits : upperDigits;
    out.push_back(digits[byte >> 4]);
    out.push_back(digits[byte & 0x0F]);
}

std::string encode(std::span<const std::uint8_t> bytes, LetterCase letters) {
    std::string text;
    text.reserve(bytes.size() * 2);
    for (std::uint8_t byte : bytes) append(text, byte, letters);
    return text;
}

std::optional<std::uint8_t> digitValue(char c) {
    if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<std::uint8_t>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<std::uint8_t>(c - 'A' + 10);
    return std::nullopt;
}

}  // namespace Platform::Hex
