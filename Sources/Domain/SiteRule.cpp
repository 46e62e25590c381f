#include "Domain/SiteRule.hpp"

#include "Domain/SiteDomains.hpp"
#include "Platform/Foundation/Json.hpp"
#include "Platform/Foundation/Url.hpp"

#include <algorithm>

namespace Domain {

namespace {

constexpr auto hostBelongsTo = Platform::Url::hostBelongsTo;

std::string_view trimSlashes(std::string_view path) {
    while (!path.empty() && path.front() == '/') path.remove_prefix(1);
    while (!path.empty() && path.back() == '/') path.remove_suffix(1);
    return path;
}

template <std::size_t N>
bool isOneOf(std::string_view value, const std::array<std::string_view, N>& options) {
    return std::find(options.begin(), options.end(), value) != options.end();
}

}  // namespace

std::string_view SiteRule::rawValue() const { return Platform::Json::enumText(value_); }

std::optional<SiteRule> SiteRule::fromRawValue(std::string_view rawValue) {
    return Platform::Json::enumFromText<Value>(rawValue);
}

const std::array<SiteRule, 7>& SiteRule::allCases() {
    static constexpr std::array<SiteRule, 7> cases{youtubeShorts, youtubeFeed, bilibiliFeed, redditFeed,
                                                   xFeed,         x,           newsAggregator};
    return cases;
}

nlohmann::json SiteRule::toJson() const { return Platform::Json::encode(value_); }

SiteRule SiteRule::fromJson(const nlohmann::json& json) { return Platform::Json::decode<Value>(json); }

std::optional<SiteRule> SiteRule::match(std::string_view host, std::string_view path) {
    namespace Domains = SiteDomains::Rules;
    const std::string_view p = trimSlashes(path);

    if (hostBelongsTo(host, Domains::youtube)) {
        if (p == "shorts" || p.starts_with("shorts/")) return youtubeShorts;
        if (p.empty() || isOneOf(p, std::array<std::string_view, 3>{"feed/trending", "feed/subscriptions",
                                                                    "feed/explore"})) {
            return youtubeFeed;
        }
    }
    if (hostBelongsTo(host, Domains::bilibili) && (p.empty() || p == "v/popular" || p.starts_with("v/popular/"))) {
        return bilibiliFeed;
    }
    if (hostBelongsTo(host, Domains::reddit) &&
        (p.empty() || isOneOf(p, std::array<std::string_view, 6>{"best", "hot", "new", "top", "r/all", "r/popular"}))) {
        return redditFeed;
    }
    if (hostBelongsTo(host, Domains::x) || hostBelongsTo(host, Domains::xFormer)) {
        return p.empty() || p == "home" || p == "explore" ? xFeed : x;
    }
    for (std::string_view domain : Domains::newsAggregators) {
        if (hostBelongsTo(host, domain)) return newsAggregator;
    }
    return std::nullopt;
}

}  // namespace Domain
