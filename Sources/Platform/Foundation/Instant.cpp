#include "Platform/Foundation/Instant.hpp"

#include <ctime>

namespace Platform {

Instant Instant::now() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return fromUnix(static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9);
}

}  // namespace Platform
