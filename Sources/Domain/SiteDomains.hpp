#pragma once

#include <array>
#include <string_view>

// The host names of the sites that the site rules and the known-website table recognise. The two
// tables are kept apart on purpose: the site rules decide what leaves focus, the website table
// classifies pages, and a change to one must not move the other.
namespace Domain::SiteDomains {

// Domains of the site rules (SiteRule).
namespace Rules {
inline constexpr std::string_view youtube = "youtube.com";
inline constexpr std::string_view bilibili = "bilibili.com";
inline constexpr std::string_view reddit = "reddit.com";
inline constexpr std::string_view x = "x.com";
inline constexpr std::string_view xFormer = "twitter.com";
// Every page of these sites is a news feed; checked in this order.
inline constexpr std::array<std::string_view, 3> newsAggregators{
    "news.ycombinator.com",
    "news.google.com",
    "toutiao.com",
};
}  // namespace Rules

// Domains and known hosts of the known websites (Website), in the order of its cases. A site's
// first domain is its main one.
namespace Websites {
inline constexpr std::array<std::string_view, 2> youtubeDomains{"youtube.com", "youtu.be"};
inline constexpr std::string_view youtubeShortLinks = "youtu.be";
inline constexpr std::array<std::string_view, 4> youtubeHosts{"youtube.com", "www.youtube.com", "m.youtube.com",
                                                              "youtu.be"};

inline constexpr std::array<std::string_view, 1> bilibiliDomains{"bilibili.com"};
inline constexpr std::string_view bilibiliSearch = "search.bilibili.com";
inline constexpr std::string_view bilibiliSpace = "space.bilibili.com";
inline constexpr std::array<std::string_view, 5> bilibiliHosts{"bilibili.com", "www.bilibili.com", "m.bilibili.com",
                                                               "search.bilibili.com", "space.bilibili.com"};

inline constexpr std::array<std::string_view, 2> xDomains{"x.com", "twitter.com"};
inline constexpr std::array<std::string_view, 6> xHosts{"x.com",       "www.x.com",       "m.x.com",
                                                        "twitter.com", "www.twitter.com", "mobile.twitter.com"};

inline constexpr std::array<std::string_view, 1> redditDomains{"reddit.com"};
inline constexpr std::array<std::string_view, 5> redditHosts{"reddit.com", "www.reddit.com", "old.reddit.com",
                                                             "new.reddit.com", "sh.reddit.com"};

inline constexpr std::array<std::string_view, 1> zhihuDomains{"zhihu.com"};
inline constexpr std::array<std::string_view, 3> zhihuHosts{"zhihu.com", "www.zhihu.com", "zhuanlan.zhihu.com"};

inline constexpr std::array<std::string_view, 1> juejinDomains{"juejin.cn"};
inline constexpr std::array<std::string_view, 2> juejinHosts{"juejin.cn", "www.juejin.cn"};

inline constexpr std::array<std::string_view, 1> hackerNewsDomains{"news.ycombinator.com"};
inline constexpr std::array<std::string_view, 2> hackerNewsHosts{"news.ycombinator.com", "www.news.ycombinator.com"};

inline constexpr std::array<std::string_view, 1> githubDomains{"github.com"};
inline constexpr std::array<std::string_view, 2> githubHosts{"github.com", "www.github.com"};

inline constexpr std::array<std::string_view, 1> stackOverflowDomains{"stackoverflow.com"};
inline constexpr std::array<std::string_view, 2> stackOverflowHosts{"stackoverflow.com", "www.stackoverflow.com"};

// Besides the domain itself, the language and mobile editions directly under it are known hosts
// ("en.wikipedia.org", "zh-yue.m.wikipedia.org").
inline constexpr std::array<std::string_view, 1> wikipediaDomains{"wikipedia.org"};
}  // namespace Websites

}  // namespace Domain::SiteDomains
