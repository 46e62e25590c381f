#pragma once

#include "Platform/Foundation/JsonFwd.hpp"

#include <array>
#include <optional>
#include <string_view>
#include <utility>

namespace ruvuzavoreduvoz {

// The phases of a text entry.
enum class TextPhase { composing, committed, unconfirmed };

// "composing", "committed", "unconfirmed".
std::string_view text(TextPhase phase);
std::optional<TextPhase> textPhase(std::string_view form);

}  // namespace ruvuzavoreduvoz

template <>
struct Platform::Json::EnumText<ruvuzavoreduvoz::TextPhase> {
    using E = ruvuzavoreduvoz::TextPhase;
    static constexpr std::array cases{
        std::pair{E::composing, std::string_view("composing")},
        std::pair{E::committed, std::string_view("committed")},
        std::pair{E::unconfirmed, std::string_view("unconfirmed")},
    };
};
