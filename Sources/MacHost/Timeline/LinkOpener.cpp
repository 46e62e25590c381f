#include "MacHost/Timeline/LinkOpener.hpp"

#include "Platform/Foundation/Text.hpp"
#include "Platform/Foundation/UrlComponents.hpp"
#include "Platform/Foundation/WebScheme.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

namespace MacHost {
namespace {

using Platform::Text::asciiLowercased;

constexpr std::array<std::string_view, 7> applicationSchemes{
    "vscode", "vscode-insiders", "obsidian", "slack", "things", "bear", "spotify",
};

}  // namespace

LinkOpener::LinkOpener(HandOver handOver, HasHandler hasHandler)
    : handOver_(std::move(handOver)), hasHandler_(std::move(hasHandler)) {}

bool LinkOpener::isOpenable(std::string_view scheme) {
    const std::string lower = asciiLowercased(scheme);
    return Platform::isWebScheme(lower) || std::find(applicationSchemes.begin(), applicationSchemes.end(), lower) !=
                               applicationSchemes.end();
}

bool LinkOpener::open(const Platform::Url& url) const {
    const std::optional<std::string> scheme = url.scheme();
    if (!scheme || !isOpenable(*scheme)) return false;
    if (!Platform::isWebScheme(*scheme) && !(hasHandler_ && hasHandler_(asciiLowercased(*scheme)))) return false;
    return handOver_ && handOver_(url);
}

bool LinkOpener::openFile(const std::filesystem::path& file) const {
    if (!file.is_absolute()) return false;
    Platform::UrlComponents address;
    address.setScheme("file");
    address.setHost("");
    address.setDecodedPath(file.string());
    const std::optional<Platform::Url> url = address.url();
    return url && handOver_ && handOver_(*url);
}

}  // namespace MacHost
