#include "Domain/Website.hpp"

#include "Platform/Foundation/CodingError.hpp"
#include "Platform/Foundation/Json.hpp"

#include <gtest/gtest.h>

#include <vector>

using Domain::Website;
using View = Domain::Website::View;

TEST(Website, CasesNamesAndDomainsArePinned) {
    const struct {
        const char* rawValue;
        const char* name;
        std::vector<std::string_view> domains;
    } table[] = {
        {"youtube", "YouTube", {"youtube.com", "youtu.be"}},
        {"bilibili", "Bilibili", {"bilibili.com"}},
        {"x", "X", {"x.com", "twitter.com"}},
        {"reddit", "Reddit", {"reddit.com"}},
        {"zhihu", "知乎", {"zhihu.com"}},
        {"juejin", "掘金", {"juejin.cn"}},
        {"hackerNews", "Hacker News", {"news.ycombinator.com"}},
        {"github", "GitHub", {"github.com"}},
        {"stackOverflow", "Stack Overflow", {"stackoverflow.com"}},
        {"wikipedia", "Wikipedia", {"wikipedia.org"}},
    };
    ASSERT_EQ(Website::allCases().size(), std::size(table));
    for (std::size_t i = 0; i < std::size(table); ++i) {
        Website site = Website::allCases()[i];
        EXPECT_EQ(site.rawValue(), table[i].rawValue);
        EXPECT_EQ(site.name(), table[i].name);
        EXPECT_EQ(std::vector<std::string_view>(site.domains().begin(), site.domains().end()), table[i].domains);
        EXPECT_EQ(Website::fromRawValue(table[i].rawValue), site);
    }
    EXPECT_EQ(Website::fromRawValue("YouTube"), std::nullopt);

    const char* views[] = {"listing", "video", "post", "article", "question", "issue", "repository"};
    ASSERT_EQ(View::allCases().size(), std::size(views));
    for (std::size_t i = 0; i < std::size(views); ++i) {
        EXPECT_EQ(View::allCases()[i].rawValue(), views[i]);
        EXPECT_EQ(Platform::Json::dump(View::allCases()[i].toJson()), std::string("\"") + views[i] + "\"");
        EXPECT_EQ(View::fromJson(Platform::Json::parse(std::string("\"") + views[i] + "\"")), View::allCases()[i]);
    }
    EXPECT_EQ(View::fromRawValue("Video"), std::nullopt);
    EXPECT_THROW(View::fromJson(Platform::Json::parse(R"("page")")), Platform::DecodingError);
}

TEST(Website, MatchingKnownHosts) {
    const struct {
        const char* host;
        std::optional<Website> site;
    } cases[] = {
        {"youtube.com", Website::youtube},
        {"www.youtube.com", Website::youtube},
        {"M.YouTube.com", Website::youtube},
        {"youtu.be", Website::youtube},
        {"music.youtube.com", std::nullopt},
        {"www.youtu.be", std::nullopt},
        {"bilibili.com", Website::bilibili},
        {"m.bilibili.com", Website::bilibili},
        {"search.bilibili.com", Website::bilibili},
        {"space.bilibili.com", Website::bilibili},
        {"live.bilibili.com", std::nullopt},
        {"x.com", Website::x},
        {"www.x.com", Website::x},
        {"m.x.com", Website::x},
        {"twitter.com", Website::x},
        {"www.twitter.com", Website::x},
        {"mobile.twitter.com", Website::x},
        {"m.twitter.com", std::nullopt},
        {"reddit.com", Website::reddit},
        {"www.reddit.com", Website::reddit},
        {"old.reddit.com", Website::reddit},
        {"new.reddit.com", Website::reddit},
        {"sh.reddit.com", Website::reddit},
        {"np.reddit.com", std::nullopt},
        {"zhihu.com", Website::zhihu},
        {"www.zhihu.com", Website::zhihu},
        {"zhuanlan.zhihu.com", Website::zhihu},
        {"juejin.cn", Website::juejin},
        {"www.juejin.cn", Website::juejin},
        {"news.ycombinator.com", Website::hackerNews},
        {"www.news.ycombinator.com", Website::hackerNews},
        {"ycombinator.com", std::nullopt},
        {"github.com", Website::github},
        {"WWW.GITHUB.COM", Website::github},
        {"gist.github.com", std::nullopt},
        {"stackoverflow.com", Website::stackOverflow},
        {"www.stackoverflow.com", Website::stackOverflow},
        {"wikipedia.org", Website::wikipedia},
        {"en.wikipedia.org", Website::wikipedia},
        {"zh-yue.m.wikipedia.org", Website::wikipedia},
        {"en.m.wikipedia.org", Website::wikipedia},
        {"e.wikipedia.org", std::nullopt},
        {"abcdefghijklm.wikipedia.org", std::nullopt},
        {"en1.wikipedia.org", std::nullopt},
        {"a.en.wikipedia.org", std::nullopt},
        {"notgithub.com", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(Website::matching(c.host), c.site) << c.host;
}

TEST(Website, ViewTable) {
    const struct {
        Website site;
        const char* path;
        const char* host;
        std::optional<View> view;
    } cases[] = {
        {Website::youtube, "/watch", "www.youtube.com", View::video},
        {Website::youtube, "/Watch/", "www.youtube.com", View::video},
        {Website::youtube, "/shorts/abc", "www.youtube.com", View::video},
        {Website::youtube, "//shorts//abc//", "www.youtube.com", View::video},
        {Website::youtube, "/shorts", "www.youtube.com", View::listing},
        {Website::youtube, "/dQw4w9WgXcQ", "youtu.be", View::video},
        {Website::youtube, "/dQw4w9WgXcQ", "YOUTU.BE", std::nullopt},
        {Website::youtube, "/a/b", "youtu.be", std::nullopt},
        {Website::youtube, "/", "www.youtube.com", View::listing},
        {Website::youtube, "/results", "www.youtube.com", View::listing},
        {Website::youtube, "/feed/subscriptions", "www.youtube.com", View::listing},
        {Website::youtube, "/@someone/videos", "www.youtube.com", View::listing},
        {Website::youtube, "/@someone/about", "www.youtube.com", std::nullopt},
        {Website::youtube, "/channel/UC123/playlists", "www.youtube.com", View::listing},
        {Website::youtube, "/channel/UC123/community", "www.youtube.com", std::nullopt},
        {Website::bilibili, "/video/BV1xx411c7mD", "www.bilibili.com", View::video},
        {Website::bilibili, "/bangumi/play/ep1", "www.bilibili.com", View::video},
        {Website::bilibili, "/", "www.bilibili.com", View::listing},
        {Website::bilibili, "/v/popular/all", "www.bilibili.com", View::listing},
        {Website::bilibili, "/all", "search.bilibili.com", View::listing},
        {Website::bilibili, "/all", "www.bilibili.com", std::nullopt},
        {Website::bilibili, "/12345/favlist", "space.bilibili.com", View::listing},
        {Website::bilibili, "/12345/fans", "space.bilibili.com", std::nullopt},
        {Website::x, "/someone/status/123", "x.com", View::post},
        {Website::x, "/someone/status/123/photo/1", "x.com", View::post},
        {Website::x, "/i/web/status/9", "x.com", View::post},
        {Website::x, "/home", "x.com", View::listing},
        {Website::x, "/i/lists/42", "x.com", View::listing},
        {Website::x, "/i/bookmarks", "x.com", std::nullopt},
        {Website::x, "/settings", "x.com", std::nullopt},
        {Website::x, "/Some_One", "x.com", View::listing},
        {Website::x, "/someone/likes", "x.com", View::listing},
        {Website::x, "/someone/followers", "x.com", std::nullopt},
        {Website::x, "/someone/status/abc/more", "x.com", std::nullopt},
        {Website::x, "/abcdefghijklmnop", "x.com", std::nullopt},
        {Website::reddit, "/r/cpp/comments/abc/title", "www.reddit.com", View::post},
        {Website::reddit, "/comments/abc", "www.reddit.com", View::post},
        {Website::reddit, "/r/cpp", "www.reddit.com", View::listing},
        {Website::reddit, "/r/cpp/rising", "www.reddit.com", View::listing},
        {Website::reddit, "/r/cpp/wiki", "www.reddit.com", std::nullopt},
        {Website::reddit, "/best", "www.reddit.com", View::listing},
        {Website::zhihu, "/question/123/answer/456", "www.zhihu.com", View::question},
        {Website::zhihu, "/p/789", "zhuanlan.zhihu.com", View::article},
        {Website::zhihu, "/follow", "www.zhihu.com", View::listing},
        {Website::zhihu, "/people/x", "www.zhihu.com", std::nullopt},
        {Website::juejin, "/post/7000", "juejin.cn", View::article},
        {Website::juejin, "/tag/cpp", "juejin.cn", View::listing},
        {Website::juejin, "/recommended", "juejin.cn", View::listing},
        {Website::juejin, "/post/abc", "juejin.cn", std::nullopt},
        {Website::hackerNews, "/item", "news.ycombinator.com", View::post},
        {Website::hackerNews, "/newest", "news.ycombinator.com", View::listing},
        {Website::hackerNews, "/user", "news.ycombinator.com", std::nullopt},
        {Website::github, "/owner/repo/issues/12", "github.com", View::issue},
        {Website::github, "/owner/repo/pull/13", "github.com", View::issue},
        {Website::github, "/owner/repo/pulls", "github.com", View::listing},
        {Website::github, "/trending", "github.com", View::listing},
        {Website::github, "/owner/repo", "github.com", View::repository},
        {Website::github, "/settings/profile", "github.com", std::nullopt},
        {Website::github, "/owner/repo/tree/main", "github.com", std::nullopt},
        {Website::github, "/owner", "github.com", std::nullopt},
        {Website::stackOverflow, "/questions/123/some-title", "stackoverflow.com", View::question},
        {Website::stackOverflow, "/questions/tagged/c++", "stackoverflow.com", View::listing},
        {Website::stackOverflow, "/questions", "stackoverflow.com", View::listing},
        {Website::stackOverflow, "/users/1", "stackoverflow.com", std::nullopt},
        {Website::wikipedia, "/wiki/Main_Page", "en.wikipedia.org", View::listing},
        {Website::wikipedia, "/wiki/Wikipedia:首页", "zh.wikipedia.org", View::listing},
        {Website::wikipedia, "/wiki/メインページ", "ja.wikipedia.org", View::listing},
        // The same title with its voiced marks decomposed.
        {Website::wikipedia, "/wiki/\u30E1\u30A4\u30F3\u30D8\u309A\u30FC\u30B7\u3099", "ja.wikipedia.org",
         View::listing},
        {Website::wikipedia, "/", "en.wikipedia.org", View::listing},
        {Website::wikipedia, "/wiki/C%2B%2B", "en.wikipedia.org", View::article},
        {Website::wikipedia, "/wiki/Special:Random", "en.wikipedia.org", std::nullopt},
        {Website::wikipedia, "/wiki", "en.wikipedia.org", std::nullopt},
        {Website::wikipedia, "/w/index.php", "en.wikipedia.org", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.site.view(c.path, c.host), c.view) << c.site.rawValue() << " " << c.path << " on " << c.host;
    }
}
