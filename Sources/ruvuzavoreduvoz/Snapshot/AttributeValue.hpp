#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "ruvuzavoreduvoz/Snapshot/Rect.hpp"

namespace ruvuzavoreduvoz {

// One accessibility attribute value as the platform layer hands it over. Integers and doubles are
// number objects; a Boolean is a state, not a number.
using AttributeValue = std::variant<std::monostate, bool, std::int64_t, double, std::string, Rect>;

}  // namespace ruvuzavoreduvoz
