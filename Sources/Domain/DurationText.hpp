#pragma once

#include <string>

namespace Domain {

// Clock-style text for a duration: "m:ss" below an hour, "h:mm:ss" from an hour on.
struct DurationText {
    // The whole seconds of `seconds` (fractions dropped) as "m:ss" or "h:mm:ss"; "0:00" for a value
    // that is not finite, negative, or too large for a 64-bit count of seconds.
    static std::string string(double seconds);
};

}  // namespace Domain
