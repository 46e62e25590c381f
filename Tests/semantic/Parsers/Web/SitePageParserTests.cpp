#include "semantic/Parsers/Web/SitePageParser.hpp"

#include <gtest/gtest.h>

#include "Platform/Foundation/Regex.hpp"
#include "semantic/Parsers/ParserKit.hpp"
#include "semantic/Parsers/Web/BrowserPage.hpp"
#include "semantic/Parsers/Web/BrowserPageSelection.hpp"
#include "semantic/Parsers/Web/WebContentParser.hpp"
#include "semantic/Support/ParserText.hpp"

using namespace semantic;
using namespace semantic::testing;
using Site = SitePageParser::Site;

namespace {

const SitePageParser olevod(Site::olevod);
const SitePageParser bilibili(Site::bilibili);
const SitePageParser youtube(Site::youtube);

// A Chrome window whose one web area shows `url` with the page text `pageText` and `children`.
SemanticTree sitePagePageTree(const std::string& url, std::optional<std::string> pageText, std::vector<N> children = {}) {
    return tree({N("AXWindow", {.title = "Page - Google Chrome"},
                   {N("AXWebArea", {.text = std::move(pageText), .url = url}, std::move(children))})});
}

ParseOutcome sitePageParseWith(const SitePageParser& parser, const std::string& url, const SemanticTree& t,
                       std::string appID = "com.google.Chrome") {
    AppIdentity app = chromeApp(url);
    app.appID = std::move(appID);
    return runParser(parser, contextFor(std::move(app), t), t);
}

ParseOutcome parsePage(const SitePageParser& parser, const std::string& url, std::optional<std::string> pageText,
                       std::vector<N> children = {}) {
    return sitePageParseWith(parser, url, sitePagePageTree(url, std::move(pageText), std::move(children)));
}

// The one item of a handled answer.
SemanticItem sitePageItemOf(const ParseOutcome& outcome) {
    EXPECT_EQ(outcome.outcomeCase(), ParseOutcome::Case::handled);
    if (outcome.outcomeCase() != ParseOutcome::Case::handled || outcome.items().size() != 1) {
        ADD_FAILURE() << "no single item";
        return {};
    }
    return outcome.items().front();
}

bool isFallback(const SemanticItem& item) {
    const auto found = item.metadata.find("title_source");
    return found != item.metadata.end() && found->second == "fallback";
}

// A page case: address, page text, extra nodes, and what comes out (title none: not handled).
struct PageCase {
    std::string name;
    std::string url;
    std::optional<std::string> pageText;
    std::optional<std::string> title;
    std::string keyNamespace = "site";
    std::optional<std::string> pageAddress = std::nullopt;  // none: the address as given
    bool fallback = false;
    std::vector<N> children = {};
};

void check(const SitePageParser& parser, const std::vector<PageCase>& cases) {
    for (const PageCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto outcome = parsePage(parser, c.url, c.pageText, c.children);
        if (!c.title) {
            EXPECT_EQ(outcome.outcomeCase(), ParseOutcome::Case::notHandled);
            continue;
        }
        const SemanticItem item = sitePageItemOf(outcome);
        const std::string address = c.pageAddress.value_or(c.url);
        EXPECT_EQ(item.title, *c.title);
        EXPECT_EQ(item.itemKey, c.keyNamespace + ":page:" + fingerprint({address}));
        EXPECT_EQ(item.metadata.at("url"), address);
        EXPECT_EQ(isFallback(item), c.fallback);
        // On the video sites the body is the title, and there is none with the fallback title.
        EXPECT_EQ(item.body, c.fallback ? std::nullopt : c.title);
        EXPECT_EQ(item.localID, "page");
        EXPECT_EQ(item.kind, SemanticKind::page);
    }
}

}  // namespace

TEST(SitePageParser, SitesAndManifests) {
    struct Row {
        Site site;
        std::string raw, version, pattern;
    };
    const std::vector<Row> rows{
        {Site::olevod, "olevod", "4", "^https://(?:www\\.)?olevod\\.com/"},
        {Site::bilibili, "bilibili", "2", "^https?://(?:www\\.)?bilibili\\.com/"},
        {Site::youtube, "youtube", "3", "^https://(?:www\\.)?youtube\\.com(?:/|[?#]|$)"},
        {Site::google, "google", "1", "^https://(?:www\\.)?google\\.com/"},
        {Site::x, "x", "2", "^https://(?:www\\.)?x\\.com/"},
        {Site::github, "github", "1", "^https://(?:www\\.)?github\\.com/"},
    };
    ASSERT_EQ(SitePageParser::allCases.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.raw);
        EXPECT_EQ(SitePageParser::allCases[i], row.site);
        EXPECT_EQ(SitePageParser::rawValue(row.site), row.raw);
        EXPECT_EQ(SitePageParser::fromRawValue(row.raw), row.site);
        const SitePageParser parser(row.site);
        const ParserManifest& m = parser.manifest();
        EXPECT_EQ(m.id, "web." + row.raw + ".page");
        EXPECT_EQ(m.parserVersion, row.version);
        EXPECT_EQ(m.schemaVersion, 1);
        EXPECT_EQ(m.scope, ParserScope::app);
        EXPECT_EQ(m.platforms, (std::vector<semantic::Platform>{semantic::Platform::macos, semantic::Platform::windows,
                                                                semantic::Platform::linux}));
        EXPECT_TRUE(m.appIDs.empty());
        EXPECT_TRUE(m.executables.empty());
        EXPECT_EQ(m.urlPatterns, std::vector<std::string>{row.pattern});
        EXPECT_EQ(m.requiredAttributes,
                  (std::vector<AccessibilityAttribute>{
                      AccessibilityAttribute::title, AccessibilityAttribute::description, AccessibilityAttribute::value,
                      AccessibilityAttribute::children, AccessibilityAttribute::domIdentifier,
                      AccessibilityAttribute::domClasses}));
        EXPECT_EQ(m.supportedKinds, std::vector<SemanticKind>{SemanticKind::page});
        EXPECT_EQ(m.priority, 110);
    }
    EXPECT_EQ(SitePageParser::fromRawValue("YouTube"), std::nullopt);
    EXPECT_EQ(SitePageParser::fromRawValue(""), std::nullopt);

    // Only Bilibili takes plain http; only YouTube takes an address ending at the host or going on
    // with a query or fragment.
    const auto matches = [](const SitePageParser& parser, std::string_view address) {
        return ::Platform::Regex::compile(parser.manifest().urlPatterns.front()).isFound(address);
    };
    EXPECT_TRUE(matches(bilibili, "http://www.bilibili.com/video/BV1/"));
    EXPECT_FALSE(matches(olevod, "http://www.olevod.com/"));
    EXPECT_FALSE(matches(youtube, "http://www.youtube.com/"));
    for (const char* address : {"https://youtube.com", "https://www.youtube.com?x=1", "https://youtube.com#top"}) {
        EXPECT_TRUE(matches(youtube, address)) << address;
    }
    EXPECT_FALSE(matches(youtube, "https://youtube.com.evil.example/"));
    EXPECT_FALSE(matches(olevod, "https://olevod.com"));
    EXPECT_FALSE(matches(olevod, "https://olevodXcom/"));
}

TEST(SitePageParser, CommonSteps) {
    const std::string watch = "https://www.youtube.com/watch?v=abc";
    const auto t = sitePagePageTree(watch, "Clip - YouTube");
    // Chrome only, compared exactly.
    EXPECT_EQ(sitePageParseWith(youtube, watch, t, "com.google.chrome").outcomeCase(), ParseOutcome::Case::notHandled);
    EXPECT_EQ(sitePageParseWith(youtube, watch, t, "org.chromium.Chromium").outcomeCase(), ParseOutcome::Case::notHandled);
    // Another site's host, the mobile host and a host without a display name are not this parser's.
    EXPECT_EQ(parsePage(youtube, "https://m.youtube.com/watch?v=abc", "Clip - YouTube").outcomeCase(),
              ParseOutcome::Case::notHandled);
    EXPECT_EQ(parsePage(bilibili, watch, "Clip - YouTube").outcomeCase(), ParseOutcome::Case::notHandled);
    const SitePageParser github(Site::github);
    EXPECT_EQ(parsePage(github, "https://www.github.com/", "GitHub").outcomeCase(), ParseOutcome::Case::notHandled);
    // A refused address.
    EXPECT_EQ(parsePage(youtube, "ftp://www.youtube.com/watch?v=abc", "Clip - YouTube").outcomeCase(),
              ParseOutcome::Case::notHandled);
    // Two web areas showing the page cannot be told apart.
    const auto twice = tree({N("AXWindow", {}, {N("AXWebArea", {.text = "Clip - YouTube", .url = watch}),
                                                N("AXWebArea", {.text = "Clip - YouTube", .url = watch})})});
    EXPECT_EQ(sitePageParseWith(youtube, watch, twice).outcomeCase(), ParseOutcome::Case::notHandled);

    // Zero-width spaces and byte-order marks leave title and body; the key and the item rest on the
    // canonical address.
    const SemanticItem item = sitePageItemOf(parsePage(youtube, "HTTPS://WWW.YOUTUBE.COM:443/watch?v=abc",
                                               "Cl\u200Bip\uFEFF - YouTube"));
    EXPECT_EQ(item.title, "Clip");
    EXPECT_EQ(item.body, "Clip");
    EXPECT_EQ(item.itemKey, "site:page:" + fingerprint({watch}));
    EXPECT_EQ(item.identityQuality, IdentityQuality::stable);
    EXPECT_EQ(item.metadata.at("site_name"), "YouTube");
    EXPECT_EQ(item.metadata.at("app"), "Google Chrome");
    EXPECT_EQ(item.metadata.at("surface"), "browser_page");
    EXPECT_FALSE(item.metadata.contains("title_source"));
    EXPECT_EQ(item.sourceNodes, std::vector<NodeId>{NodeId(1)});

    // No title: the site's name, marked as fallback, without a body.
    const SemanticItem untitled = sitePageItemOf(parsePage(youtube, watch, "Clip"));
    EXPECT_EQ(untitled.title, "YouTube");
    EXPECT_TRUE(isFallback(untitled));
    EXPECT_EQ(untitled.body, std::nullopt);

    // An empty query is dropped from an address rebuilt from the components.
    const SemanticItem home = sitePageItemOf(parsePage(bilibili, "https://www.bilibili.com/?", "哔哩哔哩"));
    EXPECT_EQ(home.metadata.at("url"), "https://www.bilibili.com/");
}

TEST(SitePageParser, LongTitlesAreCutInTitleAndBody) {
    const std::string url = "https://www.youtube.com/watch?v=abc";
    // 2049 bytes: cut in the title, whole in the body.
    const std::string name = std::string(2047, 'a') + "é";
    const SemanticItem item = sitePageItemOf(parsePage(youtube, url, name + " - YouTube"));
    EXPECT_TRUE(item.title == std::string(2047, 'a'));
    EXPECT_TRUE(item.body == name);
    // A body never runs past the page-body limit, so the item stays within the output budget.
    const std::string huge(40000, 'b');
    const SemanticItem big = sitePageItemOf(parsePage(youtube, url, huge + " - YouTube"));
    EXPECT_EQ(big.title->size(), 2048u);
    EXPECT_TRUE(big.body == std::string(32768, 'b'));
}

TEST(SitePageParser, OlevodPages) {
    const std::string player = "https://www.olevod.com/player/vod/1-12345-3.html";
    const std::vector<PageCase> cases{
        {.name = "vodTitle with episode", .url = player, .pageText = "ignored", .title = "某剧 · 第3集",
         .children = {N("AXHeading", {.text = "某剧 第3集", .domIdentifier = "vodTitle"})}},
        {.name = "vodTitle already set off", .url = player, .pageText = "x", .title = "某剧 · 第3集",
         .children = {N("AXHeading", {.text = "某剧 · 第3集", .domIdentifier = "vodTitle"})}},
        {.name = "vodTitle without text falls to the page text", .url = player,
         .pageText = "某剧 第12集_正在立即播放_欧乐影院", .title = "某剧 · 第12集",
         .children = {N("AXHeading", {.domIdentifier = "vodTitle"})}},
        {.name = "playing-now marker", .url = player, .pageText = "某剧\u200B 第3集_正在立即播放_欧乐影院",
         .title = "某剧 · 第3集"},
        {.name = "playing-now marker first", .url = player, .pageText = "_正在立即播放_某剧_正在播放_第1集",
         .title = "欧乐影院", .fallback = true},
        {.name = "playing marker", .url = player, .pageText = "某剧_正在播放__第5集_欧乐影院", .title = "某剧 · 第5集"},
        {.name = "playing marker without episode", .url = player, .pageText = "某剧_正在播放___", .title = "欧乐影院",
         .fallback = true},
        {.name = "no marker", .url = player, .pageText = "某剧", .title = "欧乐影院", .fallback = true},
        {.name = "details", .url = "https://www.olevod.com/details-1-12345.html", .pageText = "x",
         .title = "某剧 · 详情",
         .children = {N("AXHeading", {.text = "Other", .classes = {"title"}}),
                      N("AXGroup", {.classes = {"pc-details-bg"}},
                        {N("AXGroup", {}, {N("AXHeading", {.text = "某剧", .classes = {"title", "big"}})})})}},
        {.name = "details without background", .url = "https://www.olevod.com/details-1-12345.html",
         .pageText = "x", .title = "欧乐影院", .fallback = true,
         .children = {N("AXHeading", {.text = "某剧", .classes = {"title"}})}},
        {.name = "tab 1 on the normalised address", .url = "https://OLEVOD.com/tabs-1.html?a=", .pageText = "x",
         .title = "浏览影片", .keyNamespace = "chrome", .pageAddress = "https://olevod.com/tabs-1.html?a="},
        {.name = "tab 2", .url = "https://www.olevod.com/tabs-2.html", .pageText = "x", .title = "浏览连续剧",
         .keyNamespace = "chrome"},
        {.name = "tab 4", .url = "https://www.olevod.com/tabs-4.html", .pageText = "x", .title = "浏览动漫",
         .keyNamespace = "chrome"},
        {.name = "tab 3", .url = "https://www.olevod.com/tabs-3.html", .pageText = "x", .title = std::nullopt},
        {.name = "nav filters", .url = "https://www.olevod.com/nav/全部类型/2024.html", .pageText = "x",
         .title = "浏览2024"},
        {.name = "nav several", .url = "https://www.olevod.com/nav/电影/全部地区/2024.html", .pageText = "x",
         .title = "浏览电影 · 2024"},
        {.name = "nav alone", .url = "https://www.olevod.com/nav/", .pageText = "x", .title = "浏览"},
        // Browsers report the non-ASCII path encoded; what spells no character stays as written.
        {.name = "nav encoded", .url = "https://www.olevod.com/nav/%E5%85%A8%E9%83%A8/2024.html", .pageText = "x",
         .title = "浏览2024"},
        {.name = "nav encoded several", .url = "https://www.olevod.com/nav/%E7%94%B5%E5%BD%B1/%E5%85%A8%E9%83%A8%E5%9C%B0%E5%8C%BA/2024.html",
         .pageText = "x", .title = "浏览电影 · 2024"},
        {.name = "nav encoded, not UTF-8", .url = "https://www.olevod.com/nav/%FF%E7%94%B5%E5%BD%B1/2024.html",
         .pageText = "x", .title = "浏览%FF电影 · 2024"},
        {.name = "home", .url = "https://www.olevod.com/", .pageText = "欧乐影院", .title = "欧乐影院首页"},
        {.name = "other page", .url = "https://www.olevod.com/search?q=x", .pageText = "x", .title = std::nullopt},
    };
    check(olevod, cases);

    // The title node becomes the item's source.
    const auto t = sitePagePageTree(player, "x", {N("AXHeading", {.text = "某剧 第3集", .domIdentifier = "vodTitle"})});
    EXPECT_EQ(sitePageItemOf(sitePageParseWith(olevod, player, t)).sourceNodes, std::vector<NodeId>{NodeId(2)});
}

TEST(SitePageParser, BilibiliPages) {
    const std::string canonical = "https://www.bilibili.com/video/BV1xx411c7mD/";
    const std::vector<PageCase> cases{
        {.name = "p=1 and tracking dropped", .url = "http://bilibili.com/video/BV1xx411c7mD?p=1&spm_id_from=333#c",
         .pageText = "标题_哔哩哔哩_bilibili", .title = "标题", .pageAddress = canonical},
        {.name = "part kept", .url = "https://www.bilibili.com/video/BV1xx411c7mD/?spm_id_from=1&p=3",
         .pageText = "标题_哔哩哔哩_bilibili", .title = "标题 · P3", .pageAddress = canonical + "?p=3"},
        {.name = "a bare p stays, no part", .url = "https://www.bilibili.com/video/av170001?p",
         .pageText = "标题_哔哩哔哩_bilibili", .title = "标题", .pageAddress = "https://www.bilibili.com/video/av170001/?p"},
        {.name = "title node", .url = canonical, .pageText = "x", .title = "视频名",
         .children = {N("AXHeading", {.text = "视频名", .classes = {"video-title"}})}},
        {.name = "no title", .url = canonical, .pageText = "x", .title = "哔哩哔哩", .fallback = true},
        {.name = "bad id", .url = "https://www.bilibili.com/video/BV1-x/", .pageText = "x", .title = std::nullopt},
        {.name = "three segments", .url = "https://www.bilibili.com/video/BV1/x", .pageText = "x",
         .title = std::nullopt},
        {.name = "home", .url = "https://www.bilibili.com/?spm_id_from=333.1&x=1", .pageText = "x",
         .title = "哔哩哔哩首页", .pageAddress = "https://www.bilibili.com/?x=1"},
        {.name = "guochuang", .url = "https://www.bilibili.com/guochuang/?spm_id_from=1", .pageText = "x",
         .title = "浏览国创", .keyNamespace = "chrome"},
        {.name = "guochuang without slash", .url = "https://www.bilibili.com/guochuang", .pageText = "x",
         .title = std::nullopt},
        {.name = "guochuang over http", .url = "http://www.bilibili.com/guochuang/", .pageText = "x",
         .title = std::nullopt},
    };
    check(bilibili, cases);
}

TEST(SitePageParser, YouTubePages) {
    const std::vector<PageCase> cases{
        {.name = "watch query cleaned", .url = "https://www.youtube.com/watch?v=a&t=1&si=x&list=L&feature=f&start=2",
         .pageText = "(2) Name - YouTube", .title = "Name", .pageAddress = "https://www.youtube.com/watch?v=a&list=L"},
        {.name = "watch without v", .url = "https://www.youtube.com/watch?list=L", .pageText = "x - YouTube",
         .title = std::nullopt},
        {.name = "watch with empty v", .url = "https://www.youtube.com/watch?v=", .pageText = "x - YouTube",
         .title = std::nullopt},
        {.name = "shorts", .url = "https://youtube.com/shorts/abc?feature=share", .pageText = "Short - YouTube",
         .title = "Short", .pageAddress = "https://youtube.com/shorts/abc"},
        {.name = "shorts alone", .url = "https://youtube.com/shorts", .pageText = "x", .title = std::nullopt},
        {.name = "channel default", .url = "https://www.youtube.com/@handle", .pageText = "x",
         .title = "@handle 的频道", .keyNamespace = "chrome"},
        {.name = "channel with slash", .url = "https://www.youtube.com/@handle/", .pageText = "x",
         .title = "@handle 的频道", .keyNamespace = "chrome"},
        {.name = "channel of an encoded handle", .url = "https://www.youtube.com/@%E6%97%A5%E6%9C%AC", .pageText = "x",
         .title = "@日本 的频道", .keyNamespace = "chrome"},
        {.name = "channel tab", .url = "https://www.youtube.com/@handle/videos", .pageText = "x",
         .title = std::nullopt},
        {.name = "lone @", .url = "https://www.youtube.com/@", .pageText = "x", .title = std::nullopt},
        {.name = "home", .url = "https://youtube.com", .pageText = "YouTube", .title = "YouTube",
         .pageAddress = "https://www.youtube.com/"},
        {.name = "results", .url = "https://www.youtube.com/results?search_query=x", .pageText = "x",
         .title = std::nullopt},
    };
    check(youtube, cases);
}

TEST(SitePageParser, YouTubeChannelHeader) {
    const std::string url = "https://www.youtube.com/@coastalwalks";
    struct HeaderCase {
        std::string name;
        std::vector<N> header;
        bool headerWins;
        std::string areaURL = "https://www.youtube.com/@coastalwalks";
    };
    const auto h1 = [](std::string text) {
        return N("AXHeading", {.text = std::move(text), .classes = {"dynamicTextViewModelH1"}});
    };
    const std::vector<HeaderCase> cases{
        {"header shows the handle", {h1("Coastal Walks"), N("AXStaticText", {.text = "@coastalwalks"})}, true},
        {"area shows the address another way", {h1("Coastal Walks"), N("AXStaticText", {.text = "@coastalwalks"})},
         true, "HTTPS://www.youtube.com:443/@coastalwalks"},
        {"another handle", {h1("Coastal Walks"), N("AXStaticText", {.text = "@other"})}, false},
        {"two headings", {h1("Coastal Walks"), h1("Other"), N("AXStaticText", {.text = "@coastalwalks"})}, false},
        {"handle inside a dialog",
         {h1("Coastal Walks"), N("AXDialog", {}, {N("AXStaticText", {.text = "@coastalwalks"})})}, false},
        {"web area of another address", {h1("Coastal Walks"), N("AXStaticText", {.text = "@coastalwalks"})}, false,
         "https://www.youtube.com/@other"},
    };
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto t = tree({N("AXWindow", {},
                               {N("AXWebArea", {.text = "Coastal Walks - YouTube", .url = c.areaURL},
                                  {N("AXGroup", {.domIdentifier = "page-header", .classes = {"ytd-tabbed-page-header"}},
                                     c.header)})})});
        const SemanticItem item = sitePageItemOf(sitePageParseWith(youtube, url, t));
        EXPECT_EQ(item.itemKey, "chrome:page:" + fingerprint({url}));
        if (c.headerWins) {
            EXPECT_EQ(item.title, "Coastal Walks");
            EXPECT_EQ(item.sourceNodes, std::vector<NodeId>{NodeId(3)});
        } else {
            EXPECT_EQ(item.title, "@coastalwalks 的频道");
            EXPECT_NE(item.sourceNodes, std::vector<NodeId>{NodeId(3)});
        }
    }
}

TEST(SitePageParser, YouTubeChannelHeaderOfAnEncodedHandle) {
    // The address writes the handle encoded; the header shows it as text.
    const std::string url = "https://www.youtube.com/@%E6%97%A5%E6%9C%AC";
    const auto t = tree({N("AXWindow", {},
                           {N("AXWebArea", {.text = "日本 - YouTube", .url = url},
                              {N("AXGroup", {.domIdentifier = "page-header", .classes = {"ytd-tabbed-page-header"}},
                                 {N("AXHeading", {.text = "日本チャンネル", .classes = {"dynamicTextViewModelH1"}}),
                                  N("AXStaticText", {.text = "@日本"})})})})});
    const SemanticItem item = sitePageItemOf(sitePageParseWith(youtube, url, t));
    EXPECT_EQ(item.title, "日本チャンネル");
    EXPECT_EQ(item.sourceNodes, std::vector<NodeId>{NodeId(3)});
}

TEST(SitePageParser, RealisticYouTubeWatchWindow) {
    const CapturedWindow window = loadWindow("chrome-youtube-watch");
    const SemanticTree t = window.tree();
    const SemanticItem item = sitePageItemOf(runParser(youtube, window.context(t), t));
    EXPECT_EQ(item.title, "Harbour walk at dusk, 4K");
    EXPECT_EQ(item.body, "Harbour walk at dusk, 4K");
    EXPECT_EQ(item.itemKey, "site:page:" + fingerprint({"https://www.youtube.com/watch?v=M7lc1UVf-VE"}));
    EXPECT_EQ(item.metadata.at("url"), "https://www.youtube.com/watch?v=M7lc1UVf-VE");
}

TEST(SitePageParser, RealisticBilibiliAndOlevodWindows) {
    {
        const CapturedWindow window = loadWindow("chrome-bilibili-video");
        const SemanticTree t = window.tree();
        const SemanticItem item = sitePageItemOf(runParser(bilibili, window.context(t), t));
        EXPECT_EQ(item.title, "港口散步 · P3");
        EXPECT_EQ(item.body, "港口散步 · P3");
        EXPECT_EQ(item.itemKey, "site:page:" + fingerprint({"https://www.bilibili.com/video/BV1GJ411x7h7/?p=3"}));
        ASSERT_EQ(item.sourceNodes.size(), 1u);
        EXPECT_EQ(t.text(item.sourceNodes.front()), "港口散步");
    }
    {
        const CapturedWindow window = loadWindow("chrome-olevod-player");
        const SemanticTree t = window.tree();
        const SemanticItem item = sitePageItemOf(runParser(olevod, window.context(t), t));
        EXPECT_EQ(item.title, "港湾往事 · 第3集");
        EXPECT_EQ(item.itemKey, "site:page:" + fingerprint({"https://www.olevod.com/player/vod/2-45678-3.html"}));
        ASSERT_EQ(item.sourceNodes.size(), 1u);
        EXPECT_EQ(t.domIdentifier(item.sourceNodes.front()), "vodTitle");
    }
}

namespace {

const SitePageParser google(Site::google);
const SitePageParser xSite(Site::x);
const SitePageParser githubSite(Site::github);

// A page of Google, X or GitHub: address, page text and nodes, and what comes out (title none: not
// handled). The body is the page's text unless the title stands in for it.
struct SiteCase {
    std::string name;
    std::string url;
    std::optional<std::string> pageText;
    std::optional<std::string> title;
    std::optional<std::string> pageAddress = std::nullopt;  // none: the address as given
    std::string keyNamespace = "site";
    bool titleIsBody = false;
    std::vector<N> children = {};
};

void checkSite(const SitePageParser& parser, const std::vector<SiteCase>& cases) {
    for (const SiteCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto outcome = parsePage(parser, c.url, c.pageText, c.children);
        if (!c.title) {
            EXPECT_EQ(outcome.outcomeCase(), ParseOutcome::Case::notHandled);
            continue;
        }
        const SemanticItem item = sitePageItemOf(outcome);
        const std::string address = c.pageAddress.value_or(c.url);
        EXPECT_EQ(item.title, *c.title);
        EXPECT_EQ(item.metadata.at("url"), address);
        EXPECT_FALSE(isFallback(item));
        if (&parser == &githubSite) {
            EXPECT_EQ(item.itemKey, githubPageKey(address));
        } else {
            EXPECT_EQ(item.itemKey, c.keyNamespace + ":page:" + fingerprint({address}));
        }
        if (c.titleIsBody) {
            EXPECT_EQ(item.body, c.title);
        } else {
            // The page's own text, as the generic page item reads it.
            const auto t = sitePagePageTree(c.url, c.pageText, c.children);
            EXPECT_EQ(item.body, browserBody(t, NodeId(1)));
        }
    }
}

}  // namespace

TEST(SitePageParser, GooglePages) {
    const std::vector<N> results{N("AXHeading", {.text = "Harbour promenade - Wikipedia"}),
                                 N("AXStaticText", {.text = "The promenade was built in 1890."})};
    const std::vector<SiteCase> cases{
        {.name = "words joined by plus, tracking dropped",
         .url = "https://www.google.com/search?q=harbour+walk&oq=harbour&gs_lcrp=EgZ&sourceid=chrome&ie=UTF-8&hl=en&"
                "rlz=1C5&source=hp&start=10",
         .pageText = "harbour walk - Google Search", .title = "harbour walk · Google 搜索",
         .pageAddress = "https://www.google.com/search?q=harbour%20walk&hl=en&start=10", .children = results},
        {.name = "encoded space and plus", .url = "https://google.com/search?q=a%20b%2Bc", .pageText = "x",
         .title = "a b+c · Google 搜索", .children = results},
        {.name = "only dropped items left", .url = "https://www.google.com/search?oq=x&q=%E6%B8%AF%E5%8F%A3",
         .pageText = "x", .title = "港口 · Google 搜索", .pageAddress = "https://www.google.com/search?q=%E6%B8%AF%E5%8F%A3"},
        {.name = "no q", .url = "https://www.google.com/search?hl=en", .pageText = "x", .title = std::nullopt},
        {.name = "empty q", .url = "https://www.google.com/search?q=&hl=en", .pageText = "x", .title = std::nullopt},
        {.name = "q without value", .url = "https://www.google.com/search?q", .pageText = "x", .title = std::nullopt},
        {.name = "another path", .url = "https://www.google.com/maps?q=harbour", .pageText = "x", .title = std::nullopt},
        {.name = "search with a slash", .url = "https://www.google.com/search/?q=a", .pageText = "x",
         .title = std::nullopt},
    };
    checkSite(google, cases);
}

TEST(SitePageParser, XPages) {
    const std::string post = "https://x.com/harbourcouncil/status/1867000000000000001";
    const std::vector<SiteCase> cases{
        {.name = "post with page title", .url = post + "?s=20&t=abc&lang=en",
         .pageText = "Harbour Council on X: \"The promenade opens\" / X",
         .title = "Harbour Council on X: \"The promenade opens\"", .pageAddress = post + "?lang=en",
         .titleIsBody = true},
        {.name = "post with only dropped items", .url = post + "?s=20", .pageText = "Post / X", .title = "Post",
         .pageAddress = post, .titleIsBody = true},
        {.name = "photo suffix goes", .url = post + "/photo/1", .pageText = "Photo / X", .title = "Photo",
         .pageAddress = post, .titleIsBody = true},
        {.name = "video suffix goes", .url = post + "/video/+2", .pageText = "x", .title =
         "@harbourcouncil · 帖子 1867000000000000001", .pageAddress = post, .titleIsBody = true},
        {.name = "Home as title", .url = post, .pageText = "Home / X",
         .title = "@harbourcouncil · 帖子 1867000000000000001", .titleIsBody = true},
        {.name = "no page text", .url = post, .pageText = std::nullopt,
         .title = "@harbourcouncil · 帖子 1867000000000000001", .titleIsBody = true},
        {.name = "digits of another script", .url = "https://x.com/a/status/%D9%A1%D9%A2", .pageText = "x",
         .title = "@a · 帖子 ١٢", .titleIsBody = true},
        {.name = "photo x", .url = post + "/photo/x", .pageText = "x", .title = std::nullopt},
        {.name = "four segments", .url = post + "/photo", .pageText = "x", .title = std::nullopt},
        {.name = "analytics tab", .url = post + "/analytics/1", .pageText = "x", .title = std::nullopt},
        {.name = "status not numeric", .url = "https://x.com/harbourcouncil/status/abc", .pageText = "x",
         .title = std::nullopt},
        {.name = "home", .url = "https://x.com/home", .pageText = "Home / X", .title = "X 首页", .titleIsBody = true},
        {.name = "notifications", .url = "https://x.com/notifications", .pageText = "x", .title = "X 通知",
         .titleIsBody = true},
        {.name = "profile", .url = "https://x.com/HarbourCouncil", .pageText = "x", .title = "@HarbourCouncil 的主页",
         .keyNamespace = "chrome", .titleIsBody = true},
        {.name = "profile with slash", .url = "https://www.x.com/harbour_1/", .pageText = "x",
         .title = "@harbour_1 的主页", .keyNamespace = "chrome", .titleIsBody = true},
        {.name = "16 characters", .url = "https://x.com/abcdefghijklmnop", .pageText = "x", .title = std::nullopt},
        {.name = "hyphen", .url = "https://x.com/harbour-council", .pageText = "x", .title = std::nullopt},
        {.name = "reserved", .url = "https://x.com/Explore", .pageText = "x", .title = std::nullopt},
        {.name = "profile tab", .url = "https://x.com/harbour/media", .pageText = "x", .title = std::nullopt},
    };
    checkSite(xSite, cases);

    struct HandleCase {
        std::string text;
        bool handle;
    };
    const std::vector<HandleCase> handles{
        {"a", true},          {"A_1", true},       {"abcdefghijklmno", true}, {"abcdefghijklmnop", false},
        {"", false},          {"a-b", false},      {"é", false},              {"EXPLORE", false},
        {"i", false},         {"Premium", false},  {"tos", false},            {"settings", false},
        {"homes", true},
    };
    for (const HandleCase& c : handles) EXPECT_EQ(SitePageParser::xProfileHandle(c.text), c.handle) << c.text;
}

TEST(SitePageParser, GitHubPages) {
    const std::string pull = "https://github.com/harbour/promenade/pull/42";
    const std::vector<N> thread{N("AXHeading", {.text = "Widen the promenade", .classes = {"markdown-title"}}),
                                N("AXStaticText", {.text = "Description"})};
    const std::vector<SiteCase> cases{
        {.name = "repository", .url = "https://github.com/harbour/promenade", .pageText = "x",
         .title = "harbour/promenade", .children = thread},
        {.name = "owner with orgs", .url = "https://github.com/harbour/orgs", .pageText = "x", .title = "harbour/orgs"},
        {.name = "orgs first", .url = "https://github.com/orgs/harbour", .pageText = "x", .title = std::nullopt},
        {.name = "settings", .url = "https://github.com/settings/profile", .pageText = "x", .title = std::nullopt},
        {.name = "pull request with tab, query and fragment", .url = pull + "/files?diff=split#r1", .pageText = "x",
         .title = "Widen the promenade", .pageAddress = pull, .children = thread},
        {.name = "pull request title module",
         .url = pull, .pageText = "x", .title = "Widen it",
         .children = {N("AXHeading", {.text = "Widen it", .classes = {"PullRequestHeader-module__inlineTitle__x1"}})}},
        {.name = "issue without title node", .url = "https://github.com/harbour/promenade/issues/7?q=1",
         .pageText = "x", .title = "harbour/promenade #7", .pageAddress = "https://github.com/harbour/promenade/issues/7"},
        {.name = "new issue", .url = "https://github.com/harbour/promenade/issues/new", .pageText = "x",
         .title = std::nullopt},
        {.name = "one segment", .url = "https://github.com/harbour", .pageText = "x", .title = std::nullopt},
        {.name = "three segments", .url = "https://github.com/harbour/promenade/issues", .pageText = "x",
         .title = std::nullopt},
    };
    checkSite(githubSite, cases);

    // The title node is the item's source node.
    const auto t = sitePagePageTree(pull, "x", thread);
    EXPECT_EQ(sitePageItemOf(sitePageParseWith(githubSite, pull, t)).sourceNodes, std::vector<NodeId>{NodeId(2)});
}

TEST(SitePageParser, GitHubKeysAgreeWithTheThreadReader) {
    // Whichever parser reads a pull request at its normalised address, the page has one key.
    const std::string pull = "https://github.com/harbour/promenade/pull/42";
    const WebContentParser threads("github");
    for (const std::string& url : {pull, pull + "/commits?x=1#c"}) {
        SCOPED_TRACE(url);
        const auto t = sitePagePageTree(url, "x",
                                {N("AXHeading", {.text = "Widen the promenade", .classes = {"markdown-title"}}),
                                 N("AXGroup", {.domIdentifier = "issue-1", .classes = {"timeline-comment"}},
                                   {N("AXGroup", {.classes = {"markdown-body"}}, {N("AXStaticText", {.text = "Body"})})})});
        const auto page = runParser(githubSite, contextFor(chromeApp(url), t), t);
        const auto thread = runParser(threads, contextFor(chromeApp(url), t), t);
        ASSERT_EQ(page.outcomeCase(), ParseOutcome::Case::handled);
        ASSERT_EQ(thread.outcomeCase(), ParseOutcome::Case::handled);
        EXPECT_EQ(page.items().front().itemKey, thread.items().front().itemKey);
        EXPECT_EQ(page.items().front().itemKey, githubPageKey(pull));
    }
}

TEST(SitePageParser, RealisticGoogleAndXWindows) {
    {
        const CapturedWindow window = loadWindow("chrome-google-results");
        const SemanticTree t = window.tree();
        const SemanticItem item = sitePageItemOf(runParser(google, window.context(t), t));
        EXPECT_EQ(item.title, "harbour promenade walk · Google 搜索");
        EXPECT_EQ(item.metadata.at("url"), "https://www.google.com/search?q=harbour%20promenade%20walk");
        ASSERT_TRUE(item.body);
        EXPECT_TRUE(item.body->starts_with("Harbour promenade walk, part 1\n"));
    }
    {
        const CapturedWindow window = loadWindow("chrome-x-post");
        const SemanticTree t = window.tree();
        const SemanticItem item = sitePageItemOf(runParser(xSite, window.context(t), t));
        const std::string post = "https://x.com/harbourcouncil/status/1867000000000000001";
        EXPECT_EQ(item.title, "Harbour Council on X: \"The promenade extension is approved.\"");
        EXPECT_EQ(item.body, item.title);
        EXPECT_EQ(item.itemKey, "site:page:" + fingerprint({post}));
    }
}
