#pragma once

#include "Platform/Foundation/JsonFwd.hpp"

#include <array>
#include <optional>
#include <string_view>
#include <utility>

namespace MacHost {

// The mascot's colour; its text is the case name.
enum class TolviColor { ink, brown, red, orange, amber, green, turquoise, blue, purple, pink, grey, cream };

}  // namespace MacHost

template <>
struct Platform::Json::EnumText<MacHost::TolviColor> {
    using E = MacHost::TolviColor;
    static constexpr std::array cases{
        std::pair{E::ink, std::string_view("ink")},       std::pair{E::brown, std::string_view("brown")},
        std::pair{E::red, std::string_view("red")},       std::pair{E::orange, std::string_view("orange")},
        std::pair{E::amber, std::string_view("amber")},   std::pair{E::green, std::string_view("green")},
        std::pair{E::turquoise, std::string_view("turquoise")}, std::pair{E::blue, std::string_view("blue")},
        std::pair{E::purple, std::string_view("purple")}, std::pair{E::pink, std::string_view("pink")},
        std::pair{E::grey, std::string_view("grey")},     std::pair{E::cream, std::string_view("cream")},
    };
};

namespace MacHost {

// Every colour, in the order of the pickers.
inline constexpr std::array<TolviColor, 12> allColors{
    TolviColor::ink,   TolviColor::brown,     TolviColor::red,  TolviColor::orange, TolviColor::amber, TolviColor::green,
    TolviColor::turquoise, TolviColor::blue, TolviColor::purple, TolviColor::pink, TolviColor::grey, TolviColor::cream};

// The case name; the colour of exactly that name (case-sensitive), else none.
std::string_view text(TolviColor color);
std::optional<TolviColor> tolviColor(std::string_view text);

// The colour as "#" and six lower-case hexadecimal digits of sRGB ("#0a0a0c" for ink).
std::string_view hex(TolviColor color);

}  // namespace MacHost
