#include "semantic/Parsers/Web/Website.hpp"

#include <gtest/gtest.h>

#include "semantic/Parsers/ParserKit.hpp"
#include "semantic/Parsers/Web/BrowserPageSelection.hpp"
#include "semantic/Support/BuiltinPattern.hpp"

using namespace semantic;
using namespace semantic::testing;

TEST(Website, NameTableRowByRow) {
    struct Row {
        const char* address;
        std::optional<std::string> name;
    };
    const Row rows[] = {
        {"https://olevod.com/", "欧乐影院"},
        {"https://www.olevod.com/player/vod/1-1-1.html", "欧乐影院"},
        {"https://bilibili.com/", "哔哩哔哩"},
        {"https://www.bilibili.com/video/BV1xx411c7mD", "哔哩哔哩"},
        {"https://yfsp.tv/", "爱壹帆"},
        {"https://www.yfsp.tv/play/x", "爱壹帆"},
        {"https://zip0.com/", "ZIP0"},
        {"https://www.zip0.com/", std::nullopt},
        {"https://youtube.com/", "YouTube"},
        {"https://www.youtube.com/watch?v=x", "YouTube"},
        {"https://m.youtube.com/", "YouTube"},
        {"https://music.youtube.com/", std::nullopt},
        {"https://amazon.co.jp/", "Amazon"},
        {"https://www.amazon.co.jp/dp/B000000000", "Amazon"},
        {"https://www.amazon.com/", std::nullopt},
        {"https://developer.apple.com/documentation", "Apple Developer"},
        {"https://chatgpt.com/", "ChatGPT"},
        {"https://www.chatgpt.com/", "ChatGPT"},
        {"https://claude.ai/new", "Claude"},
        {"https://www.claude.ai/", "Claude"},
        {"https://google.com/", "Google"},
        {"https://www.google.com/search?q=x", "Google"},
        {"https://www.google.co.jp/", std::nullopt},
        {"https://mail.google.com/mail/u/0/", "Gmail"},
        {"https://accounts.google.com/", "Google Accounts"},
        {"https://x.com/home", "X"},
        {"https://www.x.com/", "X"},
        {"https://github.com/o/r", "GitHub"},
        {"https://www.github.com/", std::nullopt},
        {"https://openai.com/", "OpenAI"},
        {"https://www.openai.com/", "OpenAI"},
        {"https://help.openai.com/en/", "OpenAI Help"},
        {"https://yahoo.co.jp/", "Yahoo! JAPAN"},
        {"https://www.yahoo.co.jp/", "Yahoo! JAPAN"},
        // Canonical hosts: letter case and default port do not matter.
        {"HTTPS://WWW.BILIBILI.COM:443/", "哔哩哔哩"},
        {"https://space.bilibili.com/1", std::nullopt},
        {"https://example.com/", std::nullopt},
        {"ftp://github.com/", std::nullopt},
    };
    for (const Row& row : rows) EXPECT_EQ(Website::name(row.address), row.name) << row.address;
    EXPECT_EQ(Website::name(std::nullopt), std::nullopt);
}

TEST(Website, SourceFallsBackToTheHost) {
    EXPECT_EQ(Website::source("https://www.bilibili.com/"), "哔哩哔哩");
    EXPECT_EQ(Website::source("https://space.bilibili.com/1"), "space.bilibili.com");
    EXPECT_EQ(Website::source("https://WWW.Example.com/a"), "example.com");
    EXPECT_EQ(Website::source("https://www.github.com/"), "github.com");
    EXPECT_EQ(Website::source("https://docs.example.com/"), "docs.example.com");
    EXPECT_EQ(Website::source("chrome://settings/"), std::nullopt);
    EXPECT_EQ(Website::source("file:///tmp/a"), std::nullopt);
    EXPECT_EQ(Website::source(std::nullopt), std::nullopt);
}

TEST(Website, WindowSourceRecognisesBilibiliWindowTitles) {
    const char* const bilibili[] = {
        "【4K】港口散步_哔哩哔哩_bilibili - Google Chrome",
        "视频_哔哩哔哩_bilibili - Audio playing - Google Chrome",
        "视频_哔哩哔哩_bilibili - High memory usage - 1.2 GB - Google Chrome",
        "视频_哔哩哔哩_bilibili - Audio playing - High memory usage - 812 MB - Google Chrome",
        "视频_哔哩哔哩_bilibili - Google Chrome - Work",
        "视频_哔哩哔哩_bilibili - Audio playing - Google Chrome - Person 1",
    };
    for (const char* title : bilibili) EXPECT_EQ(Website::windowSource(title), "哔哩哔哩") << title;
    const char* const others[] = {
        "_哔哩哔哩_bilibili - Google Chrome",                      // no page title
        "视频_哔哩哔哩_bilibili",                                   // no browser suffix
        "视频_哔哩哔哩_bilibili - Chromium",                        // another browser
        "视频_哔哩哔哩_bilibili - High memory usage - 1 KB - Google Chrome",
        "视频 - YouTube - Google Chrome",
        "视频_哔哩哔哩_bilibili - Google Chrome - ",
        "",
    };
    for (const char* title : others) EXPECT_EQ(Website::windowSource(title), std::nullopt) << title;
}

TEST(Website, WindowSourceGivesUpOnPathologicalTitles) {
    // Many candidate endings and a title that cannot end the pattern: the search backtracks over
    // every pair of them, runs into its work limit and answers no match instead of throwing.
    std::string title;
    while (title.size() < 300000) title += "a_哔哩哔哩_bilibili - Google Chrome - ";
    title += "\n\n";
    const BuiltinPattern same(
        "^.+_哔哩哔哩_bilibili(?: - Audio playing)?(?: - High memory usage - [0-9.]+ [MG]B)? - Google Chrome"
        "(?: - .+)?$");
    EXPECT_THROW(same.regex().search(title), ::Platform::RegexError);
    EXPECT_EQ(Website::windowSource(title), std::nullopt);
}

namespace {

const std::string address = "https://site.example/page";

BrowserPageSelection select(const std::vector<N>& roots, std::string_view target = address) {
    return browserPageSelection(tree(roots), target);
}

}  // namespace

TEST(BrowserPageSelection, DecisionTable) {
    const BrowserPageSelection none{std::nullopt, false};
    const BrowserPageSelection ambiguous{std::nullopt, true};
    // Exactly one match (raw address forms match canonically); the other web areas do not count.
    EXPECT_EQ(select({N("AXWindow", {}, {N("AXWebArea", {.url = "https://other.example/"}),
                                          N("AXWebArea", {.url = "HTTPS://SITE.example:443/page"})})}),
              (BrowserPageSelection{NodeId(2), false}));
    EXPECT_EQ(select({N("AXWindow", {}, {N("AXWebArea", {.url = address})})}, "https://Site.Example/page"),
              (BrowserPageSelection{NodeId(1), false}));
    // Two matches.
    EXPECT_EQ(select({N("AXWindow", {}, {N("AXWebArea", {.url = address}), N("Document", {.url = address})})}),
              ambiguous);
    // No web area at all.
    EXPECT_EQ(select({N("AXWindow", {}, {N("AXGroup")})}), none);
    // One web area: taken without an address of its own, even when the target differs.
    EXPECT_EQ(select({N("AXWindow", {}, {N("AXWebArea")})}, "https://elsewhere.example/"),
              (BrowserPageSelection{NodeId(1), false}));
    EXPECT_EQ(select({N("AXWindow", {}, {N("AXWebArea")})}, "chrome://newtab/"), (BrowserPageSelection{NodeId(1), false}));
    EXPECT_EQ(select({N("AXWindow", {}, {N("AXWebArea", {.url = "https://other.example/"})})}), none);
    // Several web areas and no match: ambiguous when one of them has no address.
    EXPECT_EQ(select({N("AXWindow", {}, {N("AXWebArea"), N("AXWebArea")})}), ambiguous);
    EXPECT_EQ(select({N("AXWindow", {}, {N("AXWebArea", {.url = "https://a.example/"}), N("AXWebArea")})}), ambiguous);
    EXPECT_EQ(select({N("AXWindow", {}, {N("AXWebArea", {.url = "https://a.example/"}),
                                          N("AXWebArea", {.url = "https://b.example/"})})}),
              none);
    // A refused target matches nothing.
    EXPECT_EQ(select({N("AXWindow", {}, {N("AXWebArea", {.url = address}), N("AXWebArea", {.url = address})})},
                     "file:///x"),
              none);
}

TEST(BrowserPageSelection, NestedWebAreasAreNeverSelected) {
    // The nested frame shows the target address, yet only outermost web areas count.
    EXPECT_EQ(select({N("AXWindow", {}, {N("AXWebArea", {.url = "https://outer.example/"},
                                           {N("AXGroup", {}, {N("AXWebArea", {.url = address})})})})}),
              (BrowserPageSelection{std::nullopt, false}));
    EXPECT_EQ(select({N("AXWindow", {}, {N("AXWebArea", {}, {N("AXWebArea", {.url = "https://x.example/"})})})}),
              (BrowserPageSelection{NodeId(1), false}));
}

namespace {

std::optional<std::string> websiteBodyOf(const std::vector<N>& roots) {
    const auto t = tree(roots);
    return browserBody(t, nodeWith(t, "AXWebArea"));
}

N landmark(const char* className, std::vector<N> children) {
    return N("AXGroup", {.classes = {className}}, std::move(children));
}

}  // namespace

TEST(BrowserBody, LeavesOutLandmarksAndNestedWebAreas) {
    const auto body = websiteBodyOf({N(
        "AXWindow", {},
        {N("AXWebArea", {.text = "Page title"},
           {landmark("AXLandmarkBanner", {N("AXLink", {.text = "Banner link"})}),
            landmark("AXLandmarkNavigation", {N("AXGroup", {}, {N("AXStaticText", {.text = "Nav text"})})}),
            N("AXHeading", {.text = "Heading"}), N("AXStaticText", {.value = " Para one "}),
            N("AXButton", {.text = "Button text"}), N("AXLink", {.title = "A link"}),
            N("AXWebArea", {.text = "Frame"}, {N("AXStaticText", {.text = "Inside frame"})}),
            N("Hyperlink", {.description = "Windows link"}), N("Text", {.text = "Plain"}),
            N("AXImage", {.description = "Picture"}),
            landmark("AXLandmarkContentInfo", {N("AXStaticText", {.text = "Footer"})})})})});
    EXPECT_EQ(body, "Heading\nPara one\nA link\nWindows link\nPlain");
}

TEST(BrowserBody, OneMainLandmarkIsReadAlone) {
    const auto one = websiteBodyOf({N("AXWindow", {},
                               {N("AXWebArea", {},
                                  {N("AXStaticText", {.text = "Outside"}),
                                   N("AXGroup", {.subrole = "AXLandmarkMain", .classes = {"AXLandmarkMain"}},
                                     {N("AXStaticText", {.text = "Inside main"})})})})});
    EXPECT_EQ(one, "Inside main");
    const auto byRole = websiteBodyOf({N("AXWindow", {},
                                  {N("AXWebArea", {},
                                     {N("AXStaticText", {.text = "Outside"}),
                                      N("Main", {}, {N("AXStaticText", {.text = "Inside main"})})})})});
    EXPECT_EQ(byRole, "Inside main");
    // Two main landmarks: the whole web area is read.
    const auto two = websiteBodyOf({N("AXWindow", {},
                               {N("AXWebArea", {},
                                  {N("AXStaticText", {.text = "Outside"}),
                                   landmark("AXLandmarkMain", {N("AXStaticText", {.text = "First"})}),
                                   N("AXLandmarkMain", {}, {N("AXStaticText", {.text = "Second"})})})})});
    EXPECT_EQ(two, "Outside\nFirst\nSecond");
    // A main landmark inside a nested frame does not count.
    const auto nested = websiteBodyOf({N("AXWindow", {},
                                  {N("AXWebArea", {},
                                     {N("AXStaticText", {.text = "Outside"}),
                                      N("AXWebArea", {}, {landmark("AXLandmarkMain", {N("AXStaticText", {.text = "F"})})}),
                                      landmark("AXLandmarkMain", {N("AXStaticText", {.text = "Real main"})})})})});
    EXPECT_EQ(nested, "Real main");
}

TEST(BrowserBody, DropsOnlyConsecutiveRepeats) {
    const auto body = websiteBodyOf({N("AXWindow", {},
                                {N("AXWebArea", {},
                                   {N("AXStaticText", {.text = "Same"}), N("AXLink", {.text = "Same"}),
                                    N("AXStaticText", {.text = "Other"}), N("AXStaticText", {.text = "Same"}),
                                    N("AXStaticText", {.text = "   "})})})});
    EXPECT_EQ(body, "Same\nOther\nSame");
    EXPECT_EQ(websiteBodyOf({N("AXWindow", {}, {N("AXWebArea", {}, {N("AXImage")})})}), std::nullopt);
}

TEST(BrowserBody, CutsAt32768BytesBeforeTrimming) {
    // 32766 bytes of "a", a line feed, then a three-byte character: the cut falls inside it, so the
    // line feed is the last byte kept and trimming removes it.
    const auto body = websiteBodyOf({N("AXWindow", {},
                                {N("AXWebArea", {},
                                   {N("AXStaticText", {.text = std::string(32766, 'a')}),
                                    N("AXStaticText", {.text = "界" + std::string(100, 'b')})})})});
    ASSERT_TRUE(body.has_value());
    EXPECT_EQ(*body, std::string(32766, 'a'));
}
