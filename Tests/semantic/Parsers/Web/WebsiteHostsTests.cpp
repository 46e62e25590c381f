#include "semantic/Parsers/Web/WebsiteHosts.hpp"

#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "Domain/SiteDomains.hpp"
#include "semantic/Catalog/CatalogHosts.hpp"

using namespace semantic;

namespace {

// A catalog host is written for a regular expression, every "." as "\.".
std::string unescaped(std::string_view pattern) {
    std::string host;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '\\' && i + 1 < pattern.size()) ++i;
        host += pattern[i];
    }
    return host;
}

template <typename List>
bool lists(const List& hosts, std::string_view host) {
    return std::find(hosts.begin(), hosts.end(), host) != hosts.end();
}

}  // namespace

TEST(WebsiteHosts, AgreeWithTheCatalogWhereTheyNameTheSameSite) {
    EXPECT_EQ(WebsiteHosts::chatgpt, unescaped(CatalogHosts::chatgptWeb));
    EXPECT_EQ(WebsiteHosts::claude, unescaped(CatalogHosts::claudeWeb));
    EXPECT_EQ(WebsiteHosts::gmail, unescaped(CatalogHosts::gmailWeb));
    EXPECT_EQ(WebsiteHosts::github, unescaped(CatalogHosts::github));
    EXPECT_EQ(WebsiteHosts::notionApp, unescaped(CatalogHosts::notionApp));
}

TEST(WebsiteHosts, AgreeWithTheSiteTablesWhereTheyNameTheSameSite) {
    namespace Rules = Domain::SiteDomains::Rules;
    namespace Sites = Domain::SiteDomains::Websites;
    EXPECT_EQ(WebsiteHosts::youtube, Rules::youtube);
    EXPECT_EQ(WebsiteHosts::bilibili, Rules::bilibili);
    EXPECT_EQ(WebsiteHosts::x, Rules::x);
    EXPECT_EQ(WebsiteHosts::youtube, Sites::youtubeDomains.front());
    EXPECT_EQ(WebsiteHosts::bilibili, Sites::bilibiliDomains.front());
    EXPECT_EQ(WebsiteHosts::x, Sites::xDomains.front());
    EXPECT_EQ(WebsiteHosts::github, Sites::githubDomains.front());
    for (std::string_view host : {WebsiteHosts::youtube, WebsiteHosts::youtubeWww, WebsiteHosts::youtubeMobile})
        EXPECT_TRUE(lists(Sites::youtubeHosts, host)) << host;
    for (std::string_view host : {WebsiteHosts::bilibili, WebsiteHosts::bilibiliWww})
        EXPECT_TRUE(lists(Sites::bilibiliHosts, host)) << host;
    for (std::string_view host : {WebsiteHosts::x, WebsiteHosts::xWww}) EXPECT_TRUE(lists(Sites::xHosts, host)) << host;
    EXPECT_TRUE(lists(Sites::githubHosts, WebsiteHosts::github));
}

TEST(WebsiteHosts, WwwHostsAreTheBareHostsWithWww) {
    const std::pair<std::string_view, std::string_view> pairs[] = {
        {WebsiteHosts::olevod, WebsiteHosts::olevodWww},       {WebsiteHosts::bilibili, WebsiteHosts::bilibiliWww},
        {WebsiteHosts::yfsp, WebsiteHosts::yfspWww},           {WebsiteHosts::youtube, WebsiteHosts::youtubeWww},
        {WebsiteHosts::amazonJapan, WebsiteHosts::amazonJapanWww}, {WebsiteHosts::chatgpt, WebsiteHosts::chatgptWww},
        {WebsiteHosts::claude, WebsiteHosts::claudeWww},       {WebsiteHosts::google, WebsiteHosts::googleWww},
        {WebsiteHosts::x, WebsiteHosts::xWww},                 {WebsiteHosts::openai, WebsiteHosts::openaiWww},
        {WebsiteHosts::yahooJapan, WebsiteHosts::yahooJapanWww},
    };
    for (const auto& [bare, www] : pairs) EXPECT_EQ("www." + std::string(bare), www);
    EXPECT_EQ("m." + std::string(WebsiteHosts::youtube), WebsiteHosts::youtubeMobile);
    EXPECT_EQ("search." + std::string(WebsiteHosts::bilibili), WebsiteHosts::bilibiliSearch);
    EXPECT_EQ(std::string(WebsiteHosts::chromeNewTab[0]) + "/", WebsiteHosts::chromeNewTab[1]);
}
