#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>

namespace Platform::detail {

// `seconds` as a timer duration: not a number or negative counts as zero, and anything beyond a
// century is a century (a timer duration must not overflow).
inline std::chrono::nanoseconds delay(double seconds) {
    constexpr double ceiling = 100.0 * 365 * 24 * 3600;
    if (!(seconds > 0)) return std::chrono::nanoseconds(0);
    return std::chrono::nanoseconds(static_cast<std::int64_t>(std::min(seconds, ceiling) * 1e9));
}

}  // namespace Platform::detail
