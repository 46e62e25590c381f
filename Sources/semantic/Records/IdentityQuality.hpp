#pragma once

#include "Platform/Foundation/JsonFwd.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

namespace semantic {

// How far an item's key names the same thing from one capture to the next. Ephemeral items are
// bound to the parse run that produced them in storage.
enum class IdentityQuality : std::uint8_t {
    stable = 0,     // rests on an identifier the application exposes
    derived = 1,    // computed from the item's content
    ephemeral = 2,  // holds only within one parse
};

// "stable", "derived", "ephemeral".
std::string_view rawValue(IdentityQuality quality);
std::optional<IdentityQuality> identityQualityFromRaw(std::string_view text);

}  // namespace semantic

namespace Platform::Json {

template <>
struct EnumText<semantic::IdentityQuality> {
    using E = semantic::IdentityQuality;
    static constexpr std::array cases{
        std::pair{E::stable, std::string_view("stable")},
        std::pair{E::derived, std::string_view("derived")},
        std::pair{E::ephemeral, std::string_view("ephemeral")},
    };
};

}  // namespace Platform::Json
