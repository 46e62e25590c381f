#include "semantic/Parsers/Web/Zip0Parser.hpp"

#include <gtest/gtest.h>

#include "Platform/Foundation/Regex.hpp"
#include "semantic/Parsers/ParserKit.hpp"
#include "semantic/Parsers/Web/BrowserPage.hpp"
#include "semantic/Support/ParserText.hpp"

using namespace semantic;
using namespace semantic::testing;

namespace {

const Zip0Parser zip0;

ParseOutcome zip0ParseAt(const std::string& url, const SemanticTree& t, std::string appID = "com.google.Chrome") {
    AppIdentity app = chromeApp(url);
    app.appID = std::move(appID);
    return runParser(zip0, contextFor(std::move(app), t), t);
}

SemanticTree zip0PageTree(const std::string& url, std::optional<std::string> documentTitle) {
    return tree({N("AXWindow", {}, {N("AXWebArea", {.text = std::move(documentTitle), .url = url},
                                        {N("AXStaticText", {.text = "Episode list"})})})});
}

SemanticItem zip0ItemOf(const ParseOutcome& outcome) {
    EXPECT_EQ(outcome.outcomeCase(), ParseOutcome::Case::handled);
    if (outcome.outcomeCase() != ParseOutcome::Case::handled || outcome.items().size() != 1) return {};
    return outcome.items().front();
}

}  // namespace

TEST(Zip0Parser, Manifest) {
    const ParserManifest& m = zip0.manifest();
    EXPECT_EQ(m.id, "web.zip0.page");
    EXPECT_EQ(m.parserVersion, "3");
    EXPECT_EQ(m.scope, ParserScope::app);
    EXPECT_EQ(m.urlPatterns, std::vector<std::string>{"^https://zip0\\.com/watch(?:\\?|$)"});
    EXPECT_EQ(m.requiredAttributes,
              (std::vector<AccessibilityAttribute>{AccessibilityAttribute::title, AccessibilityAttribute::description,
                                                   AccessibilityAttribute::value, AccessibilityAttribute::children}));
    EXPECT_EQ(m.supportedKinds, std::vector<SemanticKind>{SemanticKind::page});
    EXPECT_EQ(m.priority, 110);
    const auto pattern = ::Platform::Regex::compile(m.urlPatterns.front());
    EXPECT_TRUE(pattern.isFound("https://zip0.com/watch?source=a"));
    EXPECT_FALSE(pattern.isFound("https://zip0.com/watch/"));
}

TEST(Zip0Parser, RefusedAddresses) {
    for (const std::string& url : std::vector<std::string>{
             "https://www.zip0.com/watch?source=a&id=1&episode=1",
             "http://zip0.com/watch?source=a&id=1&episode=1",
             "https://zip0.com:8443/watch?source=a&id=1&episode=1",
             "https://zip0.com/watch/?source=a&id=1&episode=1",
             "https://zip0.com/watch?id=1&episode=1",
             "https://zip0.com/watch?source=%20&id=1&episode=1",
             "https://zip0.com/watch?source=a&id=%31x&episode=1",
             "https://zip0.com/watch?source&id=1&episode=1",
             "https://zip0.com/watch?source=a&id=1a&episode=1",
             "https://zip0.com/watch?source=a&id=-1&episode=1",
             "https://zip0.com/watch?source=a&id=1&episode=0",
             "https://zip0.com/watch?source=a&id=1&episode=+2",
             "https://zip0.com/watch?source=a&id=1&episode=99999999999999999999",
             "https://zip0.com/watch?source=a&id=1&episode=1&episode=2",
             "https://zip0.com/watch?source=a&source=b&id=1&episode=1",
             "https://zip0.com/watch",
         }) {
        EXPECT_EQ(zip0ParseAt(url, zip0PageTree(url, "x")).outcomeCase(), ParseOutcome::Case::notHandled) << url;
    }
    const std::string url = "https://zip0.com/watch?source=a&id=1&episode=1";
    EXPECT_EQ(zip0ParseAt(url, zip0PageTree(url, "x"), "com.google.chrome").outcomeCase(), ParseOutcome::Case::notHandled);
    const auto twice = tree({N("AXWindow", {}, {N("AXWebArea", {.text = "a", .url = url}),
                                                N("AXWebArea", {.text = "b", .url = url})})});
    EXPECT_EQ(zip0ParseAt(url, twice).outcomeCase(), ParseOutcome::Case::notHandled);
}

TEST(Zip0Parser, QueryOrderDoesNotChangeTheKey) {
    const std::string canonical = "https://zip0.com/watch?source=s1&id=42&episode=3&t=90";
    for (const std::string& url : std::vector<std::string>{canonical, std::string("https://zip0.com/watch?t=90&episode=3&id=42&source=s1"),
                                  std::string("https://ZIP0.com:443/watch?id=42&t=90&source=s1&episode=3")}) {
        SCOPED_TRACE(url);
        const SemanticItem item = zip0ItemOf(zip0ParseAt(url, zip0PageTree(url, "x")));
        EXPECT_EQ(item.itemKey, "chrome:page:" + fingerprint({canonical}));
        EXPECT_EQ(item.metadata.at("url"), browserAddress(url)->string);
        EXPECT_EQ(item.metadata.at("site_name"), "ZIP0");
    }
    // Escaped values are read decoded but kept as written in the address.
    const std::string escaped = "https://zip0.com/watch?episode=%32&source=a%2Bb&id=%34";
    EXPECT_EQ(zip0ItemOf(zip0ParseAt(escaped, zip0PageTree(escaped, "Film 第 2 集在线播放｜ZIP0"))).itemKey,
              "chrome:page:" + fingerprint({"https://zip0.com/watch?source=a%2Bb&id=%34&episode=%32"}));
    // Another item after the three changes the key.
    const std::string other = "https://zip0.com/watch?source=s1&id=42&episode=3";
    EXPECT_NE(zip0ItemOf(zip0ParseAt(other, zip0PageTree(other, "x"))).itemKey, "chrome:page:" + fingerprint({canonical}));
}

TEST(Zip0Parser, Titles) {
    struct Case {
        std::string name;
        int episode;
        std::optional<std::string> documentTitle;
        std::optional<std::string> title;  // none: the default title
    };
    const std::vector<Case> cases{
        {"matching episode", 3, "Film 第 3 集在线播放｜ZIP0", "Film · 第3集"},
        {"leading zero", 3, "Film 第 03 集在线播放｜ZIP0", "Film · 第3集"},
        {"pattern not matched", 4, "Film 第 3 集在line播放｜ZIP0", std::nullopt},
        {"episode shown differs", 4, "Film 第 3 集在线播放｜ZIP0", std::nullopt},
        {"nothing before", 3, " 第 3 集在线播放｜ZIP0", std::nullopt},
        {"half-width bar", 3, "Film 第 3 集在线播放|ZIP0", std::nullopt},
        {"first episode", 1, "Film 在线播放｜ZIP0", "Film"},
        {"first-episode form on episode 2", 2, "Film 在线播放｜ZIP0", std::nullopt},
        {"no document title", 3, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string url = "https://zip0.com/watch?source=a&id=1&episode=" + std::to_string(c.episode);
        const SemanticItem item = zip0ItemOf(zip0ParseAt(url, zip0PageTree(url, c.documentTitle)));
        const std::string fallback = "看片 · 第" + std::to_string(c.episode) + "集";
        EXPECT_EQ(item.title, c.title.value_or(fallback));
        EXPECT_EQ(item.body, c.title);
        EXPECT_EQ(item.metadata.contains("title_source"), !c.title.has_value());
    }
    // Without a page node the default title stands.
    const std::string url = "https://zip0.com/watch?source=a&id=1&episode=5";
    const SemanticItem bare = zip0ItemOf(zip0ParseAt(url, tree({N("AXWindow", {}, {N("AXGroup")})})));
    EXPECT_EQ(bare.title, "看片 · 第5集");
    EXPECT_EQ(bare.metadata.at("title_source"), "fallback");
}

TEST(Zip0Parser, Activity) {
    const auto answer = [](std::optional<std::string> url, std::optional<std::string> browserURL,
                           std::string appID = "com.google.Chrome") {
        AppIdentity app = chromeApp(std::move(browserURL));
        app.appID = std::move(appID);
        return zip0.activity(activityFor(std::move(app), "w", std::move(url)));
    };
    const auto watching = ActivityPolicy(ActivityPolicy::Attribution::automatic(), "ZIP0", true);
    EXPECT_EQ(answer(std::nullopt, "https://zip0.com/watch?source=a&id=1&episode=1"), watching);
    EXPECT_EQ(answer(std::nullopt, "http://zip0.com:8080/watch"), watching);
    EXPECT_EQ(answer("https://zip0.com/watch?x", "https://zip0.com/"), watching);
    EXPECT_EQ(answer(std::nullopt, "https://zip0.com/"), std::nullopt);
    EXPECT_EQ(answer(std::nullopt, "https://www.zip0.com/watch"), std::nullopt);
    EXPECT_EQ(answer(std::nullopt, "https://zip0.com/watch", "com.google.chrome"), std::nullopt);
}

TEST(Zip0Parser, RealisticWatchWindow) {
    const CapturedWindow window = loadWindow("chrome-zip0-watch");
    const SemanticTree t = window.tree();
    const SemanticItem item = zip0ItemOf(runParser(zip0, window.context(t), t));
    EXPECT_EQ(item.title, "港湾往事 · 第3集");
    EXPECT_EQ(item.body, "港湾往事 · 第3集");
    EXPECT_EQ(item.itemKey, "chrome:page:" + fingerprint({"https://zip0.com/watch?source=hls2&id=10086&episode=3&t=120"}));
    EXPECT_EQ(item.metadata.at("url"), "https://zip0.com/watch?episode=3&id=10086&source=hls2&t=120");
    EXPECT_EQ(item.metadata.at("site_name"), "ZIP0");
}
