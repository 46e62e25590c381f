#include "Domain/DurationText.hpp"

#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace Domain {

std::string DurationText::string(double seconds) {
    // 2^63 is exact as a double; anything from it on does not fit a signed 64-bit count.
    constexpr double limit = 9223372036854775808.0;
    if (!std::isfinite(seconds) || seconds < 0 || seconds >= limit) return "0:00";
    const auto whole = static_cast<std::int64_t>(seconds);

    char text[64];
    if (whole < 3600) {
        std::snprintf(text, sizeof text, "%" PRId64 ":%02" PRId64, whole / 60, whole % 60);
    } else {
        std::snprintf(text, sizeof text, "%" PRId64 ":%02" PRId64 ":%02" PRId64, whole / 3600, whole / 60 % 60,
                      whole % 60);
    }
    return text;
}

}  // namespace Domain
