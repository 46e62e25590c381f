#include "semantic/Parsers/Apps/SlackParser.hpp"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "semantic/Capture/CapturedNodeFlags.hpp"
#include "semantic/Messages/MessageItems.hpp"
#include "semantic/Parsers/Apps/SlackMessages.hpp"
#include "semantic/Parsers/ParserKit.hpp"
#include "semantic/Parsing/ValidatedProjection.hpp"
#include "semantic/Support/ParserText.hpp"

using namespace semantic;
using namespace semantic::testing;

namespace {

using Metadata = std::map<std::string, std::string>;

const std::string channelURL = "https://app.slack.com/client/T012AB/C034CD";

AppIdentity slackApp(std::string appID = "com.tinyspeck.slackmacgap") {
    AppIdentity app;
    app.platform = semantic::Platform::linux;
    app.appID = std::move(appID);
    app.executable = "/usr/lib/slack/slack";
    app.displayName = "Slack";
    return app;
}

ParseOutcome parseSlack(const SemanticTree& t, const AppIdentity& app = slackApp()) {
    return runParser(SlackParser(), contextFor(app, t), t);
}

N slackWindow(std::string title, std::vector<N> children) { return N("AXWindow", {.title = std::move(title)}, std::move(children)); }
N slackPage(std::optional<std::string> url, std::vector<N> children = {}) {
    return N("AXWebArea", {.url = std::move(url)}, std::move(children));
}
N contentList(std::optional<std::string> label, std::vector<N> children) {
    return N("AXList", {.subrole = "AXContentList", .value = std::move(label)}, std::move(children));
}
N message(std::string sender, std::string time, std::string text) {
    return N("AXGroup", {.subrole = "AXDocument"},
             {N("AXButton", {.text = std::move(sender), .classes = {"c-message__sender_button"}}),
              N("AXLink", {.text = std::move(time), .classes = {"c-timestamp"}}),
              N("AXGroup", {.classes = {"p-rich_text_section"}}, {N("AXStaticText", {.text = std::move(text)})})});
}
std::vector<N> threeMessages() {
    return {message("Ana", "10:42 AM", "See you"), message("Bo", "10:43 AM", "On my way"),
            message("Ana", "10:44 AM. Open in channel", "Great")};
}

// The message items the parse must give after its first item: the groups' messages under the
// conversation identity `title`, with parent `parent`.
std::vector<SemanticItem> expectedMessages(const SemanticTree& t, const std::string& title, const std::string& parent) {
    std::vector<MessageData> data;
    for (NodeId node : t.allNodes())
        if (t.subrole(node) == "AXDocument")
            if (auto read = slack::message(t, node)) data.push_back(*read);
    auto items = messageItems(data, "slack", title, contextFor(slackApp(), t));
    for (SemanticItem& item : items) item.parentLocalID = parent;
    return items;
}

std::vector<SemanticItem> tail(const ParseOutcome& outcome) {
    return {outcome.items().begin() + 1, outcome.items().end()};
}

TEST(SlackParser, Manifest) {
    const SlackParser parser;
    const ParserManifest& m = parser.manifest();
    EXPECT_EQ(m.id, "app.macos.slack.content_list");
    EXPECT_EQ(m.parserVersion, "8");
    EXPECT_EQ(m.schemaVersion, 1);
    EXPECT_EQ(m.scope, ParserScope::app);
    EXPECT_EQ(m.platforms, (std::vector<semantic::Platform>{semantic::Platform::macos, semantic::Platform::linux}));
    EXPECT_EQ(m.appIDs, std::vector<std::string>{"com.tinyspeck.slackmacgap"});
    EXPECT_TRUE(m.executables.empty());
    EXPECT_TRUE(m.urlPatterns.empty());
    using A = AccessibilityAttribute;
    EXPECT_EQ(m.requiredAttributes, (std::vector<A>{A::subrole, A::title, A::description, A::value, A::children,
                                                    A::identifier, A::domIdentifier, A::domClasses}));
    EXPECT_EQ(m.appVersion, AppVersionRequirement::any());
    EXPECT_EQ(m.supportedKinds, (std::vector<SemanticKind>{SemanticKind::conversation, SemanticKind::message,
                                                           SemanticKind::page, SemanticKind::document}));
    EXPECT_EQ(m.priority, 110);
}

TEST(SlackParser, OtherApplicationsAreNotItsOwn) {
    const SemanticTree t = tree({slackWindow("general (Channel) - Acme - Slack", {slackPage(channelURL, {contentList("general", threeMessages())})})});
    for (const std::string id : {"com.tinyspeck.SlackMacGap", "com.tinyspeck.slackmacgap.helper", "com.hnc.Discord"}) {
        EXPECT_EQ(parseSlack(t, slackApp(id)).outcomeCase(), ParseOutcome::Case::notHandled) << id;
        EXPECT_EQ(SlackParser().activity(activityFor(slackApp(id), "Slack")), std::nullopt) << id;
    }
    AppIdentity noID = slackApp();
    noID.appID.reset();
    EXPECT_EQ(parseSlack(t, noID).outcomeCase(), ParseOutcome::Case::notHandled);
}

// ---- Conversations ----

TEST(SlackConversation, ChannelWithItsRoute) {
    const SemanticTree t = tree({slackWindow("general (Channel) - Acme - Slack", {slackPage(channelURL, {contentList("general", threeMessages())})})});
    const ParseOutcome outcome = parseSlack(t);
    ASSERT_EQ(outcome.outcomeCase(), ParseOutcome::Case::handled);
    ASSERT_EQ(outcome.items().size(), 4u);
    const SemanticItem& item = outcome.items()[0];
    EXPECT_EQ(item.localID, "conversation");
    EXPECT_EQ(item.parentLocalID, std::nullopt);
    EXPECT_EQ(item.kind, SemanticKind::conversation);
    EXPECT_EQ(item.itemKey, "slack:conversation:T012AB:C034CD");
    EXPECT_EQ(item.identityQuality, IdentityQuality::stable);
    EXPECT_EQ(item.title, "#general");
    EXPECT_EQ(item.body, std::nullopt);
    EXPECT_EQ(item.metadata, (Metadata{{"app", "slack"},
                                       {"surface", "native_accessibility"},
                                       {"site_name", "Slack \u00B7 Acme"},
                                       {"identity_basis", "slack_ids"},
                                       {"url", "slack://channel?team=T012AB&id=C034CD"}}));
    EXPECT_EQ(item.sourceNodes, (std::vector<NodeId>{NodeId(0), NodeId(1)}));
    EXPECT_EQ(tail(outcome), expectedMessages(t, "#general", "conversation"));
    EXPECT_EQ(outcome.items()[3].actor, "Ana");
    EXPECT_EQ(outcome.items()[3].body, "Great");
    EXPECT_EQ(outcome.items()[3].metadata.at("raw_time_label"), "10:44 AM");
}

TEST(SlackConversation, WithoutAnAddressTheNameIsTheIdentity) {
    const SemanticTree t = tree({slackWindow("general (Channel) - Acme - Slack", {contentList("general", threeMessages())})});
    const ParseOutcome outcome = parseSlack(t);
    ASSERT_EQ(outcome.outcomeCase(), ParseOutcome::Case::handled);
    const SemanticItem& item = outcome.items()[0];
    EXPECT_EQ(item.itemKey, "slack:name:8ad8f7f1794ad7dd89645f5de579fb0f");
    EXPECT_EQ(item.itemKey, "slack:name:" + fingerprint({"Acme", "Channel", "general"}));
    EXPECT_EQ(item.identityQuality, IdentityQuality::stable);
    EXPECT_EQ(item.metadata, (Metadata{{"app", "slack"},
                                       {"surface", "native_accessibility"},
                                       {"site_name", "Slack \u00B7 Acme"},
                                       {"identity_basis", "workspace_conversation_name"}}));
    EXPECT_EQ(item.sourceNodes, std::vector<NodeId>{NodeId(0)});
    EXPECT_EQ(tail(outcome), expectedMessages(t, "#general", "conversation"));
}

TEST(SlackConversation, TitleFormsAndAddresses) {
    const std::string byName = "slack:name:8ad8f7f1794ad7dd89645f5de579fb0f";
    struct Case {
        std::string title;
        std::vector<std::optional<std::string>> pages;
        std::string key;
        std::string title_;
    };
    const Case cases[] = {
        {"* general (Channel) - Acme - 3 new items - Slack", {channelURL}, "slack:conversation:T012AB:C034CD", "#general"},
        {"general (Channel) - Acme - Slack [Main] \U0001F3E0\U0001F50A", {}, byName, "#general"},
        // Two pages show no one address.
        {"general (Channel) - Acme - Slack", {channelURL, std::nullopt}, byName, "#general"},
        // A file or thread address is no channel route.
        {"general (Channel) - Acme - Slack", {channelURL + "/"}, byName, "#general"},
        {"Ana, Bo (Group DM) - Acme - Slack \U0001F3A4", {"https://app.slack.com/client/T012AB/G0AB"},
         "slack:conversation:T012AB:G0AB", "Ana, Bo"},
        {"Ana (DM) - Acme - Slack", {}, "slack:name:" + fingerprint({"Acme", "DM", "Ana"}), "Ana"},
    };
    for (const Case& c : cases) {
        std::vector<N> children;
        for (const auto& url : c.pages) children.push_back(slackPage(url));
        children.push_back(contentList(std::nullopt, threeMessages()));
        const SemanticTree t = tree({slackWindow(c.title, std::move(children))});
        const ParseOutcome outcome = parseSlack(t);
        ASSERT_EQ(outcome.outcomeCase(), ParseOutcome::Case::handled) << c.title;
        EXPECT_EQ(outcome.items()[0].itemKey, c.key) << c.title;
        EXPECT_EQ(outcome.items()[0].title, c.title_) << c.title;
        // The window and every page are the item's sources.
        EXPECT_EQ(outcome.items()[0].sourceNodes.size(), 1 + c.pages.size()) << c.title;
    }
}

TEST(SlackConversation, ARecognisedTitleNeedsNoMessages) {
    const SemanticTree t = tree({slackWindow("general (Channel) - Acme - Slack", {slackPage(channelURL)})});
    const ParseOutcome outcome = parseSlack(t);
    ASSERT_EQ(outcome.outcomeCase(), ParseOutcome::Case::handled);
    EXPECT_EQ(outcome.items().size(), 1u);
}

TEST(SlackConversation, TwoWindowsAreNoConversation) {
    const SemanticTree t = tree({slackWindow("general (Channel) - Acme - Slack", {}), slackWindow("random (Channel) - Acme - Slack", {})});
    EXPECT_EQ(parseSlack(t).outcomeCase(), ParseOutcome::Case::notHandled);
}

TEST(SlackConversation, ManyPagesStayWithinTheSourceNodeBudget) {
    std::vector<N> pages;
    for (int i = 0; i < 40; ++i) pages.push_back(slackPage(std::nullopt));
    const SemanticTree t = tree({slackWindow("general (Channel) - Acme - Slack", std::move(pages))});
    const ParseOutcome outcome = parseSlack(t);
    ASSERT_EQ(outcome.outcomeCase(), ParseOutcome::Case::handled);
    EXPECT_EQ(outcome.items()[0].sourceNodes.size(), 32u);
    EXPECT_EQ(outcome.items()[0].sourceNodes.front(), NodeId(0));
}

TEST(SlackConversation, LongNamesAndFullListsStayWithinTheTextBudget) {
    // A long workspace name in the title and a full message list: the parse keeps as many messages as
    // the output budget leaves room for, instead of an answer the runtime refuses.
    std::vector<N> groups;
    for (int i = 0; i < 127; ++i)
        groups.push_back(message("Ana", "10:42 AM", "Message " + std::to_string(i) + " " + std::string(600, 'x')));
    const SemanticTree t = tree({slackWindow("general (Channel) - " + std::string(3000, 'W') + " - Slack",
                                        {slackPage(channelURL, {contentList("general", std::move(groups))})})});
    const ParseOutcome outcome = parseSlack(t);
    ASSERT_EQ(outcome.outcomeCase(), ParseOutcome::Case::handled);
    EXPECT_GT(outcome.items().size(), 50u);
    std::int64_t total = 0;
    for (const SemanticItem& item : outcome.items()) total += ValidatedProjection::textBytes(item);
    EXPECT_LE(total, parseOutputTextBudget);
}

// ---- Huddle threads ----

struct Huddle {
    std::string route = "D0ABC";
    std::vector<std::string> primaryClasses = {"p-view_contents", "p-view_contents--primary", "p-view_contents--huddle"};
    int threadPanes = 1;
    std::string paneText = "Huddle thread";
    std::string label = "Thread with Ana (direct message, active, 2 replies)";
    std::string title = "Ana - Acme - Slack";
};

SemanticTree huddleWindow(const Huddle& h) {
    std::vector<N> panes{N("AXGroup", {.classes = h.primaryClasses}, {N("AXButton", {.text = "Leave"})})};
    for (int i = 0; i < h.threadPanes; ++i)
        panes.push_back(N("AXGroup", {.text = h.paneText, .classes = {"p-view_contents", "p-view_contents--secondary"}},
                          {contentList(h.label, threeMessages())}));
    return tree({slackWindow(h.title, {slackPage("https://app.slack.com/client/T012AB/" + h.route, std::move(panes))})});
}

TEST(SlackHuddle, ThreadOfADirectMessage) {
    const SemanticTree t = huddleWindow({});
    const ParseOutcome outcome = parseSlack(t);
    ASSERT_EQ(outcome.outcomeCase(), ParseOutcome::Case::handled);
    const SemanticItem& item = outcome.items()[0];
    EXPECT_EQ(item.itemKey, "slack:conversation:T012AB:D0ABC");
    EXPECT_EQ(item.title, "Ana");
    EXPECT_EQ(item.metadata.at("identity_basis"), "slack_ids");
    EXPECT_EQ(item.metadata.at("site_name"), "Slack \u00B7 Acme");
    EXPECT_EQ(item.metadata.at("url"), "slack://channel?team=T012AB&id=D0ABC");
    const NodeId primary = nodeWith(t, "AXGroup", std::nullopt);
    EXPECT_EQ(item.sourceNodes, (std::vector<NodeId>{NodeId(0), NodeId(1), NodeId(2), NodeId(4), NodeId(5)}));
    EXPECT_EQ(t.hasClass(primary, "p-view_contents--huddle"), true);
    EXPECT_EQ(t.text(NodeId(4)), "Huddle thread");
    EXPECT_EQ(t.subrole(NodeId(5)), "AXContentList");
    EXPECT_EQ(tail(outcome), expectedMessages(t, "Ana", "conversation"));

    // The thread's name may hold pattern characters.
    Huddle literal;
    literal.label = "Thread with Ana (Ops)* (direct message, away)";
    literal.title = "* Ana (Ops)* - Acme - 1 new item - Slack";
    const ParseOutcome named = parseSlack(huddleWindow(literal));
    ASSERT_EQ(named.outcomeCase(), ParseOutcome::Case::handled);
    EXPECT_EQ(named.items()[0].title, "Ana (Ops)*");
}

TEST(SlackHuddle, AnythingElseIsNoHuddleConversation) {
    std::vector<std::pair<std::string, Huddle>> cases;
    Huddle h;
    h.route = "C034CD";
    cases.emplace_back("channel route", h);
    h = {};
    h.primaryClasses = {"p-view_contents--primary"};
    cases.emplace_back("no huddle pane", h);
    h = {};
    h.threadPanes = 2;
    cases.emplace_back("two thread panes", h);
    h = {};
    h.paneText = "Thread";
    cases.emplace_back("other pane", h);
    h = {};
    h.label = "Thread with Ana (channel, active)";
    cases.emplace_back("other label", h);
    h = {};
    h.title = "Bo - Acme - Slack";
    cases.emplace_back("other title", h);
    for (const auto& [name, huddle] : cases) {
        const ParseOutcome outcome = parseSlack(huddleWindow(huddle));
        // The messages are still read, under the fallback conversation.
        ASSERT_EQ(outcome.outcomeCase(), ParseOutcome::Case::handled) << name;
        EXPECT_EQ(outcome.items()[0].identityQuality, IdentityQuality::derived) << name;
        EXPECT_EQ(outcome.items()[0].metadata.count("identity_basis"), 0u) << name;
    }
}

// ---- Workspace views ----

TEST(SlackView, ActivityWithItsMessages) {
    const SemanticTree t = tree({slackWindow("Activity - Acme - Slack", {slackPage("https://app.slack.com/client/T012AB/activity",
                                                                           {contentList("Activity", threeMessages())})})});
    const ParseOutcome outcome = parseSlack(t);
    ASSERT_EQ(outcome.outcomeCase(), ParseOutcome::Case::handled);
    ASSERT_EQ(outcome.items().size(), 4u);
    const SemanticItem& view = outcome.items()[0];
    EXPECT_EQ(view.localID, "workspace-view");
    EXPECT_EQ(view.kind, SemanticKind::page);
    EXPECT_EQ(view.itemKey, "slack:view:" + fingerprint({"Acme", "activity-inbox"}));
    EXPECT_EQ(view.identityQuality, IdentityQuality::stable);
    EXPECT_EQ(view.title, "Activity");
    EXPECT_EQ(view.metadata, (Metadata{{"app", "slack"},
                                       {"surface", "workspace_activity-inbox"},
                                       {"site_name", "Slack \u00B7 Acme"},
                                       {"identity_basis", "workspace_view_name"}}));
    EXPECT_EQ(view.sourceNodes, std::vector<NodeId>{NodeId(0)});
    // The view's key is the messages' conversation identity.
    EXPECT_EQ(tail(outcome), expectedMessages(t, view.itemKey, "workspace-view"));
}

TEST(SlackView, DraftsViewWithoutMessages) {
    const SemanticTree t = tree({slackWindow("Drafts & sent - Acme - 1 new item - Slack", {})});
    const ParseOutcome outcome = parseSlack(t);
    ASSERT_EQ(outcome.outcomeCase(), ParseOutcome::Case::handled);
    ASSERT_EQ(outcome.items().size(), 1u);
    EXPECT_EQ(outcome.items()[0].title, "Drafts & sent");
    EXPECT_EQ(outcome.items()[0].metadata.at("surface"), "workspace_drafts");
}

TEST(SlackView, TheMainWindowMarkerMakesNoView) {
    const std::string title = "Threads - Acme - Slack [Main] \U0001F3E0";
    EXPECT_EQ(parseSlack(tree({slackWindow(title, {})})).outcomeCase(), ParseOutcome::Case::notHandled);
    const ParseOutcome withMessages = parseSlack(tree({slackWindow(title, {contentList("Threads", threeMessages())})}));
    ASSERT_EQ(withMessages.outcomeCase(), ParseOutcome::Case::handled);
    EXPECT_EQ(withMessages.items()[0].itemKey, "slack:conversation:threads");
}

// ---- The fallback conversation ----

TEST(SlackFallback, ConversationNamedAfterTheMessageList) {
    const SemanticTree t = tree({slackWindow("Slack", {contentList("design-team", threeMessages())})});
    const ParseOutcome outcome = parseSlack(t);
    ASSERT_EQ(outcome.outcomeCase(), ParseOutcome::Case::handled);
    ASSERT_EQ(outcome.items().size(), 4u);
    const SemanticItem& item = outcome.items()[0];
    EXPECT_EQ(item.localID, "conversation");
    EXPECT_EQ(item.kind, SemanticKind::conversation);
    EXPECT_EQ(item.itemKey, "slack:conversation:design-team");
    EXPECT_EQ(item.identityQuality, IdentityQuality::derived);
    EXPECT_EQ(item.title, "design-team");
    EXPECT_EQ(item.metadata, (Metadata{{"app", "slack"}, {"surface", "native_accessibility"}}));
    EXPECT_EQ(item.sourceNodes, std::vector<NodeId>{NodeId(2)});
    EXPECT_EQ(tail(outcome), expectedMessages(t, "design-team", "conversation"));
}

TEST(SlackFallback, NamesAndCandidates) {
    struct Case {
        std::string name;
        std::vector<N> roots;
        std::optional<std::string> key;  // none: not handled
        std::size_t messages;
    };
    std::vector<Case> cases;
    // The first list with a label names the conversation.
    cases.push_back({"second list labelled",
                     {slackWindow("Slack", {contentList(std::nullopt, {}), contentList("Design Team!", threeMessages())})},
                     "slack:conversation:design-team",
                     3});
    // Without a label, the first root title; without a window, still read.
    cases.push_back({"root title", {slackWindow("Preferences", {contentList(std::nullopt, threeMessages())})},
                     "slack:conversation:preferences", 3});
    cases.push_back({"no window", {N("AXGroup", {}, {contentList("ops", threeMessages())})}, "slack:conversation:ops", 3});
    // Lists without message groups: every group of the window is a candidate.
    cases.push_back({"groups outside the list",
                     {slackWindow("Slack", {contentList("ops", {N("AXStaticText", {.text = "x"})}), N("AXGroup", {}, threeMessages())})},
                     "slack:conversation:ops",
                     3});
    // Groups in lists of another kind are candidates only beside a content list.
    cases.push_back({"no content list", {slackWindow("Slack", {N("AXList", {}, threeMessages())})}, std::nullopt, 0});
    cases.push_back({"groups without text", {slackWindow("Slack", {contentList("ops", {N("AXGroup", {.subrole = "AXDocument"})})})},
                     std::nullopt, 0});
    for (const Case& c : cases) {
        const ParseOutcome outcome = parseSlack(tree(c.roots));
        if (!c.key) {
            EXPECT_EQ(outcome.outcomeCase(), ParseOutcome::Case::notHandled) << c.name;
            continue;
        }
        ASSERT_EQ(outcome.outcomeCase(), ParseOutcome::Case::handled) << c.name;
        EXPECT_EQ(outcome.items()[0].itemKey, *c.key) << c.name;
        EXPECT_EQ(outcome.items().size(), 1 + c.messages) << c.name;
    }
}

TEST(SlackFallback, OnlyTheFirst127GroupsAreRead) {
    // Ten groups without text, then 190 messages: of the first 127 groups, 117 give a message.
    std::vector<N> groups;
    for (int i = 0; i < 10; ++i) groups.push_back(N("AXGroup", {.subrole = "AXDocument"}, {N("AXButton", {.text = "Reply"})}));
    for (int i = 0; i < 190; ++i) groups.push_back(message("Ana", "10:42 AM", "Note " + std::to_string(i)));
    const ParseOutcome outcome = parseSlack(tree({slackWindow("Slack", {contentList("ops", std::move(groups))})}));
    ASSERT_EQ(outcome.outcomeCase(), ParseOutcome::Case::handled);
    ASSERT_EQ(outcome.items().size(), 1u + 117u);
    EXPECT_EQ(outcome.items().back().body, "Note 116");
}

TEST(SlackFallback, GroupsOfNestedListsCountOncePerList) {
    const N inner = contentList("inner", {message("Ana", "10:42 AM", "Nested")});
    const ParseOutcome outcome = parseSlack(tree({slackWindow("Slack", {contentList("outer", {inner})})}));
    ASSERT_EQ(outcome.outcomeCase(), ParseOutcome::Case::handled);
    ASSERT_EQ(outcome.items().size(), 3u);
    EXPECT_EQ(outcome.items()[1].body, "Nested");
    EXPECT_EQ(outcome.items()[2].body, "Nested");
    // The same message twice: the second is told apart by its rank among identical messages.
    EXPECT_NE(outcome.items()[1].itemKey, outcome.items()[2].itemKey);
}

// ---- Files of the web client ----

N radio(std::string name, bool selected) {
    return N("AXRadioButton", {.text = std::move(name), .flags = selected ? CapturedNodeFlags::selected : std::uint16_t(0)});
}

struct Canvas {
    std::string type = "doc";
    int selectedEntries = 1;
    std::string entryID = "F056EF";
    int toolbars = 1;
    bool toolbarByDescription = false;
    int editors = 1;
    std::string editorDescription = "Q3 plan ; editing enabled";
    int selectedWorkspaces = 1;
    int listTitles = 1;
};

SemanticTree fileWindow(const Canvas& c) {
    const bool canvas = c.type == "doc";
    const std::string label = canvas ? "Canvas" : "List";
    std::vector<N> sidebar;
    sidebar.push_back(N("AXGroup", {.description = "Notes, " + label + ", 1 of 3", .domIdentifier = "F000AA",
                                    .classes = {"p-browse_sidebar__item_container"}}));
    for (int i = 0; i < c.selectedEntries; ++i)
        sidebar.push_back(N("AXGroup", {.description = "Q3 plan, " + label + ", Selected, 2 of 3", .domIdentifier = c.entryID,
                                        .classes = {"p-browse_sidebar__item_container"}}));
    Attrs toolbar;
    if (c.toolbarByDescription) toolbar.description = label + " Actions";
    else toolbar.text = label + " Actions";
    std::vector<N> pane;
    for (int i = 0; i < c.toolbars; ++i) pane.push_back(N("AXToolbar", toolbar, {N("AXButton", {.text = "Share"})}));
    if (canvas) {
        for (int i = 0; i < c.editors; ++i)
            pane.push_back(N("AXTextArea", {.value = "  Goals\nShip it \n", .description = c.editorDescription,
                                            .classes = {"document-content", "ql-editor"}}));
    } else {
        std::vector<N> header;
        for (int i = 0; i < c.listTitles; ++i) header.push_back(N("AXStaticText", {.text = " Roadmap "}));
        header.push_back(N("AXToolbar", toolbar));
        pane = {N("AXGroup", {}, std::move(header))};
    }
    std::vector<N> switcher;
    for (int i = 0; i < 3; ++i) switcher.push_back(radio(i == 0 ? "Acme" : "Other " + std::to_string(i), i < c.selectedWorkspaces));
    const std::string url = "https://app.slack.com/client/T012AB/unified-files/" + c.type + "/F056EF";
    return tree({slackWindow("Q3 plan - Acme - Slack",
                        {N("AXTabGroup", {.text = "Workspaces"}, std::move(switcher)),
                         slackPage(url, {N("AXGroup", {.text = "Files"}, std::move(sidebar)),
                                    N("AXGroup", {.classes = {"p-view_contents", "p-view_contents--primary"}}, std::move(pane))})})});
}

TEST(SlackFile, CanvasWithItsEditor) {
    const SemanticTree t = fileWindow({});
    const ParseOutcome outcome = parseSlack(t);
    ASSERT_EQ(outcome.outcomeCase(), ParseOutcome::Case::handled);
    ASSERT_EQ(outcome.items().size(), 1u);
    const SemanticItem& item = outcome.items()[0];
    EXPECT_EQ(item.localID, "file");
    EXPECT_EQ(item.kind, SemanticKind::document);
    EXPECT_EQ(item.itemKey, "slack:canvas:T012AB:F056EF");
    EXPECT_EQ(item.identityQuality, IdentityQuality::stable);
    EXPECT_EQ(item.title, "Q3 plan");
    EXPECT_EQ(item.body, "Goals\nShip it");
    EXPECT_EQ(item.metadata, (Metadata{{"app", "slack"},
                                       {"surface", "canvas"},
                                       {"identity_basis", "slack_file_ids"},
                                       {"site_name", "Slack \u00B7 Acme"}}));
    const NodeId page = nodeWith(t, "AXWebArea");
    const NodeId editor = nodeWith(t, "AXTextArea");
    EXPECT_EQ(item.sourceNodes, (std::vector<NodeId>{NodeId(0), page, editor}));
}

TEST(SlackFile, CanvasFallsBackToItsLabel) {
    struct Case {
        std::string name;
        Canvas canvas;
        bool body;
    };
    std::vector<Case> cases;
    Canvas c;
    c.selectedEntries = 0;
    cases.push_back({"entry not visible", c, false});
    c = {};
    c.selectedEntries = 2;
    cases.push_back({"two selected entries", c, false});
    c = {};
    c.entryID = "F999";
    cases.push_back({"another file selected", c, false});
    c = {};
    c.toolbars = 2;
    cases.push_back({"two toolbars", c, false});
    c = {};
    c.toolbars = 0;
    cases.push_back({"no toolbar", c, false});
    c = {};
    c.editors = 2;
    cases.push_back({"two editors", c, false});
    c = {};
    c.editorDescription = "Q3 plan";
    cases.push_back({"editor without its ending", c, true});
    c = {};
    c.editorDescription = " ; editing enabled";
    cases.push_back({"editor without a name", c, true});
    for (const Case& k : cases) {
        const SemanticTree t = fileWindow(k.canvas);
        const ParseOutcome outcome = parseSlack(t);
        ASSERT_EQ(outcome.outcomeCase(), ParseOutcome::Case::handled) << k.name;
        const SemanticItem& item = outcome.items()[0];
        EXPECT_EQ(item.itemKey, "slack:canvas:T012AB:F056EF") << k.name;
        EXPECT_EQ(item.title, "Canvas") << k.name;
        EXPECT_EQ(item.metadata.at("title_source"), "fallback") << k.name;
        EXPECT_EQ(item.body, k.body ? std::optional<std::string>("Goals\nShip it") : std::nullopt) << k.name;
        EXPECT_EQ(item.sourceNodes.size(), k.body ? 3u : 2u) << k.name;
    }
}

TEST(SlackFile, Lists) {
    Canvas list;
    list.type = "list";
    const SemanticTree t = fileWindow(list);
    const ParseOutcome outcome = parseSlack(t);
    ASSERT_EQ(outcome.outcomeCase(), ParseOutcome::Case::handled);
    const SemanticItem& item = outcome.items()[0];
    EXPECT_EQ(item.kind, SemanticKind::page);
    EXPECT_EQ(item.itemKey, "slack:list:T012AB:F056EF");
    EXPECT_EQ(item.title, "Roadmap");
    EXPECT_EQ(item.body, std::nullopt);
    EXPECT_EQ(item.metadata.count("title_source"), 0u);
    EXPECT_EQ(item.metadata.at("surface"), "list");
    EXPECT_EQ(item.sourceNodes, (std::vector<NodeId>{NodeId(0), nodeWith(t, "AXWebArea"), nodeWith(t, "AXStaticText", " Roadmap ")}));

    // A toolbar without text is known by its label.
    list.toolbarByDescription = true;
    EXPECT_EQ(parseSlack(fileWindow(list)).items()[0].title, "Roadmap");

    list.toolbarByDescription = false;
    list.listTitles = 2;
    const ParseOutcome twoTitles = parseSlack(fileWindow(list));
    EXPECT_EQ(twoTitles.items()[0].title, "List");
    EXPECT_EQ(twoTitles.items()[0].metadata.at("title_source"), "fallback");
}

TEST(SlackFile, WorkspaceNameOnlyWhenOneIsSelected) {
    for (int selected : {0, 2}) {
        Canvas c;
        c.selectedWorkspaces = selected;
        const ParseOutcome outcome = parseSlack(fileWindow(c));
        ASSERT_EQ(outcome.outcomeCase(), ParseOutcome::Case::handled);
        EXPECT_EQ(outcome.items()[0].metadata.count("site_name"), 0u) << selected;
        EXPECT_EQ(outcome.items()[0].title, "Q3 plan") << selected;
    }
}

TEST(SlackFile, LongCanvasesAreCut) {
    const std::string text(70000, 'x');
    const SemanticTree t = tree({slackWindow("Plan - Acme - Slack",
                                        {slackPage("https://app.slack.com/client/T012AB/unified-files/doc/F056EF",
                                              {N("AXGroup", {.description = "Plan, Canvas, Selected, 1 of 1", .domIdentifier = "F056EF",
                                                             .classes = {"p-browse_sidebar__item_container"}}),
                                               N("AXGroup", {.classes = {"p-view_contents--primary"}},
                                                 {N("AXToolbar", {.text = "Canvas Actions"}),
                                                  N("AXTextArea", {.value = text, .description = std::string(5000, 'T') + "; editing enabled",
                                                                   .classes = {"document-content"}})})})})});
    const ParseOutcome outcome = parseSlack(t);
    ASSERT_EQ(outcome.outcomeCase(), ParseOutcome::Case::handled);
    EXPECT_EQ(outcome.items()[0].body->size(), 49152u);
    EXPECT_EQ(outcome.items()[0].title->size(), 2048u);
}

// ---- Activity ----

TEST(SlackActivity, Attribution) {
    using C = ActivityPolicy::Attribution::Case;
    SemanticItem selected;
    selected.itemKey = "slack:conversation:T012AB:C034CD";
    struct Case {
        std::string window;
        std::optional<std::string> url;
        bool withSelected;
        std::optional<std::string> documentPath;
        C expected;
    };
    const Case cases[] = {
        {"Slack", std::nullopt, false, std::nullopt, C::omit},
        {"", std::nullopt, false, std::nullopt, C::omit},
        {"general (Channel) - Acme - Slack", std::nullopt, false, std::nullopt, C::omit},
        {"Activity - Acme - 2 new items - Slack", std::nullopt, false, std::nullopt, C::omit},
        {"Preferences", std::nullopt, false, std::nullopt, C::automatic},
        {"Preferences", channelURL, false, std::nullopt, C::omit},
        {"Preferences", "https://app.slack.com/client/T012AB/unified-files/list/F056EF", false, std::nullopt, C::omit},
        {"Preferences", "https://example.com/", false, std::nullopt, C::automatic},
        {"Slack ", std::nullopt, false, std::nullopt, C::automatic},
        // A selected item or a document always leaves the decision to the store.
        {"Slack", std::nullopt, true, std::nullopt, C::automatic},
        {"general (Channel) - Acme - Slack", channelURL, true, std::nullopt, C::automatic},
        {"Slack", std::nullopt, false, "/home/ana/plan.txt", C::automatic},
    };
    const SlackParser parser;
    for (const Case& c : cases) {
        ActivityInput input = activityFor(slackApp(), c.window, c.url);
        if (c.withSelected) input.selected = selected;
        input.documentPath = c.documentPath;
        const auto policy = parser.activity(input);
        ASSERT_TRUE(policy) << c.window;
        EXPECT_EQ(policy->attribution.attributionCase(), c.expected) << c.window << " " << c.url.value_or("-");
        EXPECT_EQ(policy->sourceName, std::nullopt);
        EXPECT_FALSE(policy->requiresPlayback);
    }
    EXPECT_EQ(parser.activityKind(slackApp(), "x", {}), std::nullopt);
}

// ---- Captured windows ----

TEST(SlackCapturedWindows, Channel) {
    const CapturedWindow window = loadWindow("app-slack-channel");
    const SemanticTree t = window.tree();
    ASSERT_GT(t.count(), 900u);
    const ParseOutcome outcome = runParser(SlackParser(), window.context(t), t);
    ASSERT_EQ(outcome.outcomeCase(), ParseOutcome::Case::handled);
    ASSERT_EQ(outcome.items().size(), 41u);
    const SemanticItem& channel = outcome.items()[0];
    EXPECT_EQ(channel.itemKey, "slack:conversation:T012AB3CD:C034CD5EF");
    EXPECT_EQ(channel.title, "#general");
    EXPECT_EQ(channel.metadata.at("site_name"), "Slack \u00B7 Acme");
    for (std::size_t i = 1; i < outcome.items().size(); ++i) {
        const SemanticItem& m = outcome.items()[i];
        EXPECT_EQ(m.identityQuality, IdentityQuality::stable) << i;
        EXPECT_TRUE(m.metadata.at("message_id").starts_with("message-list_")) << i;
        ASSERT_TRUE(m.body);
        // Reactions, thread bars and message actions never enter a message.
        for (const std::string chrome : {"reactions", "replies", "View thread", "Reply in thread", "More actions"})
            EXPECT_EQ(m.body->find(chrome), std::string::npos) << i << " " << chrome;
    }
    // A message with its sender, and one where the client leaves the sender out.
    EXPECT_EQ(outcome.items()[1].actor, "Ann Lee");
    EXPECT_EQ(outcome.items()[1].metadata.at("raw_time_label"), "9:00 AM");
    EXPECT_EQ(outcome.items()[3].actor, std::nullopt);
    // A link whose text repeats the link's own is read once.
    EXPECT_EQ(std::count(outcome.items()[2].body->begin(), outcome.items()[2].body->end(), '\n'), 1);
    EXPECT_TRUE(outcome.items()[2].body->ends_with("\nharbour.example/plan"));
}

TEST(SlackCapturedWindows, CanvasActivityAndHuddle) {
    struct Case {
        std::string fixture;
        std::string key;
        std::string title;
        std::size_t items;
    };
    const Case cases[] = {
        {"app-slack-canvas", "slack:canvas:T012AB3CD:F056EF7GH", "Q3 promenade plan", 1},
        {"app-slack-activity", "slack:view:" + fingerprint({"Acme", "activity-inbox"}), "Activity", 25},
        {"app-slack-huddle", "slack:conversation:T012AB3CD:D07ANN1EE", "Ann Lee", 8},
    };
    for (const Case& c : cases) {
        const CapturedWindow window = loadWindow(c.fixture);
        const SemanticTree t = window.tree();
        const ParseOutcome outcome = runParser(SlackParser(), window.context(t), t);
        ASSERT_EQ(outcome.outcomeCase(), ParseOutcome::Case::handled) << c.fixture;
        EXPECT_EQ(outcome.items().size(), c.items) << c.fixture;
        EXPECT_EQ(outcome.items()[0].itemKey, c.key) << c.fixture;
        EXPECT_EQ(outcome.items()[0].title, c.title) << c.fixture;
        EXPECT_EQ(outcome.items()[0].metadata.at("site_name"), "Slack \u00B7 Acme") << c.fixture;
    }
    const CapturedWindow canvas = loadWindow("app-slack-canvas");
    const SemanticTree t = canvas.tree();
    const ParseOutcome outcome = SlackParser().parse(canvas.context(t), t);
    ASSERT_TRUE(outcome.items()[0].body);
    EXPECT_TRUE(outcome.items()[0].body->starts_with("The "));
    EXPECT_EQ(outcome.items()[0].metadata.count("title_source"), 0u);
}

}  // namespace
