#pragma once

#include "Platform/Foundation/JsonFwd.hpp"

#include <array>
#include <optional>
#include <string_view>
#include <utility>

namespace MacHost {

// The mascot's body outline; its text is the case name.
enum class TolviShape { round, pebble, frame, wide, triangle, hexagon, cloud, drop };

}  // namespace MacHost

template <>
struct Platform::Json::EnumText<MacHost::TolviShape> {
    using E = MacHost::TolviShape;
    static constexpr std::array cases{
        std::pair{E::round, std::string_view("round")},       std::pair{E::pebble, std::string_view("pebble")},
        std::pair{E::frame, std::string_view("frame")},       std::pair{E::wide, std::string_view("wide")},
        std::pair{E::triangle, std::string_view("triangle")}, std::pair{E::hexagon, std::string_view("hexagon")},
        std::pair{E::cloud, std::string_view("cloud")},       std::pair{E::drop, std::string_view("drop")},
    };
};

namespace MacHost {

// Every shape, in the order of the pickers.
inline constexpr std::array<TolviShape, 8> allShapes{TolviShape::round,    TolviShape::pebble,  TolviShape::frame,
                                                     TolviShape::wide,     TolviShape::triangle, TolviShape::hexagon,
                                                     TolviShape::cloud,    TolviShape::drop};

// The case name; the shape of exactly that name (case-sensitive), else none.
std::string_view text(TolviShape shape);
std::optional<TolviShape> tolviShape(std::string_view text);

}  // namespace MacHost
