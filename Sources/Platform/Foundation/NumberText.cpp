#include "Platform/Foundation/NumberText.hpp"

#include <array>
#include <charconv>
#include <cmath>

namespace Platform {

std::string numberText(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    // The longest plain text of a double: 309 integer digits for the largest, or "0." and 324
    // fraction digits for the smallest, plus a sign.
    std::array<char, 400> buffer;
    // Fixed notation without a precision gives the shortest text that round-trips.
    auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed);
    std::string text(buffer.data(), error == std::errc() ? end : buffer.data());
    if (text.find('.') == std::string::npos) text += ".0";
    return text;
}

}  // namespace Platform
