#pragma once

#include <optional>
#include <string_view>

namespace ruvuzavoreduvoz {

// The phases of a text entry.
enum class TextPhase { composing, committed, unconfirmed };

// "composing", "committed", "unconfirmed".
std::string_view text(TextPhase phase);
std::optional<TextPhase> textPhase(std::string_view form);

}  // namespace ruvuzavoreduvoz
