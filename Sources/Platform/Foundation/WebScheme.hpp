#pragma once

// The web's two schemes. Schemes ignore case: "HTTPS" is the same scheme as "https".

#include "Platform/Foundation/Url.hpp"

#include <string_view>

namespace Platform {

// Whether `scheme` is "http" or "https", in any letter case.
bool isWebScheme(std::string_view scheme);
// Whether the URL's scheme is a web scheme.
bool isWebUrl(const Url& url);

}  // namespace Platform
