#include "Domain/SiteDomains.hpp"
#include "Domain/SiteRule.hpp"

#include "Platform/Foundation/CodingError.hpp"
#include "Platform/Foundation/Json.hpp"

#include <gtest/gtest.h>

using Domain::SiteRule;

TEST(SiteRule, RawValuesAndCases) {
    const char* expected[] = {"youtube-shorts-v1", "youtube-feed-v1", "bilibili-feed-v1", "reddit-feed-v1",
                              "x-feed-v1",         "x-v1",            "news-aggregator-v1"};
    ASSERT_EQ(SiteRule::allCases().size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SiteRule rule = SiteRule::allCases()[i];
        EXPECT_EQ(static_cast<std::size_t>(static_cast<SiteRule::Value>(rule)), i);
        EXPECT_EQ(rule.rawValue(), expected[i]);
        EXPECT_EQ(SiteRule::fromRawValue(expected[i]), rule);
    }
    EXPECT_EQ(SiteRule::fromRawValue("x-v2"), std::nullopt);
    EXPECT_EQ(SiteRule::fromRawValue("X-V1"), std::nullopt);

    EXPECT_EQ(Platform::Json::dump(SiteRule(SiteRule::xFeed).toJson()), R"("x-feed-v1")");
    EXPECT_EQ(SiteRule::fromJson(Platform::Json::parse(R"("news-aggregator-v1")")), SiteRule::newsAggregator);
    EXPECT_THROW(SiteRule::fromJson(Platform::Json::parse(R"("x-v2")")), Platform::DecodingError);
    EXPECT_THROW(SiteRule::fromJson(Platform::Json::parse("5")), Platform::DecodingError);
}

TEST(SiteRule, DomainsArePinned) {
    namespace Rules = Domain::SiteDomains::Rules;
    EXPECT_EQ(Rules::youtube, "youtube.com");
    EXPECT_EQ(Rules::bilibili, "bilibili.com");
    EXPECT_EQ(Rules::reddit, "reddit.com");
    EXPECT_EQ(Rules::x, "x.com");
    EXPECT_EQ(Rules::xFormer, "twitter.com");
    EXPECT_EQ(Rules::newsAggregators,
              (std::array<std::string_view, 3>{"news.ycombinator.com", "news.google.com", "toutiao.com"}));
}

TEST(SiteRule, MatchTable) {
    const struct {
        const char* host;
        const char* path;
        std::optional<SiteRule> rule;
    } cases[] = {
        {"youtube.com", "/", SiteRule::youtubeFeed},
        {"youtube.com", "", SiteRule::youtubeFeed},
        {"www.youtube.com", "/shorts/abc123", SiteRule::youtubeShorts},
        {"m.youtube.com", "///shorts///", SiteRule::youtubeShorts},
        {"www.youtube.com", "/feed/trending/", SiteRule::youtubeFeed},
        {"www.youtube.com", "//feed/subscriptions", SiteRule::youtubeFeed},
        {"www.youtube.com", "/feed/explore", SiteRule::youtubeFeed},
        {"www.youtube.com", "/feed/history", std::nullopt},
        {"www.youtube.com", "/watch", std::nullopt},
        {"www.youtube.com", "/Shorts/abc", std::nullopt},
        {"www.youtube.com", "/shortsabc", std::nullopt},
        {"notyoutube.com", "/", std::nullopt},
        {"WWW.YOUTUBE.COM", "/", std::nullopt},
        {"bilibili.com", "/", SiteRule::bilibiliFeed},
        {"www.bilibili.com", "/v/popular", SiteRule::bilibiliFeed},
        {"www.bilibili.com", "/v/popular/rank/all", SiteRule::bilibiliFeed},
        {"www.bilibili.com", "/video/BV1xx", std::nullopt},
        {"www.bilibili.com", "/v/popularity", std::nullopt},
        {"www.reddit.com", "/", SiteRule::redditFeed},
        {"reddit.com", "/r/all/", SiteRule::redditFeed},
        {"old.reddit.com", "/r/popular", SiteRule::redditFeed},
        {"www.reddit.com", "/top", SiteRule::redditFeed},
        {"www.reddit.com", "/r/cpp", std::nullopt},
        {"www.reddit.com", "/r/all/comments/x", std::nullopt},
        {"x.com", "/", SiteRule::xFeed},
        {"x.com", "/home", SiteRule::xFeed},
        {"x.com", "/explore/", SiteRule::xFeed},
        {"x.com", "/someone", SiteRule::x},
        {"x.com", "/someone/status/123", SiteRule::x},
        {"mobile.twitter.com", "/home", SiteRule::xFeed},
        {"twitter.com", "/someone", SiteRule::x},
        {"notx.com", "/home", std::nullopt},
        {"news.ycombinator.com", "/", SiteRule::newsAggregator},
        {"news.ycombinator.com", "/item", SiteRule::newsAggregator},
        {"news.google.com", "/topics/abc", SiteRule::newsAggregator},
        {"www.toutiao.com", "/article/1/", SiteRule::newsAggregator},
        {"ycombinator.com", "/", std::nullopt},
        {"example.com", "/", std::nullopt},
        {"", "", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(SiteRule::match(c.host, c.path), c.rule) << c.host << " " << c.path;
}
