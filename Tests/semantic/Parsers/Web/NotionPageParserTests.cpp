#include "semantic/Parsers/Web/NotionPageParser.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "semantic/Parsers/ParserKit.hpp"
#include "semantic/Parsers/Web/ChromeParser.hpp"
#include "semantic/Support/ParserText.hpp"

using namespace semantic;
using namespace semantic::testing;

namespace {

const NotionPageParser notionPageNotion;
const std::string pageID = "0123456789abcdef0123456789ABCDEF";
const std::string shared = "https://app.notion.com/p/harbour/Roadmap-" + pageID;

AppIdentity macChrome(const std::string& url) { return chromeApp(url, semantic::Platform::macos); }

ParseOutcome notionPageParseAt(const SemanticTree& t, AppIdentity app) {
    return runParser(notionPageNotion, contextFor(std::move(app), t), t);
}

N notionPageArea(std::string_view role, std::string text) { return N(std::string(role), {.value = std::move(text)}); }
N textBlock(std::vector<N> children) { return N("AXGroup", {.classes = {"notion-text-block"}}, std::move(children)); }
N titleBlock(std::string title) {
    return N("AXGroup", {.classes = {"notion-page-block"}},
             {N("AXTextArea", {.value = std::move(title), .classes = {"content-editable-leaf-rtl"}})});
}
N frame(std::vector<N> children) {
    return N("AXGroup", {.domIdentifier = "main", .classes = {"notion-frame"}}, std::move(children));
}

SemanticTree notionTree(std::optional<std::string> areaTitle, std::vector<N> children,
                        std::optional<std::string> areaURL = shared) {
    return tree({N("AXWindow", {.title = "Roadmap - Google Chrome"},
                   {N("AXWebArea", {.text = std::move(areaTitle), .url = std::move(areaURL)}, std::move(children))})});
}

SemanticItem notionPageItemOf(const ParseOutcome& outcome) {
    EXPECT_EQ(outcome.outcomeCase(), ParseOutcome::Case::handled);
    if (outcome.outcomeCase() != ParseOutcome::Case::handled || outcome.items().size() != 1) return {};
    return outcome.items().front();
}

std::optional<std::string> notionPageMeta(const SemanticItem& item, const std::string& key) {
    const auto found = item.metadata.find(key);
    return found == item.metadata.end() ? std::nullopt : std::optional<std::string>(found->second);
}

}  // namespace

TEST(NotionPageParser, Manifest) {
    const ParserManifest& m = notionPageNotion.manifest();
    EXPECT_EQ(m.id, "web.notion.page");
    EXPECT_EQ(m.parserVersion, "1");
    EXPECT_EQ(m.platforms, (std::vector<semantic::Platform>{semantic::Platform::macos, semantic::Platform::linux}));
    EXPECT_EQ(m.urlPatterns, std::vector<std::string>{"^https://app\\.notion\\.com/p/"});
    EXPECT_EQ(m.priority, 110);
    EXPECT_EQ(m.requiredAttributes.size(), 8u);
    EXPECT_EQ(m.supportedKinds, std::vector<SemanticKind>{SemanticKind::page});
}

TEST(NotionPageParser, SharedPageAddresses) {
    const auto t = notionTree("Roadmap | Notion", {});
    struct Row {
        std::string url;
        bool handled;
    };
    const std::vector<Row> rows{
        {shared, true},
        {"https://app.notion.com/p/harbour/" + pageID, true},
        {"https://APP.notion.com:443/p/harbour/" + pageID + "?pvs=4#block", true},
        {shared + "/more", false},
        {"https://app.notion.com/q/harbour/" + pageID, false},
        {"https://app.notion.com/p/harbour/" + pageID.substr(1), false},
        {"https://app.notion.com/p/harbour/Roadmap-" + pageID + "0", false},
        {"https://app.notion.com:8443/p/harbour/" + pageID, false},
        {"http://app.notion.com/p/harbour/" + pageID, false},
        {"https://www.notion.so/p/harbour/" + pageID, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.url);
        EXPECT_EQ(notionPageParseAt(t, macChrome(row.url)).outcomeCase(),
                  row.handled ? ParseOutcome::Case::handled : ParseOutcome::Case::notHandled);
    }
    // Chrome on the Mac desktop only: macOS, or Linux capturing the same browser; never Windows.
    EXPECT_EQ(notionPageParseAt(t, chromeApp(shared)).outcomeCase(), ParseOutcome::Case::handled);
    EXPECT_EQ(notionPageParseAt(t, chromeApp(shared, semantic::Platform::windows)).outcomeCase(), ParseOutcome::Case::notHandled);
    AppIdentity other = macChrome(shared);
    other.appID = "com.apple.Safari";
    EXPECT_EQ(notionPageParseAt(t, other).outcomeCase(), ParseOutcome::Case::notHandled);
}

TEST(NotionPageParser, PageTitles) {
    struct Row {
        std::optional<std::string> title, name;
    };
    const std::vector<Row> rows{
        {"Roadmap | Notion", "Roadmap"},   {"(3) Roadmap | Notion", "Roadmap"}, {"(12+)  Roadmap | Notion", "Roadmap"},
        {"(3)Roadmap | Notion", "(3)Roadmap"}, {"Roadmap", std::nullopt},        {" | Notion", std::nullopt},
        {"(3) | Notion", "(3)"},           {std::nullopt, std::nullopt},
    };
    for (const Row& row : rows) EXPECT_EQ(NotionPageParser::pageTitle(row.title), row.name) << row.title.value_or("-");
}

TEST(NotionPageParser, TitleAndBody) {
    const std::vector<N> content{
        titleBlock("Roadmap 2027"),
        textBlock({notionPageArea("AXTextArea", "First paragraph")}),
        textBlock({notionPageArea("AXTextArea", "First paragraph")}),
        N("AXGroup", {.classes = {"notion-bulleted_list-block"}}, {notionPageArea("AXTextArea", "A point")}),
        N("AXGroup", {.classes = {"notion-sub_sub_header-block"}}, {notionPageArea("AXTextArea", "Heading")}),
        // Never page text: tables, cells, buttons, menus, collections and the discussion.
        N("AXTable", {}, {textBlock({notionPageArea("AXTextArea", "In a table")})}),
        textBlock({N("AXCell", {}, {notionPageArea("AXTextArea", "In a cell")})}),
        textBlock({N("AXButton", {}, {notionPageArea("AXTextArea", "In a button")})}),
        textBlock({N("AXMenuItem", {}, {notionPageArea("AXTextArea", "In a menu")})}),
        N("AXGroup", {.classes = {"notion-collection-item"}}, {textBlock({notionPageArea("AXTextArea", "In a collection")})}),
        N("AXGroup", {.classes = {"notion-page-view-discussion"}},
          {textBlock({notionPageArea("AXTextArea", "In the discussion")}), titleBlock("Discussion title")}),
        textBlock({notionPageArea("AXStaticText", "Not a text area"), notionPageArea("AXTextArea", "Last")}),
    };
    const auto t = notionTree("(3) Roadmap | Notion",
                              {N("AXGroup", {.classes = {"notion-sidebar"}}, {notionPageArea("AXTextArea", "Sidebar")}),
                               frame(content)});
    const SemanticItem item = notionPageItemOf(notionPageParseAt(t, macChrome(shared)));
    EXPECT_EQ(item.title, "Roadmap 2027");
    EXPECT_EQ(item.body, "First paragraph\nA point\nHeading\nLast");
    EXPECT_EQ(notionPageMeta(item, "body_status"), "partial");
    EXPECT_EQ(notionPageMeta(item, "title_source"), std::nullopt);
    EXPECT_EQ(notionPageMeta(item, "site_name"), "Notion");
    // Chrome's key for the address.
    EXPECT_EQ(item.itemKey, "chrome:page:" + fingerprint({shared}));
    ASSERT_EQ(item.sourceNodes.size(), 1u);
    EXPECT_EQ(t.value(item.sourceNodes.front()), "Roadmap 2027");

    const ChromeParser chrome;
    const auto fromChrome = runParser(chrome, contextFor(macChrome(shared), t), t);
    EXPECT_EQ(fromChrome.items().front().itemKey, item.itemKey);
}

TEST(NotionPageParser, FallbacksAndUnreadablePages) {
    // Two title blocks: the web area's title decides.
    {
        const auto t = notionTree("(3) Roadmap | Notion", {frame({titleBlock("A"), titleBlock("B")})});
        const SemanticItem item = notionPageItemOf(notionPageParseAt(t, macChrome(shared)));
        EXPECT_EQ(item.title, "Roadmap");
        EXPECT_EQ(item.sourceNodes, std::vector<NodeId>{NodeId(1)});
        EXPECT_EQ(item.body, std::nullopt);
        EXPECT_EQ(notionPageMeta(item, "body_status"), "unavailable");
    }
    // No usable title anywhere: the placeholder title; two frames: no body.
    {
        const auto t = notionTree("Roadmap", {frame({textBlock({notionPageArea("AXTextArea", "a")})}),
                                              frame({textBlock({notionPageArea("AXTextArea", "b")})})});
        const SemanticItem item = notionPageItemOf(notionPageParseAt(t, macChrome(shared)));
        EXPECT_EQ(item.title, "Notion 页面");
        EXPECT_EQ(notionPageMeta(item, "title_source"), "fallback");
        EXPECT_EQ(item.body, std::nullopt);
        EXPECT_EQ(notionPageMeta(item, "body_status"), "unavailable");
    }
    // A web area that shows another address keeps the placeholder, even with a title block.
    {
        const auto t = notionTree("Roadmap | Notion", {frame({titleBlock("A")})},
                                  "https://app.notion.com/p/harbour/" + std::string(32, 'f'));
        const SemanticItem item = notionPageItemOf(notionPageParseAt(t, macChrome(shared)));
        EXPECT_EQ(item.title, "Notion 页面");
        EXPECT_EQ(notionPageMeta(item, "title_source"), "fallback");
    }
    // Two web areas that cannot be told apart end the chain with nothing to record.
    {
        const auto t = tree({N("AXWindow", {}, {N("AXWebArea", {.text = "a"}), N("AXWebArea", {.text = "b"})})});
        EXPECT_EQ(notionPageParseAt(t, macChrome(shared)).outcomeCase(), ParseOutcome::Case::empty);
    }
    // No page and two windows: no page item, still nothing for the next parser.
    {
        const auto t = tree({N("AXWindow"), N("AXWindow")});
        EXPECT_EQ(notionPageParseAt(t, macChrome(shared)).outcomeCase(), ParseOutcome::Case::empty);
    }
}

TEST(NotionPageParser, Activity) {
    const auto ask = [](AppIdentity app, std::optional<SemanticItem> selected) {
        ActivityInput input = activityFor(std::move(app), "Roadmap - Google Chrome");
        input.selected = std::move(selected);
        return notionPageNotion.activity(input);
    };
    const auto omitted = ask(macChrome(shared), std::nullopt);
    ASSERT_TRUE(omitted);
    EXPECT_EQ(*omitted, ActivityPolicy(ActivityPolicy::Attribution::omit(), "Notion", false));
    const auto automatic = ask(macChrome(shared), SemanticItem{});
    ASSERT_TRUE(automatic);
    EXPECT_EQ(*automatic, ActivityPolicy(ActivityPolicy::Attribution::automatic(), "Notion", false));
    EXPECT_EQ(ask(chromeApp(shared, semantic::Platform::windows), std::nullopt), std::nullopt);
    EXPECT_EQ(ask(chromeApp(shared), std::nullopt), ask(macChrome(shared), std::nullopt));
    EXPECT_EQ(ask(macChrome("https://app.notion.com/"), std::nullopt), std::nullopt);
}

TEST(NotionPageParser, RealisticSharedPage) {
    const CapturedWindow window = loadWindow("chrome-notion-page");
    const SemanticTree t = window.tree();
    const SemanticItem item = notionPageItemOf(runParser(notionPageNotion, window.context(t), t));
    EXPECT_EQ(item.title, "Promenade Roadmap");
    EXPECT_EQ(notionPageMeta(item, "body_status"), "partial");
    ASSERT_TRUE(item.body);
    EXPECT_EQ(std::count(item.body->begin(), item.body->end(), '\n'), 29);
    for (const char* left : {"Cell", "Collection card", "Discussion", "Workspace page", "Share"}) {
        EXPECT_EQ(item.body->find(left), std::string::npos) << left;
    }
}
