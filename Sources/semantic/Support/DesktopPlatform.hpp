#pragma once

#include <vector>

#include "semantic/Records/Platform.hpp"

namespace semantic {

// The desktop platform rule. Parsers written for the Mac desktop serve the Linux desktop the same
// way: where a parser is limited to macOS (its manifest's platform list or a test of the frame's
// platform), `macos` and `linux` are accepted alike; `windows` stays apart.

// Whether the platform counts as the Mac desktop: macos or linux.
bool isMacDesktop(Platform platform);

// The platform list of a manifest limited to the Mac desktop: macos, linux.
std::vector<Platform> macDesktopPlatforms();

}  // namespace semantic
