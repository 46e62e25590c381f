#include "semantic/Parsers/Apps/SlackWindows.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "semantic/Parsers/ParserKit.hpp"

using namespace semantic;
using namespace semantic::testing;
using semantic::slack::SlackConversation;
using semantic::slack::SlackFile;
using semantic::slack::SlackRoute;
using semantic::slack::SlackView;

namespace {

const std::string house = "\U0001F3E0";
const std::string speaker = "\U0001F50A";
const std::string microphone = "\U0001F3A4";

TEST(SlackWindowTitles, NormalisedTitles) {
    struct Case {
        std::string title;
        bool typed;
        std::string expected;
    };
    const Case cases[] = {
        {" general (Channel) - Acme - Slack " + microphone + "\n", true, "general (Channel) - Acme - Slack"},
        // Without `typed` the microphone stays.
        {"general (Channel) - Acme - Slack " + microphone, false, "general (Channel) - Acme - Slack " + microphone},
        {"Ana - Acme - Slack [Main] " + house + speaker, false, "Ana - Acme - Slack"},
        {"Ana - Acme - Slack [Main] " + house, true, "Ana - Acme - Slack"},
        // Only a marker at the very end is removed.
        {"Ana - Acme - Slack [Main] " + house + " x", false, "Ana - Acme - Slack [Main] " + house + " x"},
        {"Ana - Acme - Slack [Main]", false, "Ana - Acme - Slack [Main]"},
    };
    for (const Case& c : cases) EXPECT_EQ(slack::conversationWindowTitle(c.title, c.typed), c.expected) << c.title;
}

TEST(SlackWindowTitles, Conversations) {
    const SlackConversation general{"general", "Acme", "Channel"};
    struct Case {
        std::string title;
        std::optional<SlackConversation> expected;
    };
    const Case cases[] = {
        {"general (Channel) - Acme - Slack", general},
        {"* general (Channel) - Acme - 3 new items - Slack", general},
        {"! general (Channel) - Acme - 1 new item - Slack", general},
        {"general (Channel) - Acme - Slack [Main] " + house + speaker, general},
        {"  general (Channel) - Acme - Slack  ", general},
        {"Ana, Bo (Group DM) - Acme - Slack " + microphone, SlackConversation{"Ana, Bo", "Acme", "Group DM"}},
        {"Ana (DM) - Big Co - Slack", SlackConversation{"Ana", "Big Co", "DM"}},
        // The name keeps everything before the last kind in parentheses.
        {"team (old) (Channel) - Acme - Slack", SlackConversation{"team (old)", "Acme", "Channel"}},
        // A blank name or workspace is no conversation.
        {"! \u2003 (Channel) - Acme - Slack", std::nullopt},
        {"general (Channel) - \u2003 - Slack", std::nullopt},
        {"general (Channel) - Acme", std::nullopt},
        {"general - Acme - Slack", std::nullopt},
        {"general (Thread) - Acme - Slack", std::nullopt},
        {"Slack", std::nullopt},
        {"", std::nullopt},
        // A title far longer than any the client writes names nothing.
        {std::string(5000, 'a') + " (Channel) - Acme - Slack", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(SlackConversation::fromWindowTitle(c.title), c.expected) << c.title;
}

TEST(SlackWindowTitles, Views) {
    const std::pair<std::string, std::string> views[] = {
        {"Threads", "threads"}, {"Home", "home"},          {"DMs", "dms"},
        {"Later", "later"},     {"Huddles", "huddles"},    {"Drafts & sent", "drafts"},
        {"Agents & tools", "platform"}, {"Activity", "activity-inbox"}, {"Files", "unified-files"},
    };
    for (const auto& [name, identity] : views)
        EXPECT_EQ(SlackView::fromWindowTitle(name + " - Acme - Slack"), (SlackView{"Acme", name, identity})) << name;

    struct Case {
        std::string title;
        std::optional<SlackView> expected;
    };
    const Case cases[] = {
        {"Drafts & sent - Acme - 1 new item - Slack", SlackView{"Acme", "Drafts & sent", "drafts"}},
        {"* Agents & tools - Big Co - 12 new items - Slack", SlackView{"Big Co", "Agents & tools", "platform"}},
        // The title is read as it stands: a main-window marker or surrounding space makes it no view.
        {"Threads - Acme - Slack [Main] " + house, std::nullopt},
        {" Threads - Acme - Slack", std::nullopt},
        {"Threads - \u2003 - Slack", std::nullopt},
        {"Inbox - Acme - Slack", std::nullopt},
        {"threads - Acme - Slack", std::nullopt},
        {"general (Channel) - Acme - Slack", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(SlackView::fromWindowTitle(c.title), c.expected) << c.title;
}

TEST(SlackWindowTitles, HuddleThreads) {
    const auto dm = [](std::string name, std::string workspace) {
        return std::optional<SlackConversation>(SlackConversation{std::move(name), std::move(workspace), "DM"});
    };
    struct Case {
        std::string title;
        std::string thread;
        std::optional<SlackConversation> expected;
    };
    const Case cases[] = {
        {"Ana - Acme - Slack", "Ana", dm("Ana", "Acme")},
        {"* Ana - Acme - 2 new items - Slack [Main] " + house, "Ana", dm("Ana", "Acme")},
        // The thread's name is matched literally, pattern characters included.
        {"Ana (Bo) - Acme - Slack", "Ana (Bo)", dm("Ana (Bo)", "Acme")},
        {"Ana*x - Acme - Slack", "Ana*x", dm("Ana*x", "Acme")},
        {"AnaaaX - Acme - Slack", "Ana*X", std::nullopt},
        {"Ana\\E.* - Acme - Slack", "Ana\\E.*", dm("Ana\\E.*", "Acme")},
        // A name holding "\E" cannot end a quoted literal and let the rest act as a pattern.
        {"xyz - Acme - Slack", "x\\E.*", std::nullopt},
        {"a.b - Acme - Slack", "a.b", dm("a.b", "Acme")},
        {"axb - Acme - Slack", "a.b", std::nullopt},
        {"Bo - Acme - Slack", "Ana", std::nullopt},
        {"Ana - Slack", "Ana", std::nullopt},
        {"Ana - \u2003 - Slack", "Ana", std::nullopt},
        // The microphone is dropped only from conversation titles.
        {"Ana - Acme - Slack " + microphone, "Ana", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SlackConversation::fromHuddle(c.title, c.thread), c.expected) << c.title << " / " << c.thread;
}

TEST(SlackAddresses, WebClientHostIsTheCatalogs) { EXPECT_EQ(slack::webClientHost(), "app.slack.com"); }

TEST(SlackAddresses, Identifiers) {
    struct Case {
        std::string text;
        std::string prefixes;
        bool expected;
    };
    const Case cases[] = {
        {"T012AB", "T", true},   {"T0", "T", true},      {"T", "T", false},      {"t012AB", "T", false},
        {"T012ab", "T", false},  {"T01-2", "T", false},  {"T01\u00C4", "T", false}, {"C034CD", "CDG", true},
        {"D01", "CDG", true},    {"G01", "CDG", true},   {"X034CD", "CDG", false}, {"", "CDG", false},
    };
    for (const Case& c : cases) EXPECT_EQ(slack::isIdentifier(c.text, c.prefixes), c.expected) << c.text;
}

TEST(SlackAddresses, Routes) {
    const SlackRoute route{"T012AB", "C034CD", "slack://channel?team=T012AB&id=C034CD"};
    struct Case {
        std::string address;
        std::optional<SlackRoute> expected;
    };
    const Case cases[] = {
        {"https://app.slack.com/client/T012AB/C034CD", route},
        {"https://app.slack.com/client/T012AB/C034CD?cdn_fallback=1#top", route},
        {"https://app.slack.com/client/T012AB/D0ABC", SlackRoute{"T012AB", "D0ABC", "slack://channel?team=T012AB&id=D0ABC"}},
        {"https://app.slack.com/client/T012AB/G7", SlackRoute{"T012AB", "G7", "slack://channel?team=T012AB&id=G7"}},
        {"https://app.slack.com/client/T012AB/C034CD/", std::nullopt},
        {"https://app.slack.com/client/T012AB/C034CD/thread/C034CD-1700000000.000100", std::nullopt},
        {"https://app.slack.com/client/t012ab/C034CD", std::nullopt},
        {"https://app.slack.com/client/T/C034CD", std::nullopt},
        {"https://app.slack.com/client/T012AB/X034CD", std::nullopt},
        {"https://app.slack.com/client/T012AB/C034cd", std::nullopt},
        {"https://app.slack.com/client/T012AB/C%30", std::nullopt},
        {"https://app.slack.com/client/T012AB", std::nullopt},
        {"https://app.slack.com//client/T012AB/C034CD", std::nullopt},
        {"https://app.slack.com:443/client/T012AB/C034CD", std::nullopt},
        {"https://app.slack.com:/client/T012AB/C034CD", std::nullopt},
        {"https://ana@app.slack.com/client/T012AB/C034CD", std::nullopt},
        {"https://ana:secret@app.slack.com/client/T012AB/C034CD", std::nullopt},
        {"http://app.slack.com/client/T012AB/C034CD", std::nullopt},
        {"HTTPS://app.slack.com/client/T012AB/C034CD", std::nullopt},
        {"https://APP.SLACK.COM/client/T012AB/C034CD", std::nullopt},
        {"https://app.slack.com.example/client/T012AB/C034CD", std::nullopt},
        {"https://evil.example/client/T012AB/C034CD", std::nullopt},
        {"https://app.slack.com/Client/T012AB/C034CD", std::nullopt},
        {"slack://channel?team=T012AB&id=C034CD", std::nullopt},
        {"not an address", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(slack::route(c.address), c.expected) << c.address;
}

TEST(SlackAddresses, Files) {
    struct Case {
        std::string address;
        std::optional<SlackFile> expected;
    };
    const Case cases[] = {
        {"https://app.slack.com/client/T012AB/unified-files/doc/F056EF", SlackFile{"T012AB", "F056EF", "doc"}},
        {"https://app.slack.com/client/T012AB/unified-files/list/F056EF?x=1#y", SlackFile{"T012AB", "F056EF", "list"}},
        {"https://app.slack.com/client/T012AB/unified-files/image/F056EF", std::nullopt},
        {"https://app.slack.com/client/T012AB/unified-files/doc/f056ef", std::nullopt},
        {"https://app.slack.com/client/T012AB/unified-files/doc/F", std::nullopt},
        {"https://app.slack.com/client/T012AB/unified-files/doc/C056EF", std::nullopt},
        {"https://app.slack.com/client/t012ab/unified-files/doc/F056EF", std::nullopt},
        {"https://app.slack.com/client/T012AB/unified-files/doc/F056EF/", std::nullopt},
        {"https://app.slack.com/client/T012AB/files/doc/F056EF", std::nullopt},
        {"https://app.slack.com:8443/client/T012AB/unified-files/doc/F056EF", std::nullopt},
        {"https://ana@app.slack.com/client/T012AB/unified-files/doc/F056EF", std::nullopt},
        {"https://docs.example/client/T012AB/unified-files/doc/F056EF", std::nullopt},
        {"https://app.slack.com/client/T012AB/C034CD", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(SlackFile::fromAddress(c.address), c.expected) << c.address;
}

AppIdentity slackWindowsSlackApp(std::optional<std::string> browserURL = std::nullopt) {
    AppIdentity app;
    app.platform = semantic::Platform::linux;
    app.appID = "com.tinyspeck.slackmacgap";
    app.displayName = "Slack";
    app.browserURL = std::move(browserURL);
    return app;
}

N slackWindowsPage(std::optional<std::string> url, std::vector<N> children = {}) {
    return N("AXWebArea", {.url = std::move(url)}, std::move(children));
}

TEST(SlackAddresses, PagesOfAWindow) {
    const std::string channel = "https://app.slack.com/client/T012AB/C034CD";
    // A frame inside the page is part of that page.
    const SemanticTree nested = tree({N("AXWindow", {.text = "w"},
                                        {N("AXGroup", {}, {slackWindowsPage(channel, {N("AXGroup", {}, {slackWindowsPage("https://frame.example/")})})})})});
    const auto nestedPages = slack::pages(nested, NodeId(0));
    EXPECT_EQ(nestedPages, std::vector<NodeId>{NodeId(2)});
    EXPECT_EQ(slack::address(contextFor(slackWindowsSlackApp(), nested), nested, nestedPages), channel);

    const SemanticTree siblings = tree({N("AXWindow", {.text = "w"}, {slackWindowsPage(channel), slackWindowsPage(std::nullopt)})});
    const auto siblingPages = slack::pages(siblings, NodeId(0));
    EXPECT_EQ(siblingPages, (std::vector<NodeId>{NodeId(1), NodeId(2)}));
    EXPECT_EQ(slack::address(contextFor(slackWindowsSlackApp(), siblings), siblings, siblingPages), std::nullopt);

    // Web areas outside the window are not its pages.
    const SemanticTree outside = tree({N("AXWindow", {.text = "w"}), slackWindowsPage(channel)});
    EXPECT_TRUE(slack::pages(outside, NodeId(0)).empty());
}

TEST(SlackAddresses, AddressAgainstTheBrowserAddress) {
    const std::string channel = "https://app.slack.com/client/T012AB/C034CD";
    const std::string other = "https://app.slack.com/client/T012AB/C999";
    struct Case {
        std::optional<std::string> browser;
        std::vector<std::optional<std::string>> pageAddresses;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {std::nullopt, {channel}, channel},
        {std::nullopt, {std::nullopt}, std::nullopt},
        {std::nullopt, {}, std::nullopt},
        {std::nullopt, {channel, channel}, std::nullopt},
        {channel, {channel}, channel},
        {channel, {std::nullopt}, channel},
        {channel, {}, channel},
        {channel, {other}, std::nullopt},
    };
    for (const Case& c : cases) {
        std::vector<N> pages;
        for (const auto& url : c.pageAddresses) pages.push_back(slackWindowsPage(url));
        const SemanticTree t = tree({N("AXWindow", {.text = "w"}, std::move(pages))});
        const auto found = slack::pages(t, NodeId(0));
        EXPECT_EQ(slack::address(contextFor(slackWindowsSlackApp(c.browser), t), t, found), c.expected)
            << c.browser.value_or("-") << " " << c.pageAddresses.size();
    }
}

}  // namespace
