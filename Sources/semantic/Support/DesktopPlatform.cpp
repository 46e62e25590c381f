#include "semantic/Support/DesktopPlatform.hpp"

namespace semantic {

bool isMacDesktop(Platform platform) { return platform == Platform::macos || platform == Platform::linux; }

std::vector<Platform> macDesktopPlatforms() { return {Platform::macos, Platform::linux}; }

}  // namespace semantic
