#include "semantic/Parsers/Web/AiyifanParser.hpp"

#include <gtest/gtest.h>

#include "Platform/Foundation/Regex.hpp"
#include "semantic/Parsers/ParserKit.hpp"
#include "semantic/Parsers/Web/BrowserPage.hpp"
#include "semantic/Support/ParserText.hpp"

using namespace semantic;
using namespace semantic::testing;

namespace {

const AiyifanParser aiyifan;

ParseOutcome parseAt(const std::string& url, const SemanticTree& t, std::string appID = "com.google.Chrome") {
    AppIdentity app = chromeApp(url);
    app.appID = std::move(appID);
    return runParser(aiyifan, contextFor(std::move(app), t), t);
}

// A Chrome window whose web area shows `url` with the document title and the nodes given.
SemanticTree pageTree(const std::string& url, std::optional<std::string> documentTitle, std::vector<N> nodes = {}) {
    return tree({N("AXWindow", {}, {N("AXWebArea", {.text = std::move(documentTitle), .url = url}, std::move(nodes))})});
}

SemanticItem itemOf(const ParseOutcome& outcome) {
    EXPECT_EQ(outcome.outcomeCase(), ParseOutcome::Case::handled);
    if (outcome.outcomeCase() != ParseOutcome::Case::handled || outcome.items().size() != 1) return {};
    return outcome.items().front();
}

std::string keyOf(const std::string& canonical) { return "site:page:" + fingerprint({canonical}); }

N episodeLink(const std::string& url, bool active = true) {
    std::vector<std::string> classes{"media-button"};
    if (active) classes.push_back("active");
    return N("AXLink", {.text = "12", .url = url, .classes = classes});
}

}  // namespace

TEST(AiyifanParser, Manifest) {
    const ParserManifest& m = aiyifan.manifest();
    EXPECT_EQ(m.id, "web.yfsp.page");
    EXPECT_EQ(m.parserVersion, "3");
    EXPECT_EQ(m.scope, ParserScope::app);
    EXPECT_TRUE(m.appIDs.empty());
    EXPECT_EQ(m.urlPatterns, std::vector<std::string>{"^https?://(?:www\\.)?yfsp\\.tv(?:/|$)"});
    EXPECT_EQ(m.requiredAttributes,
              (std::vector<AccessibilityAttribute>{
                  AccessibilityAttribute::title, AccessibilityAttribute::description, AccessibilityAttribute::value,
                  AccessibilityAttribute::children, AccessibilityAttribute::domIdentifier,
                  AccessibilityAttribute::domClasses}));
    EXPECT_EQ(m.supportedKinds, std::vector<SemanticKind>{SemanticKind::page});
    EXPECT_EQ(m.priority, 110);
    const auto pattern = ::Platform::Regex::compile(m.urlPatterns.front());
    EXPECT_TRUE(pattern.isFound("http://yfsp.tv"));
    EXPECT_FALSE(pattern.isFound("https://yfsp.tvx/"));
}

TEST(AiyifanParser, BrowsePagesShareTheSiteRoot) {
    for (const std::string& url : std::vector<std::string>{"https://www.yfsp.tv/", "https://yfsp.tv/search?k=x", "http://www.yfsp.tv/show",
                                  "https://www.yfsp.tv/play/abc/extra", "https://www.yfsp.tv:443/list/1#top"}) {
        SCOPED_TRACE(url);
        const SemanticItem item = itemOf(parseAt(url, pageTree(url, "爱壹帆国际版")));
        EXPECT_EQ(item.title, "浏览影视");
        EXPECT_EQ(item.body, "浏览影视");
        EXPECT_EQ(item.itemKey, keyOf("https://www.yfsp.tv/"));
        EXPECT_FALSE(item.metadata.contains("title_source"));
        // The "url" metadata keeps the page's own address.
        EXPECT_EQ(item.metadata.at("url"), browserAddress(url)->string);
    }
}

TEST(AiyifanParser, NotItsFrames) {
    const std::string url = "https://www.yfsp.tv/play/abc";
    const auto t = pageTree(url, "Show-12-免费在线观看-爱壹帆国际版");
    EXPECT_EQ(parseAt(url, t, "com.google.chrome").outcomeCase(), ParseOutcome::Case::notHandled);
    EXPECT_EQ(parseAt("https://m.yfsp.tv/play/abc", t).outcomeCase(), ParseOutcome::Case::notHandled);
    EXPECT_EQ(parseAt("https://yfsp.tv.example/play/abc", t).outcomeCase(), ParseOutcome::Case::notHandled);
    const auto twice = tree({N("AXWindow", {}, {N("AXWebArea", {.text = "a", .url = url}),
                                                N("AXWebArea", {.text = "b", .url = url})})});
    EXPECT_EQ(parseAt(url, twice).outcomeCase(), ParseOutcome::Case::notHandled);
}

TEST(AiyifanParser, PlayerTitles) {
    const std::string url = "https://www.yfsp.tv/play/abc?id=7";
    struct Case {
        std::string name;
        std::optional<std::string> documentTitle;
        std::vector<N> nodes;
        std::optional<std::string> title;  // none: "看片" as fallback
    };
    const std::vector<Case> cases{
        {"document title with episode", "Show-12-免费在线观看-爱壹帆国际版", {}, "Show · 12"},
        {"document title without episode", "Show-免费在线观看-爱壹帆国际版", {}, "Show"},
        {"document title without suffix", "Show-12", {}, std::nullopt},
        {"only the suffix", "-免费在线观看-爱壹帆国际版", {}, std::nullopt},
        {"player title on two lines", "Other-1-免费在线观看-爱壹帆国际版",
         {N("AXGroup", {.classes = {"player-title"}},
            {N("AXStaticText", {.text = "Show"}), N("AXStaticText", {.text = "第12集"})})},
         "Show · 第12集"},
        {"two player titles", "Show-12-免费在线观看-爱壹帆国际版",
         {N("AXStaticText", {.text = "A", .classes = {"player-title"}}),
          N("AXStaticText", {.text = "B", .classes = {"player-title"}})},
         std::nullopt},
        {"empty player title", "Show-12-免费在线观看-爱壹帆国际版",
         {N("AXGroup", {.classes = {"player-title"}})}, std::nullopt},
        {"player title inside a nested frame does not count", "Show-12-免费在线观看-爱壹帆国际版",
         {N("AXWebArea", {.url = "https://ads.example/"},
            {N("AXStaticText", {.text = "Ad", .classes = {"player-title"}})})},
         "Show · 12"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SemanticItem item = itemOf(parseAt(url, pageTree(url, c.documentTitle, c.nodes)));
        EXPECT_EQ(item.itemKey, keyOf(url));
        EXPECT_EQ(item.title, c.title.value_or("看片"));
        EXPECT_EQ(item.body, c.title);
        EXPECT_EQ(item.metadata.contains("title_source"), !c.title.has_value());
    }
    // The title node is the item's source.
    const auto t = pageTree(url, "x", {N("AXStaticText", {.text = "Show", .classes = {"player-title"}})});
    EXPECT_EQ(itemOf(parseAt(url, t)).sourceNodes, std::vector<NodeId>{NodeId(2)});
}

TEST(AiyifanParser, ActiveEpisodeLinkKeysTheEpisode) {
    const std::string document = "Show-12-免费在线观看-爱壹帆国际版";
    const std::string link = "https://yfsp.tv/play/abc?id=12";
    struct Case {
        std::string name;
        std::string url;
        std::vector<N> links;
        std::string canonical;
        bool titled;
    };
    const std::vector<Case> cases{
        {"id appended", "http://yfsp.tv/play/abc#ep", {episodeLink(link)}, "https://www.yfsp.tv/play/abc?id=12#ep",
         true},
        {"id appended after other items", "https://www.yfsp.tv/play/abc?x=1&id", {episodeLink(link)},
         "https://www.yfsp.tv/play/abc?x=1&id&id=12", true},
        {"same id", "https://www.yfsp.tv/play/abc?id=12", {episodeLink(link)}, "https://www.yfsp.tv/play/abc?id=12",
         true},
        {"another id", "https://www.yfsp.tv/play/abc?id=11", {episodeLink(link)},
         "https://www.yfsp.tv/play/abc?id=11", false},
        {"two active links", "https://www.yfsp.tv/play/abc", {episodeLink(link), episodeLink(link)},
         "https://www.yfsp.tv/play/abc", false},
        {"inactive link", "https://www.yfsp.tv/play/abc", {episodeLink(link, false)}, "https://www.yfsp.tv/play/abc",
         true},
        {"link to another show", "https://www.yfsp.tv/play/abc", {episodeLink("https://yfsp.tv/play/def?id=12")},
         "https://www.yfsp.tv/play/abc", true},
        {"link without id", "https://www.yfsp.tv/play/abc", {episodeLink("https://yfsp.tv/play/abc?id=")},
         "https://www.yfsp.tv/play/abc", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<N> nodes{N("AXList", {}, c.links)};
        const SemanticItem item = itemOf(parseAt(c.url, pageTree(c.url, document, nodes)));
        EXPECT_EQ(item.itemKey, keyOf(c.canonical));
        EXPECT_EQ(item.title, c.titled ? "Show · 12" : "看片");
        EXPECT_EQ(item.metadata.contains("title_source"), !c.titled);
        EXPECT_EQ(item.metadata.at("url"), browserAddress(c.url)->string);
    }
    // The http form and the bare host share the key of the https "www." form.
    const auto plain = itemOf(parseAt("http://yfsp.tv/play/abc?id=12", pageTree("http://yfsp.tv/play/abc?id=12", document)));
    const auto full = itemOf(
        parseAt("https://www.yfsp.tv/play/abc?id=12", pageTree("https://www.yfsp.tv/play/abc?id=12", document)));
    EXPECT_EQ(plain.itemKey, full.itemKey);
}

TEST(AiyifanParser, WithoutAPageNode) {
    const std::string url = "https://www.yfsp.tv/play/abc";
    const auto t = tree({N("AXWindow", {.title = "Show - Google Chrome"}, {N("AXGroup")})});
    const SemanticItem item = itemOf(parseAt(url, t));
    EXPECT_EQ(item.title, "看片");
    EXPECT_EQ(item.body, std::nullopt);
    EXPECT_EQ(item.metadata.at("title_source"), "fallback");
    const SemanticItem browse = itemOf(parseAt("https://www.yfsp.tv/", t));
    EXPECT_EQ(browse.title, "浏览影视");
    EXPECT_EQ(browse.body, std::nullopt);
}

TEST(AiyifanParser, Activity) {
    const auto answer = [](std::optional<std::string> url, std::optional<std::string> browserURL,
                           std::string appID = "com.google.Chrome") {
        AppIdentity app = chromeApp(std::move(browserURL));
        app.appID = std::move(appID);
        return aiyifan.activity(activityFor(std::move(app), "w", std::move(url)));
    };
    const auto playing = ActivityPolicy(ActivityPolicy::Attribution::automatic(), "爱壹帆", true);
    const auto browsing = ActivityPolicy(ActivityPolicy::Attribution::automatic(), "爱壹帆", false);
    EXPECT_EQ(answer(std::nullopt, "https://www.yfsp.tv/play/abc"), playing);
    EXPECT_EQ(answer(std::nullopt, "http://yfsp.tv/play/abc/more"), playing);
    EXPECT_EQ(answer("https://yfsp.tv/", "https://www.yfsp.tv/play/abc"), browsing);
    EXPECT_EQ(answer(std::nullopt, "https://www.yfsp.tv/player"), browsing);
    EXPECT_EQ(answer(std::nullopt, "https://www.youtube.com/watch?v=a"), std::nullopt);
    EXPECT_EQ(answer(std::nullopt, std::nullopt), std::nullopt);
    EXPECT_EQ(answer(std::nullopt, "https://www.yfsp.tv/play/abc", "org.mozilla.firefox"), std::nullopt);
}

TEST(AiyifanParser, RealisticPlayerWindow) {
    const CapturedWindow window = loadWindow("chrome-aiyifan-player");
    const SemanticTree t = window.tree();
    const SemanticItem item = itemOf(runParser(aiyifan, window.context(t), t));
    // The advertisement frame's title is not the player's; the active episode keys the item.
    EXPECT_EQ(item.title, "港湾往事 · 第12集");
    EXPECT_EQ(item.body, "港湾往事 · 第12集");
    EXPECT_EQ(item.itemKey, keyOf("https://www.yfsp.tv/play/Xk2Lm9?id=ep12"));
    EXPECT_EQ(item.metadata.at("url"), "https://www.yfsp.tv/play/Xk2Lm9");
    EXPECT_EQ(item.metadata.at("site_name"), "爱壹帆");
    ASSERT_EQ(item.sourceNodes.size(), 1u);
    EXPECT_TRUE(t.hasClass(item.sourceNodes.front(), "player-title"));
}
