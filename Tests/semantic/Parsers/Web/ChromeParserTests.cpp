#include "semantic/Parsers/Web/ChromeParser.hpp"

#include <gtest/gtest.h>

#include "semantic/Parsers/ParserKit.hpp"
#include "semantic/Registry/ParserRegistry.hpp"
#include "semantic/Support/ParserText.hpp"

using namespace semantic;
using namespace semantic::testing;

namespace {

const ChromeParser chrome;

ParseOutcome chromeParseWith(const SemanticTree& tree, std::optional<std::string> url, semantic::Platform platform = semantic::Platform::linux) {
    return runParser(chrome, contextFor(chromeApp(std::move(url), platform), tree), tree);
}

// Chrome's notification permission bubble, with the texts and buttons a case changes.
struct Prompt {
    std::string window = "news.example wants to: Show notifications";
    std::string heading = "news.example wants to";
    std::string text = "Show notifications";
    std::vector<std::string> buttons{"Block", "Allow"};
    std::string dialogSubrole = "AXApplicationAlertDialog";
    bool webArea = false;
};

SemanticTree promptTree(const Prompt& p) {
    std::vector<N> buttons;
    for (const auto& label : p.buttons) buttons.push_back(N("AXButton", {.title = label}));
    std::vector<N> windowChildren{
        N("AXGroup", {.subrole = p.dialogSubrole, .title = p.window, .classes = {"RootView"}},
          {N("AXGroup", {.classes = {"BubbleFrameView"}},
             {N("AXHeading", {.value = p.heading}),
              N("AXGroup", {.classes = {"DialogClientView"}},
                {N("AXGroup", {.classes = {"PermissionPromptBubbleBaseView"}},
                   {N("AXImage"), N("AXStaticText", {.value = p.text})}),
                 N("AXGroup", {}, std::move(buttons))})})})};
    if (p.webArea) windowChildren.push_back(N("AXWebArea"));
    return tree({N("AXWindow", {.title = p.window}, std::move(windowChildren))});
}

}  // namespace

TEST(ChromeParser, Manifest) {
    const ParserManifest& m = chrome.manifest();
    EXPECT_EQ(m.id, "app.chrome.page");
    EXPECT_EQ(m.parserVersion, "6");
    EXPECT_EQ(m.schemaVersion, 1);
    EXPECT_EQ(m.scope, ParserScope::family);
    EXPECT_EQ(m.platforms, (std::vector<semantic::Platform>{semantic::Platform::macos, semantic::Platform::windows, semantic::Platform::linux}));
    EXPECT_EQ(m.appIDs, (std::vector<std::string>{"com.google.Chrome", "org.mozilla.firefox"}));
    EXPECT_EQ(m.executables, (std::vector<std::string>{"Google Chrome", "chrome", "chrome.exe"}));
    EXPECT_TRUE(m.urlPatterns.empty());
    EXPECT_EQ(m.requiredAttributes,
              (std::vector<AccessibilityAttribute>{AccessibilityAttribute::title, AccessibilityAttribute::description,
                                                   AccessibilityAttribute::value, AccessibilityAttribute::children,
                                                   AccessibilityAttribute::subrole, AccessibilityAttribute::domClasses}));
    EXPECT_EQ(m.appVersion, AppVersionRequirement::any());
    EXPECT_EQ(m.supportedKinds, std::vector<SemanticKind>{SemanticKind::page});
    EXPECT_EQ(m.priority, 0);
}

TEST(ChromeParser, RanksAfterAnAppParserOfTheSameWindow) {
    ParserRegistry registry;
    registry.registerParser(std::make_shared<ChromeParser>());
    ParserManifest site;
    site.id = "app.site.page";
    site.parserVersion = "1";
    site.scope = ParserScope::app;
    site.appIDs = {"com.google.Chrome"};
    site.supportedKinds = {SemanticKind::page};
    site.priority = 110;
    class Refuses : public SemanticParser {
    public:
        explicit Refuses(ParserManifest m) : m_(std::move(m)) {}
        const ParserManifest& manifest() const override { return m_; }
        ParseOutcome parse(const ParseContext&, const SemanticTree&) const override { return ParseOutcome::notHandled(); }

    private:
        ParserManifest m_;
    };
    registry.registerParser(std::make_shared<Refuses>(site));
    const auto matching = registry.matching(chromeApp("https://a.example/"));
    ASSERT_EQ(matching.size(), 2u);
    EXPECT_EQ(matching[0]->manifest().id, "app.site.page");
    EXPECT_EQ(matching[1]->manifest().id, "app.chrome.page");
}

TEST(ChromeParser, NewTabIsEmptyAndOtherBrowserPagesAreNotHandled) {
    const auto t = tree({N("AXWindow", {.title = "New Tab - Google Chrome"}, {N("AXWebArea", {.text = "New Tab"})})});
    EXPECT_EQ(chromeParseWith(t, "chrome://newtab/").outcomeCase(), ParseOutcome::Case::empty);
    EXPECT_EQ(chromeParseWith(t, "chrome://newtab").outcomeCase(), ParseOutcome::Case::empty);
    for (const char* other : {"chrome://settings/", "chrome://extensions/", "chrome://newtab/x", "about:blank",
                              "file:///home/u/a.html"}) {
        EXPECT_EQ(chromeParseWith(t, other).outcomeCase(), ParseOutcome::Case::notHandled) << other;
    }
    EXPECT_EQ(chromeParseWith(t, std::nullopt).outcomeCase(), ParseOutcome::Case::notHandled);
    // Another browser's window with the same address is no new tab of Chrome's.
    AppIdentity other = chromeApp("chrome://newtab/");
    other.appID = "org.chromium.Chromium";
    EXPECT_EQ(chrome.parse(contextFor(other, t), t).outcomeCase(), ParseOutcome::Case::notHandled);
}

TEST(ChromeParser, OrdinaryPageGivesThePageItem) {
    const std::string url = "https://www.youtube.com/watch?v=x";
    const auto t = tree({N("AXWindow", {.title = "Clip - YouTube - Google Chrome"},
                           {N("AXWebArea", {.text = "Clip - YouTube", .url = url}, {N("AXHeading", {.text = "Clip"})})})});
    const auto outcome = chromeParseWith(t, "HTTPS://WWW.YOUTUBE.COM:443/watch?v=x");
    ASSERT_EQ(outcome.outcomeCase(), ParseOutcome::Case::handled);
    const SemanticItem& item = outcome.items().front();
    EXPECT_EQ(item.itemKey, "chrome:page:" + fingerprint({url}));
    EXPECT_EQ(item.title, "Clip - YouTube");
    EXPECT_EQ(item.metadata.at("site_name"), "YouTube");
    EXPECT_EQ(item.metadata.at("url"), url);
}

TEST(ChromeParser, NotificationPromptOnlyWithoutAnAddress) {
    const auto t = promptTree({});
    for (semantic::Platform platform : {semantic::Platform::linux, semantic::Platform::macos}) {
        const auto outcome = chromeParseWith(t, std::nullopt, platform);
        ASSERT_EQ(outcome.outcomeCase(), ParseOutcome::Case::handled);
        ASSERT_EQ(outcome.items().size(), 1u);
        const SemanticItem& item = outcome.items().front();
        EXPECT_EQ(item.localID, "permission");
        EXPECT_EQ(item.kind, SemanticKind::page);
        EXPECT_EQ(item.itemKey, "chrome:permission-prompt");
        EXPECT_EQ(item.identityQuality, IdentityQuality::ephemeral);
        EXPECT_EQ(item.title, "news.example wants to: Show notifications");
        EXPECT_EQ(item.body, std::nullopt);
        const std::map<std::string, std::string> metadata{{"view", "permission_prompt"},
                                                          {"surface", "browser_permission_prompt"}};
        EXPECT_EQ(item.metadata, metadata);
        EXPECT_EQ(item.sourceNodes, (std::vector<NodeId>{NodeId(1), NodeId(5)}));
    }
    // Windows keeps apart from the desktop rule.
    EXPECT_EQ(chromeParseWith(t, std::nullopt, semantic::Platform::windows).outcomeCase(), ParseOutcome::Case::notHandled);
    // With a web address the same tree is an ordinary page resting on the address.
    const auto withAddress = chromeParseWith(t, "https://news.example/");
    ASSERT_EQ(withAddress.outcomeCase(), ParseOutcome::Case::handled);
    EXPECT_EQ(withAddress.items().front().metadata.at("surface"), "browser_address");

    // Two prompts of different sites are the same item.
    Prompt other;
    other.window = "mail.example wants to: Show notifications";
    other.heading = "mail.example wants to";
    other.buttons = {"Allow", "Block"};
    const auto second = chromeParseWith(promptTree(other), std::nullopt);
    ASSERT_EQ(second.outcomeCase(), ParseOutcome::Case::handled);
    EXPECT_EQ(second.items().front().itemKey, "chrome:permission-prompt");
}

TEST(ChromeParser, NearMissesAreNoPrompt) {
    std::vector<std::pair<const char*, Prompt>> cases;
    Prompt p;
    p.buttons = {"Block", "Allow", "Settings"};
    cases.push_back({"third labelled button", p});
    p = {};
    p.buttons = {"Allow"};
    cases.push_back({"one button", p});
    p = {};
    p.text = "Show Notifications";
    cases.push_back({"static text in other case", p});
    p = {};
    p.heading = "news.example would like to";
    p.window = "news.example would like to: Show notifications";
    cases.push_back({"heading not ending in wants to", p});
    p = {};
    p.window = "news.example wants to: Show notifications!";
    cases.push_back({"window title not heading plus text", p});
    p = {};
    p.dialogSubrole = "AXDialog";
    cases.push_back({"other subrole", p});
    p = {};
    p.webArea = true;
    cases.push_back({"a web area in the window", p});
    for (const auto& [name, prompt] : cases) {
        // Without an address and without a prompt there is nothing to read.
        EXPECT_EQ(chromeParseWith(promptTree(prompt), std::nullopt).outcomeCase(), ParseOutcome::Case::notHandled) << name;
    }
    // A button without any label does not count as a third one.
    p = {};
    p.buttons = {"Block", "Allow", "  "};
    EXPECT_EQ(chromeParseWith(promptTree(p), std::nullopt).outcomeCase(), ParseOutcome::Case::handled);
}

namespace {

std::optional<ActivityPolicy> activityOf(std::optional<std::string> url, std::optional<std::string> browserURL,
                                         std::string window = "Page - Google Chrome",
                                         std::vector<SemanticItem> items = {}, semantic::Platform chromePlatform = semantic::Platform::linux) {
    return chrome.activity(activityFor(chromeApp(std::move(browserURL), chromePlatform), std::move(window), std::move(url),
                                       std::move(items)));
}

const ActivityPolicy omit(ActivityPolicy::Attribution::omit(), std::nullopt, false);

ActivityPolicy automatic(std::optional<std::string> source, bool playback) {
    return ActivityPolicy(ActivityPolicy::Attribution::automatic(), std::move(source), playback);
}

SemanticItem promptItem() {
    const auto outcome = chrome.parse(contextFor(chromeApp(std::nullopt), promptTree({})), promptTree({}));
    return outcome.items().front();
}

}  // namespace

TEST(ChromeParser, ActivityOmitsWindowsThatAreNoTask) {
    // The permission prompt, on the Mac desktop only.
    EXPECT_EQ(activityOf(std::nullopt, std::nullopt, "w", {promptItem()}), omit);
    EXPECT_EQ(activityOf(std::nullopt, std::nullopt, "w", {promptItem()}, semantic::Platform::macos), omit);
    EXPECT_EQ(activityOf(std::nullopt, std::nullopt, "w", {promptItem()}, semantic::Platform::windows), automatic(std::nullopt, false));
    EXPECT_EQ(activityOf("https://a.example/", std::nullopt, "w", {promptItem()}),
              automatic("a.example", false));
    // The new tab, by either address.
    EXPECT_EQ(activityOf("chrome://newtab/", std::nullopt), omit);
    EXPECT_EQ(activityOf(std::nullopt, "chrome://newtab"), omit);
    EXPECT_EQ(activityOf("chrome://newtab/", "chrome://newtab"), omit);
    EXPECT_EQ(activityOf("chrome://newtab/", "https://a.example/"), automatic("Google Chrome", false));
    // Untitled and blank windows without any address.
    for (const char* title : {"Untitled", " Untitled - Google Chrome ", "about:blank", "about:blank - Google Chrome",
                              "Untitled - Google Chrome - Work", "about:blank - Google Chrome - Person 1"}) {
        EXPECT_EQ(activityOf(std::nullopt, std::nullopt, title), omit) << title;
    }
    EXPECT_EQ(activityOf(std::nullopt, std::nullopt, "Untitled document - Google Chrome"), automatic(std::nullopt, false));
    EXPECT_EQ(activityOf("https://a.example/", std::nullopt, "Untitled - Google Chrome"), automatic("a.example", false));
}

TEST(ChromeParser, ActivitySourceNameAndPlayback) {
    struct Case {
        const char* url;
        std::optional<std::string> source;
        bool playback;
    };
    const Case cases[] = {
        {"https://www.youtube.com/watch?v=x", "YouTube", true},
        {"https://youtube.com/watch", "YouTube", true},
        {"https://m.youtube.com/watch?v=x&t=3", "YouTube", true},
        {"https://music.youtube.com/watch?v=x", "music.youtube.com", true},
        {"https://www.youtube.com/watch/x", "YouTube", false},
        {"https://www.youtube.com/watchlater", "YouTube", false},
        {"https://www.youtube.com/shorts/abc", "YouTube", true},
        {"https://www.youtube.com/", "YouTube", false},
        {"https://notyoutube.com/watch?v=x", "notyoutube.com", false},
        {"https://www.bilibili.com/video/BV1xx411c7mD/", "哔哩哔哩", true},
        {"https://m.bilibili.com/video/BV1xx411c7mD", "m.bilibili.com", true},
        {"https://www.bilibili.com/bangumi/play/ep123", "哔哩哔哩", true},
        {"https://www.bilibili.com/read/cv1", "哔哩哔哩", false},
        {"https://www.olevod.com/player/vod/1-2-3.html", "欧乐影院", true},
        {"https://m.olevod.com/player/vod/1", "m.olevod.com", true},
        {"https://www.olevod.com/details/1", "欧乐影院", false},
        {"https://www.yfsp.tv/play/AbC", "爱壹帆", true},
        {"https://cdn.yfsp.tv/play/AbC", "cdn.yfsp.tv", true},
        {"https://www.yfsp.tv/list/1", "爱壹帆", false},
        {"https://example.com/video/x", "example.com", false},
        // No web address: the application's name, no playback.
        {"chrome://settings/", "Google Chrome", false},
        {"file:///home/u/movie.html", "Google Chrome", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(activityOf(c.url, std::nullopt), automatic(c.source, c.playback)) << c.url;
    }
    // Without a url the browser address decides playback; the source name then comes from the title.
    EXPECT_EQ(activityOf(std::nullopt, "https://www.youtube.com/watch?v=x", "Clip - YouTube - Google Chrome"),
              automatic(std::nullopt, true));
}

TEST(ChromeParser, ActivityNamesBilibiliFromTheWindowTitleAlone) {
    EXPECT_EQ(activityOf(std::nullopt, std::nullopt, "【4K】港口散步_哔哩哔哩_bilibili - Audio playing - Google Chrome"),
              automatic("哔哩哔哩", false));
    EXPECT_EQ(activityOf(std::nullopt, std::nullopt, "港口散步_哔哩哔哩_bilibili - Google Chrome - Work"),
              automatic("哔哩哔哩", false));
    // The title is matched untrimmed.
    EXPECT_EQ(activityOf(std::nullopt, std::nullopt, " 港口散步_哔哩哔哩_bilibili - Google Chrome\t\n "),
              automatic(std::nullopt, false));
}

TEST(ChromeParser, ActivityAnswersNothingForOtherApplications) {
    ActivityInput input = activityFor(chromeApp("https://www.youtube.com/watch?v=x"), "Untitled");
    input.app.appID = "org.mozilla.firefox";
    EXPECT_EQ(chrome.activity(input), std::nullopt);
    input.app.appID = std::nullopt;
    EXPECT_EQ(chrome.activity(input), std::nullopt);
    input.app.appID = "com.google.chrome";
    EXPECT_EQ(chrome.activity(input), std::nullopt);
    EXPECT_EQ(chrome.activityKind(input.app, "x", {}), std::nullopt);
}

TEST(ChromeParser, RealisticNewsArticle) {
    const CapturedWindow window = loadWindow("chrome-news-article");
    const SemanticTree t = window.tree();
    ASSERT_GT(t.count(), 500u);
    const auto outcome = runParser(chrome, window.context(t), t);
    ASSERT_EQ(outcome.outcomeCase(), ParseOutcome::Case::handled);
    const SemanticItem& item = outcome.items().front();
    const std::string url = *window.app.browserURL;
    EXPECT_EQ(item.itemKey, "chrome:page:" + fingerprint({url}));
    EXPECT_EQ(item.title, "Council approves promenade extension | The Harbour Times");
    EXPECT_EQ(item.metadata.at("site_name"), "harbourtimes.example");
    EXPECT_EQ(item.metadata.at("surface"), "browser_page");
    ASSERT_TRUE(item.body.has_value());
    const std::string& body = *item.body;
    // Only the main landmark is read: no banner, navigation, footer or embedded frame.
    EXPECT_TRUE(body.starts_with("Council approves promenade extension\nBy Mara Lind, City reporter\n")) << body;
    EXPECT_NE(body.find("Read the council's report"), std::string::npos);
    EXPECT_NE(body.find("Reader 40"), std::string::npos);
    for (const char* absent : {"Section 1", "Topic 1 1", "Topics 1", "Footer link", "© 2026", "Embedded player",
                               "Subscribe", "Reply", "Photo"}) {
        EXPECT_EQ(body.find(absent), std::string::npos) << absent;
    }
    EXPECT_LE(body.size(), 32768u);
}

TEST(ChromeParser, RealisticYouTubeWatchPage) {
    const CapturedWindow window = loadWindow("chrome-youtube-watch");
    const SemanticTree t = window.tree();
    const auto outcome = runParser(chrome, window.context(t), t);
    ASSERT_EQ(outcome.outcomeCase(), ParseOutcome::Case::handled);
    const SemanticItem& item = outcome.items().front();
    EXPECT_EQ(item.title, "Harbour walk at dusk, 4K - YouTube");
    EXPECT_EQ(item.metadata.at("site_name"), "YouTube");
    ASSERT_TRUE(item.body.has_value());
    EXPECT_TRUE(item.body->starts_with("Harbour walk at dusk, 4K\nCoastal Walks\n112K subscribers")) << *item.body;
    EXPECT_EQ(item.body->find("YouTube Home"), std::string::npos);

    ActivityInput input = activityFor(window.app, "Harbour walk at dusk, 4K - YouTube - Google Chrome",
                                      window.app.browserURL, outcome.items());
    input.selected = item;
    EXPECT_EQ(chrome.activity(input), automatic("YouTube", true));
}
