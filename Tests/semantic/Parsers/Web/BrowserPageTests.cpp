#include "semantic/Parsers/Web/BrowserPage.hpp"

#include <gtest/gtest.h>

#include "semantic/Parsers/ParserKit.hpp"
#include "semantic/Support/ParserText.hpp"

using namespace semantic;
using namespace semantic::testing;

TEST(BrowserAddress, CanonicalForms) {
    struct Case {
        const char* address;
        const char* canonical;
        const char* host;
    };
    const Case cases[] = {
        {"HTTPS://WWW.Example.COM", "https://www.example.com/", "www.example.com"},
        {"https://example.com:443/a", "https://example.com/a", "example.com"},
        {"http://example.com:80/a", "http://example.com/a", "example.com"},
        {"https://example.com:80/a", "https://example.com:80/a", "example.com"},
        {"http://example.com:443/a", "http://example.com:443/a", "example.com"},
        {"https://example.com:8443", "https://example.com:8443/", "example.com"},
        // Query and fragment pass unchanged; the path keeps its case and escapes.
        {"https://Example.com/A%7e?Q=%2B+x&b#Frag", "https://example.com/A%7e?Q=%2B+x&b#Frag", "example.com"},
        {"https://例え.JP/パス", "https://例え.jp/パス", "例え.jp"},
        {"http://192.168.0.1", "http://192.168.0.1/", "192.168.0.1"},
    };
    for (const Case& c : cases) {
        const auto address = browserAddress(c.address);
        ASSERT_TRUE(address.has_value()) << c.address;
        EXPECT_EQ(address->string, c.canonical) << c.address;
        EXPECT_EQ(address->host, c.host) << c.address;
        EXPECT_EQ(address->components.string(), address->string);
    }
}

TEST(BrowserAddress, RefusedAddresses) {
    const char* const refused[] = {
        "https://user@example.com/",
        "https://user:pw@example.com/",
        "https://:pw@example.com/",
        "file:///tmp/a.html",
        "ftp://example.com/file",
        "chrome://settings/",
        "chrome://newtab/",
        "about:blank",
        "https://-.-/",
        "https:///path",
        "//example.com/",
        "example.com",
        "not a url",
        "",
    };
    for (const char* address : refused) EXPECT_EQ(browserAddress(address), std::nullopt) << address;
    EXPECT_EQ(browserAddress(std::nullopt), std::nullopt);
}

TEST(BrowserAddress, AcceptsUpTo8192Bytes) {
    const std::string prefix = "https://example.com/";
    const std::string exact = prefix + std::string(8192 - prefix.size(), 'a');
    ASSERT_EQ(exact.size(), 8192u);
    ASSERT_TRUE(browserAddress(exact).has_value());
    EXPECT_EQ(browserAddress(exact)->string, exact);
    EXPECT_EQ(browserAddress(exact + "a"), std::nullopt);
}

TEST(WebScheme, AddressesWithAWebSchemeInAnyLetterCase) {
    for (const char* address : {"https://claude.ai/", "HTTP://example.com", "hTtPs://a"})
        EXPECT_TRUE(isWebAddress(address)) << address;
    for (const char* address : {"https:claude.ai", "about:blank", "file:///tmp/x", "ftp://host", "//host/path", ""})
        EXPECT_FALSE(isWebAddress(address)) << address;
    // The canonical form lowers the scheme the same way.
    EXPECT_EQ(browserAddress("HTTPS://Example.com")->string, "https://example.com/");
}

TEST(GithubPageKey, IsTheSha256OfTheAddressBytes) {
    EXPECT_EQ(githubPageKey("https://github.com/o/r/pull/1"),
              "github:7d65c7e413201606c20c0f1710d6ca63d4f21e849ceea6f3514ccee3da670959");
}

namespace {

const std::string pageURL = "https://news.example/story?id=1";

ParseOutcome pageOf(const SemanticTree& tree, std::optional<std::string> browserURL, std::string_view address,
                    std::string_view keyNamespace = "chrome") {
    return browserPage(contextFor(chromeApp(std::move(browserURL)), tree), tree, address, keyNamespace);
}

}  // namespace

TEST(BrowserPage, PageItemFromTheSelectedWebArea) {
    const auto t = tree({N("AXWindow", {.text = "Story - Google Chrome"},
                           {N("AXWebArea", {.text = "  Story  ", .url = pageURL},
                              {N("AXHeading", {.text = "Story"}), N("AXStaticText", {.value = "Body text"})})})});
    const auto outcome = pageOf(t, pageURL, pageURL);
    ASSERT_EQ(outcome.outcomeCase(), ParseOutcome::Case::handled);
    ASSERT_EQ(outcome.items().size(), 1u);
    const SemanticItem& item = outcome.items().front();
    EXPECT_EQ(item.localID, "page");
    EXPECT_EQ(item.parentLocalID, std::nullopt);
    EXPECT_EQ(item.kind, SemanticKind::page);
    EXPECT_EQ(item.itemKey, "chrome:page:" + fingerprint({pageURL}));
    EXPECT_EQ(item.identityQuality, IdentityQuality::stable);
    EXPECT_EQ(item.title, "Story");
    EXPECT_EQ(item.body, "Story\nBody text");
    EXPECT_EQ(item.sourceNodes, std::vector<NodeId>{NodeId(1)});
    const std::map<std::string, std::string> metadata{
        {"app", "Google Chrome"}, {"surface", "browser_page"}, {"site_name", "news.example"}, {"url", pageURL}};
    EXPECT_EQ(item.metadata, metadata);
}

TEST(BrowserPage, PlaceholderTitlesFallBackToTheAddress) {
    for (const char* placeholder : {"HTML content", "Google Chrome", "   "}) {
        const auto t = tree({N("AXWindow", {}, {N("AXWebArea", {.text = placeholder, .url = pageURL},
                                                  {N("AXStaticText", {.text = "Words"})})})});
        const auto outcome = pageOf(t, pageURL, pageURL);
        ASSERT_EQ(outcome.outcomeCase(), ParseOutcome::Case::handled) << placeholder;
        const SemanticItem& item = outcome.items().front();
        EXPECT_EQ(item.title, pageURL) << placeholder;
        EXPECT_EQ(item.metadata.at("title_source"), "fallback");
        EXPECT_EQ(item.metadata.at("surface"), "browser_page");
        EXPECT_EQ(item.body, "Words");
    }
}

TEST(BrowserPage, WithoutAPageTheItemRestsOnTheAddressOfTheOneWindow) {
    const auto oneWindow = tree({N("AXWindow", {.text = "Something"}, {N("AXGroup")})});
    const auto outcome = pageOf(oneWindow, pageURL, pageURL, "site");
    ASSERT_EQ(outcome.outcomeCase(), ParseOutcome::Case::handled);
    const SemanticItem& item = outcome.items().front();
    EXPECT_EQ(item.title, pageURL);
    EXPECT_EQ(item.body, std::nullopt);
    EXPECT_EQ(item.sourceNodes, std::vector<NodeId>{NodeId(0)});
    EXPECT_EQ(item.metadata.at("surface"), "browser_address");
    EXPECT_EQ(item.metadata.at("title_source"), "fallback");
    EXPECT_EQ(item.itemKey, "site:page:" + fingerprint({pageURL}));

    const auto twoWindows = tree({N("AXWindow"), N("window")});
    EXPECT_EQ(pageOf(twoWindows, pageURL, pageURL).outcomeCase(), ParseOutcome::Case::notHandled);
    const auto noWindow = tree({N("AXGroup")});
    EXPECT_EQ(pageOf(noWindow, pageURL, pageURL).outcomeCase(), ParseOutcome::Case::notHandled);
}

TEST(BrowserPage, AmbiguousSelectionIsNotHandled) {
    const auto t = tree({N("AXWindow", {}, {N("AXWebArea", {.text = "A"}), N("AXWebArea", {.text = "B"})})});
    EXPECT_EQ(pageOf(t, pageURL, pageURL).outcomeCase(), ParseOutcome::Case::notHandled);
}

TEST(BrowserPage, KeyDependsOnNamespaceAndAddressOnly) {
    const auto a = tree({N("AXWindow", {}, {N("AXWebArea", {.text = "First title", .url = pageURL})})});
    const auto b = tree({N("AXWindow", {}, {N("AXWebArea", {.text = "Second title", .url = pageURL})})});
    EXPECT_EQ(pageOf(a, pageURL, pageURL).items().front().itemKey, pageOf(b, pageURL, pageURL).items().front().itemKey);
    EXPECT_NE(pageOf(a, pageURL, pageURL).items().front().itemKey,
              pageOf(a, pageURL, pageURL, "site").items().front().itemKey);
}

TEST(BrowserPage, LongAddressHasNoUrlAndACutTitle) {
    const std::string longURL = "https://example.com/" + std::string(3000 - 20, 'x');
    ASSERT_EQ(longURL.size(), 3000u);
    const auto t = tree({N("AXWindow", {}, {N("AXWebArea", {.text = "HTML content", .url = longURL})})});
    const auto outcome = pageOf(t, longURL, longURL);
    ASSERT_EQ(outcome.outcomeCase(), ParseOutcome::Case::handled);
    const SemanticItem& item = outcome.items().front();
    EXPECT_EQ(item.metadata.count("url"), 0u);
    EXPECT_EQ(item.title, longURL.substr(0, 2048));
    EXPECT_EQ(item.metadata.at("title_source"), "fallback");

    // 2048 bytes still carry the address.
    const std::string edge = "https://example.com/" + std::string(2048 - 20, 'y');
    const auto edgeTree = tree({N("AXWindow", {}, {N("AXWebArea", {.text = "T", .url = edge})})});
    EXPECT_EQ(pageOf(edgeTree, edge, edge).items().front().metadata.at("url"), edge);
}
