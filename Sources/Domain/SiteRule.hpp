#pragma once

#include "Platform/Foundation/JsonFwd.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>

namespace Domain {

// A rule that marks a page as an endless feed or short videos rather than work.
class SiteRule {
public:
    enum Value : std::uint8_t { youtubeShorts, youtubeFeed, bilibiliFeed, redditFeed, xFeed, x, newsAggregator };

    constexpr SiteRule(Value value) : value_(value) {}
    constexpr operator Value() const { return value_; }

    // The rule's stable identifier, with a version suffix ("youtube-shorts-v1").
    std::string_view rawValue() const;
    static std::optional<SiteRule> fromRawValue(std::string_view rawValue);
    static const std::array<SiteRule, 7>& allCases();

    // The JSON form is the raw value; any other text fails to decode.
    nlohmann::json toJson() const;
    static SiteRule fromJson(const nlohmann::json& json);

    // The rule a page falls under. `host` is compared exactly (callers lower-case it); `path` is the
    // address's path as written, without query or fragment.
    static std::optional<SiteRule> match(std::string_view host, std::string_view path);

private:
    Value value_;
};

}  // namespace Domain

template <>
struct std::hash<Domain::SiteRule> {
    std::size_t operator()(Domain::SiteRule rule) const noexcept {
        return std::hash<int>{}(static_cast<Domain::SiteRule::Value>(rule));
    }
};

template <>
struct Platform::Json::EnumText<Domain::SiteRule::Value> {
    using E = Domain::SiteRule::Value;
    static constexpr std::array cases{
        std::pair{E::youtubeShorts, std::string_view("youtube-shorts-v1")},
        std::pair{E::youtubeFeed, std::string_view("youtube-feed-v1")},
        std::pair{E::bilibiliFeed, std::string_view("bilibili-feed-v1")},
        std::pair{E::redditFeed, std::string_view("reddit-feed-v1")},
        std::pair{E::xFeed, std::string_view("x-feed-v1")},
        std::pair{E::x, std::string_view("x-v1")},
        std::pair{E::newsAggregator, std::string_view("news-aggregator-v1")},
    };
};
