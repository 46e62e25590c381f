#include "MacHost/Timeline/LinkOpener.hpp"

#include "Platform/Foundation/UrlComponents.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

namespace MacHost {
namespace {

std::string asciiLower(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return lower;
}

constexpr std::array<std::string_view, 7> applicationSchemes{
    "vscode", "vscode-insiders", "obsidian", "slack", "things", "bear", "spotify",
};

}  // namespace

LinkOpener::LinkOpener(HandOver handOver, HasHandler hasHandler)
    : handOver_(std::move(handOver)), hasHandler_(std::move(hasHandler)) {}

bool LinkOpener::isWeb(std::string_view scheme) {
    const std::string lower = asciiLower(scheme);
    return lower == "http" || lower == "https";
}

bool LinkOpener::isOpenable(std::string_view scheme) {
    const std::string lower = asciiLower(scheme);
    return isWeb(lower) || std::find(applicationSchemes.begin(), applicationSchemes.end(), lower) !=
                               applicationSchemes.end();
}

bool LinkOpener::open(const Platform::Url& url) const {
    const std::optional<std::string> scheme = url.scheme();
    if (!scheme || !isOpenable(*scheme)) return false;
    if (!isWeb(*scheme) && !(hasHandler_ && hasHandler_(asciiLower(*scheme)))) return false;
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
