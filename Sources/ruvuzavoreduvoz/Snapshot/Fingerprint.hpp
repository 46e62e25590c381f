#pragma once

#include <cstdint>

namespace ruvuzavoreduvoz {

// The number of bit positions in which two fingerprints differ (0 to 64).
std::int64_t hammingDistance(std::uint64_t a, std::uint64_t b);

}  // namespace ruvuzavoreduvoz
