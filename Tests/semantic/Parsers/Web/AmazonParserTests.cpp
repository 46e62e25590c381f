#include "semantic/Parsers/Web/AmazonParser.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Foundation/Regex.hpp"
#include "semantic/Parsers/ParserKit.hpp"
#include "semantic/Support/ParserText.hpp"

using namespace semantic;
using namespace semantic::testing;

namespace {

const AmazonParser amazon;

SemanticTree storeTree(const std::string& url, std::vector<N> children = {}) {
    return tree({N("AXWindow", {.title = "Amazon - Google Chrome"},
                   {N("AXWebArea", {.text = "Amazon.co.jp: Harbour lantern", .url = url}, std::move(children))})});
}

ParseOutcome amazonParseAt(const std::string& url, std::vector<N> children = {}, std::string appID = "com.google.Chrome") {
    const auto t = storeTree(url, std::move(children));
    AppIdentity app = chromeApp(url);
    app.appID = std::move(appID);
    return runParser(amazon, contextFor(std::move(app), t), t);
}

}  // namespace

TEST(AmazonParser, Manifest) {
    const ParserManifest& m = amazon.manifest();
    EXPECT_EQ(m.id, "app.amazon.page");
    EXPECT_EQ(m.parserVersion, "2");
    EXPECT_EQ(m.scope, ParserScope::app);
    EXPECT_EQ(m.priority, 130);
    EXPECT_EQ(m.urlPatterns, std::vector<std::string>{"^https://(?:www\\.)?amazon\\.co\\.jp(?:/|$)"});
    EXPECT_EQ(m.supportedKinds, std::vector<SemanticKind>{SemanticKind::page});
    EXPECT_EQ(m.requiredAttributes,
              (std::vector<AccessibilityAttribute>{AccessibilityAttribute::title, AccessibilityAttribute::description,
                                                   AccessibilityAttribute::value, AccessibilityAttribute::children,
                                                   AccessibilityAttribute::domIdentifier,
                                                   AccessibilityAttribute::domClasses}));
    const auto pattern = ::Platform::Regex::compile(m.urlPatterns.front());
    EXPECT_TRUE(pattern.isFound("https://amazon.co.jp"));
    EXPECT_FALSE(pattern.isFound("https://amazon.co.jp.example/"));
}

TEST(AmazonParser, CanonicalAddresses) {
    const std::string product = "https://www.amazon.co.jp/dp/B0ABCDEFGH";
    struct Row {
        std::string url, canonical;
    };
    const std::vector<Row> rows{
        {"https://www.amazon.co.jp/Harbour-Lantern/dp/b0abcdefgh?ref=x&th=1#reviews", product},
        {"https://amazon.co.jp/gp/product/B0ABCDEFGH/ref=ppx", product},
        {"https://AMAZON.co.jp:443/dp/B0ABCDEFGH", product},
        // Not product codes: the search goes on to a later place.
        {"https://www.amazon.co.jp/dp/B0ABCDEFG/dp/B0ABCDEFGH", product},
        {"https://www.amazon.co.jp/dp/B0ABCDEFGHI/gp/product/b0abcdefgh", product},
        {"https://www.amazon.co.jp/dp/B0ABC-EFGH?x=1", "https://www.amazon.co.jp/dp/B0ABC-EFGH?x=1"},
        {"https://www.amazon.co.jp/dp/B0ABCDEFGé", "https://www.amazon.co.jp/dp/B0ABCDEFGé"},
        {"https://www.amazon.co.jp/product/B0ABCDEFGH", "https://www.amazon.co.jp/product/B0ABCDEFGH"},
        // The front page, the cart and other pages.
        {"https://amazon.co.jp/ref=nav_logo?x=1#top", "https://www.amazon.co.jp/"},
        {"https://www.amazon.co.jp/?tag=abc", "https://www.amazon.co.jp/"},
        {"https://amazon.co.jp", "https://www.amazon.co.jp/"},
        {"https://www.amazon.co.jp/gp/cart/view.html?ref_=nav_cart#x", "https://www.amazon.co.jp/gp/cart/view.html"},
        {"https://www.amazon.co.jp/s?k=lantern&ref=nb#r", "https://www.amazon.co.jp/s?k=lantern&ref=nb#r"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.url);
        const auto outcome = amazonParseAt(row.url);
        ASSERT_EQ(outcome.outcomeCase(), ParseOutcome::Case::handled);
        const SemanticItem& item = outcome.items().front();
        EXPECT_EQ(item.itemKey, "amazon:page:" + fingerprint({row.canonical}));
        EXPECT_EQ(item.metadata.at("url"), row.canonical);
        EXPECT_EQ(item.metadata.at("site_name"), "Amazon");
    }
}

TEST(AmazonParser, ProductTitle) {
    const std::string url = "https://www.amazon.co.jp/Harbour-Lantern/dp/B0ABCDEFGH?ref=x";
    const auto titled = amazonParseAt(url, {N("AXGroup", {.domIdentifier = "centerCol"},
                                        {N("AXHeading", {.domIdentifier = "productTitle"},
                                           {N("AXStaticText", {.text = "  Harbour lantern, brass  "})})}),
                                      N("AXStaticText", {.text = "¥4,980"})});
    ASSERT_EQ(titled.outcomeCase(), ParseOutcome::Case::handled);
    const SemanticItem& item = titled.items().front();
    EXPECT_EQ(item.title, "Harbour lantern, brass");
    EXPECT_EQ(item.body, "Harbour lantern, brass");
    EXPECT_EQ(item.sourceNodes, std::vector<NodeId>{NodeId(3)});
    EXPECT_EQ(item.itemKey, "amazon:page:" + fingerprint({"https://www.amazon.co.jp/dp/B0ABCDEFGH"}));

    // Without the title node (or without text in it) the generic page item stays.
    for (const std::vector<N>& children :
         {std::vector<N>{N("AXStaticText", {.text = "¥4,980"})},
          std::vector<N>{N("AXHeading", {.domIdentifier = "productTitle"}), N("AXStaticText", {.text = "¥4,980"})}}) {
        const auto plain = amazonParseAt(url, children);
        ASSERT_EQ(plain.outcomeCase(), ParseOutcome::Case::handled);
        EXPECT_EQ(plain.items().front().title, "Amazon.co.jp: Harbour lantern");
        EXPECT_EQ(plain.items().front().body, "¥4,980");
    }
    // A title node on a page that is not a product page changes nothing.
    const auto search = amazonParseAt("https://www.amazon.co.jp/s?k=lantern",
                                {N("AXHeading", {.text = "Lantern", .domIdentifier = "productTitle"})});
    EXPECT_EQ(search.items().front().title, "Amazon.co.jp: Harbour lantern");
}

TEST(AmazonParser, OtherPagesAndBrowsersAreNotHandled) {
    for (const std::string url : {"https://www.amazon.com/dp/B0ABCDEFGH", "https://smile.amazon.co.jp/dp/B0ABCDEFGH",
                                  "ftp://www.amazon.co.jp/dp/B0ABCDEFGH"}) {
        EXPECT_EQ(amazonParseAt(url).outcomeCase(), ParseOutcome::Case::notHandled) << url;
    }
    EXPECT_EQ(amazonParseAt("https://www.amazon.co.jp/dp/B0ABCDEFGH", {}, "org.mozilla.firefox").outcomeCase(),
              ParseOutcome::Case::notHandled);
}

TEST(AmazonParser, RealisticProductPage) {
    const CapturedWindow window = loadWindow("chrome-amazon-product");
    const SemanticTree t = window.tree();
    const auto outcome = runParser(amazon, window.context(t), t);
    ASSERT_EQ(outcome.outcomeCase(), ParseOutcome::Case::handled);
    const SemanticItem& item = outcome.items().front();
    EXPECT_EQ(item.title, "Harbour Lantern, brass, 30 cm");
    EXPECT_EQ(item.body, "Harbour Lantern, brass, 30 cm");
    EXPECT_EQ(item.itemKey, "amazon:page:" + fingerprint({"https://www.amazon.co.jp/dp/B0C7LANTRN"}));
    ASSERT_EQ(item.sourceNodes.size(), 1u);
    EXPECT_EQ(t.domIdentifier(item.sourceNodes.front()), "productTitle");
}
