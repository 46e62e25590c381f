#include "semantic/Parsers/Web/BilibiliSearchParser.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "semantic/Parsers/ParserKit.hpp"
#include "semantic/Support/ParserText.hpp"

using namespace semantic;
using namespace semantic::testing;

namespace {

const BilibiliSearchParser search;

ParseOutcome bilibiliSearchParseAt(const std::string& url, std::optional<std::string> areaText = "港口 - 哔哩哔哩搜索") {
    const auto t = tree({N("AXWindow", {.title = "搜索 - Google Chrome"},
                           {N("AXWebArea", {.text = std::move(areaText), .url = url},
                              {N("AXStaticText", {.text = "港口散步"})})})});
    return runParser(search, contextFor(chromeApp(url), t), t);
}

}  // namespace

TEST(BilibiliSearchParser, Manifest) {
    const ParserManifest& m = search.manifest();
    EXPECT_EQ(m.id, "web.bilibili.search");
    EXPECT_EQ(m.parserVersion, "1");
    EXPECT_EQ(m.scope, ParserScope::app);
    EXPECT_EQ(m.urlPatterns, std::vector<std::string>{"^https://search\\.bilibili\\.com/all(?:[?#]|$)"});
    EXPECT_EQ(m.requiredAttributes,
              (std::vector<AccessibilityAttribute>{AccessibilityAttribute::title, AccessibilityAttribute::description,
                                                   AccessibilityAttribute::value, AccessibilityAttribute::children}));
    EXPECT_EQ(m.priority, 110);
}

TEST(BilibiliSearchParser, Keywords) {
    struct Row {
        std::string url;
        std::optional<std::string> title;  // none: not handled
    };
    const std::vector<Row> rows{
        {"https://search.bilibili.com/all?keyword=a%20b&from_source=webtop_search", "搜索「a b」"},
        {"https://search.bilibili.com/all?vt=1&keyword=%E6%B8%AF%E5%8F%A3", "搜索「港口」"},
        {"https://search.bilibili.com:443/all?keyword=%20%20x%20", "搜索「x」"},
        {"https://search.bilibili.com/all?keyword=a%2Bb", "搜索「a+b」"},
        {"https://search.bilibili.com/all?keyword=a+b", std::nullopt},
        {"https://search.bilibili.com/all?keyword=a&keyword=b", std::nullopt},
        {"https://search.bilibili.com/all?q=a", std::nullopt},
        {"https://search.bilibili.com/all", std::nullopt},
        {"https://search.bilibili.com/all?keyword=%20", std::nullopt},
        {"https://search.bilibili.com/all?keyword", std::nullopt},
        {"https://search.bilibili.com/all?keyword=%E6%B8", std::nullopt},
        {"https://search.bilibili.com:8443/all?keyword=a", std::nullopt},
        {"http://search.bilibili.com/all?keyword=a", std::nullopt},
        {"https://search.bilibili.com/all/?keyword=a", std::nullopt},
        {"https://search.bilibili.com/video?keyword=a", std::nullopt},
        {"https://www.bilibili.com/all?keyword=a", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.url);
        const auto outcome = bilibiliSearchParseAt(row.url);
        if (!row.title) {
            EXPECT_EQ(outcome.outcomeCase(), ParseOutcome::Case::notHandled);
            continue;
        }
        ASSERT_EQ(outcome.outcomeCase(), ParseOutcome::Case::handled);
        const SemanticItem& item = outcome.items().front();
        EXPECT_EQ(item.title, row.title);
        EXPECT_EQ(item.body, row.title);
        EXPECT_EQ(item.metadata.at("site_name"), "哔哩哔哩");
        EXPECT_FALSE(item.metadata.contains("title_source"));
        const auto canonical = item.metadata.at("url");
        EXPECT_EQ(item.itemKey, "chrome:page:" + fingerprint({canonical}));
    }
}

TEST(BilibiliSearchParser, FallbackTitlesAndLongKeywords) {
    // A web area without a usable title would give the address as fallback title; the keyword wins.
    const auto plain = bilibiliSearchParseAt("https://search.bilibili.com/all?keyword=x", std::nullopt);
    ASSERT_EQ(plain.outcomeCase(), ParseOutcome::Case::handled);
    EXPECT_FALSE(plain.items().front().metadata.contains("title_source"));

    std::string encoded;
    for (int i = 0; i < 700; ++i) encoded += "%E6%B8%AF";  // 700 × "港", 2100 bytes
    const auto outcome = bilibiliSearchParseAt("https://search.bilibili.com/all?keyword=" + encoded);
    ASSERT_EQ(outcome.outcomeCase(), ParseOutcome::Case::handled);
    const SemanticItem& item = outcome.items().front();
    // "搜索「" takes 9 bytes, so 679 whole characters fit in 2048 bytes.
    std::string expected = "搜索「";
    for (int i = 0; i < 679; ++i) expected += "港";
    EXPECT_EQ(item.title, expected);
    EXPECT_EQ(item.body, expected);
}

TEST(BilibiliSearchParser, OtherBrowsersAreNotHandled) {
    const std::string url = "https://search.bilibili.com/all?keyword=a";
    const auto t = tree({N("AXWindow", {}, {N("AXWebArea", {.text = "a", .url = url})})});
    AppIdentity app = chromeApp(url);
    app.appID = "com.google.chrome";
    EXPECT_EQ(runParser(search, contextFor(std::move(app), t), t).outcomeCase(), ParseOutcome::Case::notHandled);
}

TEST(BilibiliSearchParser, RealisticResultsPage) {
    const CapturedWindow window = loadWindow("chrome-bilibili-search");
    const SemanticTree t = window.tree();
    const auto outcome = runParser(search, window.context(t), t);
    ASSERT_EQ(outcome.outcomeCase(), ParseOutcome::Case::handled);
    const SemanticItem& item = outcome.items().front();
    EXPECT_EQ(item.title, "搜索「港口 散步」");
    EXPECT_EQ(item.body, "搜索「港口 散步」");
    EXPECT_EQ(item.metadata.at("site_name"), "哔哩哔哩");
    EXPECT_EQ(item.sourceNodes.size(), 1u);
}
