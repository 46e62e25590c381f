#include "ruvuzavoreduvoz/Walk/ChromeMetadata.hpp"

#include "ruvuzavoreduvoz/Walk/ChromeAddresses.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ruvuzavoreduvoz {
namespace {

AccessibilityTreeNode chromeMetadataNode(std::string role, std::uint8_t depth,
                           const std::function<void(AccessibilityTreeNode&)>& fill = {}) {
    AccessibilityTreeNode result;
    result.role = std::move(role);
    result.depth = depth;
    if (fill) fill(result);
    return result;
}

AccessibilityTreeNode window() { return chromeMetadataNode("AXWindow", 0); }

AccessibilityTreeNode root(std::optional<std::string> url) {
    return chromeMetadataNode("AXGroup", 1, [&](AccessibilityTreeNode& n) {
        n.domClasses = {"BrowserRootView"};
        n.url = url;
    });
}

AccessibilityTreeNode webArea(std::uint8_t depth, std::optional<std::string> url) {
    return chromeMetadataNode("AXWebArea", depth, [&](AccessibilityTreeNode& n) { n.url = url; });
}

// An unfocused address field (the omnibox) labelled "Address and search bar".
AccessibilityTreeNode field(std::uint8_t depth, std::string value, bool omnibox = true,
                            std::optional<bool> focused = false, std::string label = "Address and search bar") {
    return chromeMetadataNode("AXTextField", depth, [&](AccessibilityTreeNode& n) {
        n.description = label;
        n.value = value;
        n.isFocused = focused;
        if (omnibox) n.domClasses = {"OmniboxViewViews"};
    });
}

struct ChromeMetadataCase {
    const char* name;
    std::optional<std::string> document;
    std::vector<AccessibilityTreeNode> nodes;
    std::optional<std::string> expected;
};

std::vector<ChromeMetadataCase> currentUrlCases() {
    const std::string page = "https://example.com/inbox";
    return {
        {"the document wins over the page", "https://docs.example.org/a", {window(), webArea(2, page)},
         "https://docs.example.org/a"},
        {"a file document is ignored", "file:///Users/me/a.pdf", {window(), webArea(2, page)}, page},
        {"a hostless document is ignored", "https:///only/path", {window(), webArea(2, page)}, page},
        {"a host without letters or digits is ignored", "https://-.-/", {window(), webArea(2, page)}, page},
        {"a capital scheme is accepted as written", "HTTPS://Example.com/A", {}, "HTTPS://Example.com/A"},
        {"the new-tab page gives the new-tab address with its slash", std::nullopt,
         {window(), root("chrome://newtab/"), webArea(2, "chrome://new-tab-page/")}, "chrome://newtab/"},
        {"the bare new-tab root and bare new-tab page", std::nullopt,
         {window(), root("chrome://newtab"), webArea(2, "chrome://new-tab-page"),
          webArea(2, "chrome://omnibox-popup.top-chrome/")},
         "chrome://newtab/"},
        {"a new tab showing an ordinary page gives the page", std::nullopt,
         {window(), root("chrome://newtab/"), webArea(2, page)}, page},
        {"a root view off screen is no root", std::nullopt,
         {window(), chromeMetadataNode("AXGroup", 1,
                         [](AccessibilityTreeNode& n) {
                             n.domClasses = {"BrowserRootView"};
                             n.url = "chrome://newtab/";
                             n.onScreen = false;
                         }),
          webArea(2, "chrome://new-tab-page/")},
         std::nullopt},
        {"the omnibox pop-up beside a page counts as a second web area", std::nullopt,
         {window(), root("chrome://newtab/"), webArea(2, page), webArea(2, "chrome://omnibox-popup.top-chrome/")},
         std::nullopt},
        {"two web areas side by side give nothing", std::nullopt,
         {window(), webArea(1, page), webArea(1, "https://other.example/")}, std::nullopt},
        {"a nested web area is not counted", std::nullopt,
         {window(), webArea(1, page), chromeMetadataNode("AXGroup", 2), webArea(3, "https://frame.example/"),
          chromeMetadataNode("AXGroup", 2)},
         page},
        {"a web area without a web address falls to the field", std::nullopt,
         {window(), field(1, "https://typed.example/"), webArea(1, "about:blank")}, "https://typed.example/"},
        {"a focused field is never read", std::nullopt, {window(), field(1, "https://typed.example/", true, true)},
         std::nullopt},
        {"a field of unknown focus is never read", std::nullopt,
         {window(), field(1, "https://typed.example/", true, std::nullopt)}, std::nullopt},
        {"a field inside page content is never read", std::nullopt,
         {window(), webArea(1, std::nullopt), field(2, "https://typed.example/")}, std::nullopt},
        {"a bare host with a path completes to https", std::nullopt, {window(), field(1, "example.com/path?q=1")},
         "https://example.com/path?q=1"},
        {"a bare host with a port", std::nullopt, {window(), field(1, "example.com:8080/x")},
         "https://example.com:8080/x"},
        {"a bare host needs the address field's class", std::nullopt, {window(), field(1, "example.com/path", false)},
         std::nullopt},
        {"a bare host is not completed beside a web area", std::nullopt,
         {window(), field(1, "example.com/path"), webArea(1, std::nullopt)}, std::nullopt},
        {"two labelled candidates give nothing", std::nullopt,
         {window(), field(1, "https://a.example/"), field(1, "https://b.example/")}, std::nullopt},
        {"an unlabelled second field is no candidate", std::nullopt,
         {window(), field(1, "https://a.example/"), field(1, "https://b.example/", true, false, "Search")},
         "https://a.example/"},
        {"a label in another script", std::nullopt, {window(), field(1, "https://a.example/", true, false, "網址列")},
         "https://a.example/"},
        {"port 0 gives nothing", std::nullopt, {window(), field(1, "example.com:0/x")}, std::nullopt},
        {"port 70000 gives nothing", std::nullopt, {window(), field(1, "example.com:70000/x")}, std::nullopt},
        {"a user part gives nothing", std::nullopt, {window(), field(1, "user@example.com/x")}, std::nullopt},
        {"a password is left out of the document", "https://me:secret@example.com/x", {}, "https://me@example.com/x"},
        {"a password is left out of a page address", std::nullopt,
         {window(), webArea(1, "https://me:secret@example.com/x")}, "https://me@example.com/x"},
        {"no nodes and no document", std::nullopt, {}, std::nullopt},
    };
}

TEST(ChromeMetadataTests, CurrentUrlFollowsTheDocumentThePagesAndTheAddressField) {
    for (const ChromeMetadataCase& c : currentUrlCases()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ChromeMetadata::currentURL(c.document, c.nodes), c.expected);
    }
}

// The nodes of a walk that read every web area and nothing below one.
std::vector<AccessibilityTreeNode> outlineOf(const std::vector<AccessibilityTreeNode>& nodes) {
    std::vector<AccessibilityTreeNode> outline;
    std::optional<std::uint8_t> page;  // the depth of the web area whose content is being left out
    for (const AccessibilityTreeNode& node : nodes) {
        if (page && node.depth > *page) continue;
        page.reset();
        if (node.role == "AXWebArea") page = node.depth;
        outline.push_back(node);
    }
    return outline;
}

bool isHttp(const std::optional<std::string>& address) {
    return address && (address->rfind("https://", 0) == 0 || address->rfind("http://", 0) == 0 ||
                       address->rfind("HTTPS://", 0) == 0);
}

// What the outline of a window tells: whether a walk of the whole window may give a web address.
// Whenever a walk gives one, its outline says it may.
TEST(ChromeMetadataTests, AnOutlineTellsWhetherTheWalkMayGiveAWebAddress) {
    for (const ChromeMetadataCase& c : currentUrlCases()) {
        SCOPED_TRACE(c.name);
        if (isHttp(c.expected)) {
            EXPECT_TRUE(ChromeMetadata::mayTellWebAddress(c.document, outlineOf(c.nodes)));
        }
    }

    const std::string file = "file:///tmp/harbour/page.html";
    struct OutlineCase {
        const char* name;
        std::optional<std::string> document;
        std::vector<AccessibilityTreeNode> outline;
        bool may;
    };
    const std::vector<OutlineCase> cases{
        {"a local page with its address in the field", std::nullopt, {window(), webArea(1, file), field(1, file)},
         false},
        {"the scheme in capitals", std::nullopt, {window(), webArea(1, "FILE:///tmp/a.html"), field(1, "FILE:///tmp/a")},
         false},
        {"a path in the field", std::nullopt, {window(), webArea(1, file), field(1, "/tmp/harbour/page.html")}, false},
        {"an empty field", std::nullopt, {window(), webArea(1, file), field(1, "")}, false},
        {"a field without a value", std::nullopt,
         {window(), webArea(1, file), chromeMetadataNode("AXTextField", 1)}, false},
        {"the new-tab page", std::nullopt, {window(), root("chrome://newtab/"), webArea(2, "chrome://new-tab-page/")},
         false},
        {"a local document", file, {window(), webArea(1, file)}, false},
        {"a web document", "https://example.com/", {window(), webArea(1, file)}, true},
        {"a web page", std::nullopt, {window(), webArea(1, "http://example.com/a")}, true},
        {"a web page beside a local one", std::nullopt, {window(), webArea(1, file), webArea(1, "https://a.example/")},
         true},
        {"a typed web address", std::nullopt, {window(), webArea(1, file), field(1, "https://typed.example/")}, true},
        {"a typed bare host", std::nullopt, {window(), webArea(1, file), field(1, "example.com/path")}, true},
        {"any other text in a field", std::nullopt, {window(), webArea(1, file), field(1, "harbour notes")}, true},
        {"a combo box's text", std::nullopt,
         {window(), chromeMetadataNode("AXComboBox", 1, [](AccessibilityTreeNode& n) { n.value = "example.com"; })},
         true},
        {"a static text is no field", std::nullopt,
         {window(), webArea(1, file),
          chromeMetadataNode("AXStaticText", 1, [](AccessibilityTreeNode& n) { n.value = "https://a.example/"; })},
         false},
        {"nothing at all", std::nullopt, {}, false},
    };
    for (const OutlineCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ChromeMetadata::mayTellWebAddress(c.document, c.outline), c.may);
    }
}

// The browser's own addresses of its internal pages; what stored addresses were compared with.
TEST(ChromeMetadataTests, InternalAddressesArePinned) {
    EXPECT_EQ(ChromeAddresses::newTab, "chrome://newtab/");
    EXPECT_EQ(ChromeAddresses::newTabBare, "chrome://newtab");
    EXPECT_EQ(ChromeAddresses::newTabPage, "chrome://new-tab-page/");
    EXPECT_EQ(ChromeAddresses::newTabPageBare, "chrome://new-tab-page");
    EXPECT_EQ(ChromeAddresses::omniboxPopup, "chrome://omnibox-popup.top-chrome/");
}

}  // namespace
}  // namespace ruvuzavoreduvoz
