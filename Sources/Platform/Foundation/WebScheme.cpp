#include "Platform/Foundation/WebScheme.hpp"

#include "Platform/Foundation/Text.hpp"

#include <string>

namespace Platform {

bool isWebScheme(std::string_view scheme) {
    const std::string lower = Text::asciiLowercased(scheme);
    return lower == "http" || lower == "https";
}

bool isWebUrl(const Url& url) { return url.scheme() && isWebScheme(*url.scheme()); }

}  // namespace Platform
