#include "semantic/Parsers/Apps/ChatGptParser.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "semantic/Parsers/Apps/AppReading.hpp"
#include "semantic/Parsers/ParserKit.hpp"

using namespace semantic;
using namespace semantic::testing;

namespace {

const ChatGptParser chatGptParser;
const std::string uuid = "6F1C2A3B-4D5E-4F60-8A7B-9C0D1E2F3A4B";
const std::string lowerUuid = "6f1c2a3b-4d5e-4f60-8a7b-9c0d1e2f3a4b";
const std::vector<std::string> selectedRow{"sidebar-item",
                                           "data-[app-action-sidebar-thread-selected=true]:bg-primary-ghost-hover",
                                           "bg-primary-ghost-hover"};

AppIdentity desktop(std::string appID = "com.openai.chat") {
    AppIdentity app;
    app.platform = semantic::Platform::linux;
    app.appID = std::move(appID);
    app.displayName = "ChatGPT";
    return app;
}

N text(std::string value, Attrs attrs = {}) {
    attrs.value = std::move(value);
    return N("AXStaticText", std::move(attrs));
}
N chatGptHeading(std::string value) { return N("AXHeading", {.value = std::move(value)}); }
N chatGptButton(std::string label, std::vector<std::string> classes = {}) {
    return N("AXButton", {.description = std::move(label), .classes = std::move(classes)});
}
N chatGptPopUp(std::string label) { return N("AXPopUpButton", {.description = std::move(label)}); }
N turns() { return N("AXGroup", {}, {chatGptHeading("You said:"), text("Plan it"), chatGptHeading("ChatGPT said:"), text("Here is a plan")}); }

ParseOutcome chatGptParseWindow(const std::string& name) {
    const CapturedWindow window = loadWindow(name);
    const SemanticTree t = window.tree();
    return runParser(chatGptParser, window.context(t), t);
}

std::string chatGptMeta(const SemanticItem& item, const std::string& key) {
    const auto found = item.metadata.find(key);
    return found == item.metadata.end() ? std::string("<none>") : found->second;
}

TEST(ChatGptParser, Manifest) {
    const ParserManifest& m = chatGptParser.manifest();
    EXPECT_EQ(m.id, "app.chatgpt.turn_markers");
    EXPECT_EQ(m.parserVersion, "13");
    EXPECT_EQ(m.schemaVersion, 1);
    EXPECT_EQ(m.scope, ParserScope::app);
    EXPECT_EQ(m.platforms, (std::vector<semantic::Platform>{semantic::Platform::macos, semantic::Platform::windows,
                                                            semantic::Platform::linux}));
    EXPECT_EQ(m.appIDs, (std::vector<std::string>{"com.openai.codex", "com.openai.chat"}));
    EXPECT_EQ(m.executables, (std::vector<std::string>{"ChatGPT", "ChatGPT.exe", "chatgpt"}));
    EXPECT_EQ(m.urlPatterns, std::vector<std::string>{R"(^https://chatgpt\.com/)"});
    using enum AccessibilityAttribute;
    EXPECT_EQ(m.requiredAttributes,
              (std::vector<AccessibilityAttribute>{title, description, value, children, identifier, domIdentifier, domClasses}));
    EXPECT_EQ(m.appVersion, AppVersionRequirement::any());
    EXPECT_EQ(m.supportedKinds, (std::vector<SemanticKind>{SemanticKind::conversation, SemanticKind::message}));
    EXPECT_EQ(m.priority, 100);
}

TEST(ChatGptParser, DesktopWindowReadsTurnsUnderTheToolbarTitle) {
    const CapturedWindow window = loadWindow("app-chatgpt-desktop");
    const SemanticTree t = window.tree();
    const ParseOutcome outcome = runParser(chatGptParser, window.context(t), t);
    ASSERT_EQ(outcome.outcomeCase(), ParseOutcome::Case::handled);
    const auto& items = outcome.items();
    ASSERT_EQ(items.size(), 41u);
    const SemanticItem& conversation = items.front();
    EXPECT_EQ(conversation.itemKey, "chatgpt:conversation:" + nativeKey("Harbour walk plan"));
    EXPECT_EQ(conversation.identityQuality, IdentityQuality::derived);
    EXPECT_EQ(conversation.title, "Harbour walk plan");
    EXPECT_EQ(chatGptMeta(conversation, "title_source"), "<none>");
    EXPECT_EQ(chatGptMeta(conversation, "surface"), "actor_delimited_turns");
    EXPECT_EQ(chatGptMeta(conversation, "app"), "ChatGPT");
    // The chat is the selected chat of the sidebar's chat section, outside every project folder.
    EXPECT_EQ(chatGptMeta(conversation, "activity_chat"), "selected_sidebar");
    EXPECT_EQ(chatGptMeta(conversation, "project"), "<none>");
    ASSERT_EQ(conversation.sourceNodes.size(), 2u);
    EXPECT_EQ(t.content(conversation.sourceNodes[0]), "You said:");
    EXPECT_EQ(t.content(conversation.sourceNodes[1]), "Harbour walk plan");
    EXPECT_EQ(items[1].actor, "[user]");
    EXPECT_EQ(items[2].actor, "ChatGPT");
    for (std::size_t i = 1; i < items.size(); ++i) {
        const std::string& body = *items[i].body;
        for (const char* control : {"Copy", "Good response", "Share", "More actions", "Ask anything"})
            EXPECT_EQ(body.find(control), std::string::npos) << i << " " << body;
    }
    EXPECT_EQ(items[2].body->find('\n') != std::string::npos, true);  // the answer's paragraphs and list
}

TEST(ChatGptParser, CodexWindowNamesTheToolbarsProject) {
    const ParseOutcome outcome = chatGptParseWindow("app-codex-desktop");
    ASSERT_EQ(outcome.outcomeCase(), ParseOutcome::Case::handled);
    const SemanticItem& conversation = outcome.items().front();
    EXPECT_EQ(conversation.title, "promenade-site task 3");
    EXPECT_EQ(chatGptMeta(conversation, "project"), "promenade-site");
    EXPECT_EQ(chatGptMeta(conversation, "activity_chat"), "<none>");
}

TEST(ChatGptParser, ChromeConversationIsKeyedByItsAddress) {
    const ParseOutcome outcome = chatGptParseWindow("app-chatgpt-chrome");
    ASSERT_EQ(outcome.outcomeCase(), ParseOutcome::Case::handled);
    const SemanticItem& conversation = outcome.items().front();
    EXPECT_EQ(conversation.itemKey, "chatgpt:conversation:" + lowerUuid);
    EXPECT_EQ(conversation.identityQuality, IdentityQuality::stable);
    EXPECT_EQ(conversation.title, "ChatGPT");
    EXPECT_EQ(chatGptMeta(conversation, "title_source"), "fallback");
    EXPECT_EQ(chatGptMeta(conversation, "project"), "<none>");
    EXPECT_EQ(outcome.items().size(), 41u);
}

TEST(ChatGptParser, ConversationIDOfAnAddress) {
    const std::pair<std::optional<std::string>, std::optional<std::string>> cases[] = {
        {"https://chatgpt.com/c/" + uuid, lowerUuid},
        {"HTTPS://ChatGPT.com/c/" + lowerUuid, lowerUuid},
        {"https://chatgpt.com:443/c/" + uuid + "?model=x#end", lowerUuid},
        {"https://chatgpt.com/c/" + uuid + "/", std::nullopt},
        {"https://chatgpt.com:8443/c/" + uuid, std::nullopt},
        {"https://chatgpt.com/g/" + uuid, std::nullopt},
        {"https://chatgpt.com/x/c/" + uuid, std::nullopt},
        {"https://chatgpt.com//c/" + uuid, std::nullopt},
        {"http://chatgpt.com/c/" + uuid, std::nullopt},
        {"https://me:pw@chatgpt.com/c/" + uuid, std::nullopt},
        {"https://chat.example.com/c/" + uuid, std::nullopt},
        {"https://chatgpt.com/c/" + uuid.substr(1), std::nullopt},
        {"https://chatgpt.com/c/{" + uuid.substr(2) + "}", std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto& [address, expected] : cases)
        EXPECT_EQ(ChatGptParser::conversationID(address), expected) << address.value_or("<none>");
}

TEST(ChatGptParser, ChromeTurnsWithoutHeaderAndTheEmptyConversationPage) {
    const SemanticTree withTurns = tree({N("AXWindow", {}, {N("AXWebArea", {.text = "ChatGPT"}, {turns()})})});
    const ParseOutcome handled = runParser(chatGptParser, contextFor(chromeApp("https://chatgpt.com/c/" + uuid), withTurns), withTurns);
    ASSERT_EQ(handled.outcomeCase(), ParseOutcome::Case::handled);
    EXPECT_EQ(handled.items().front().itemKey, "chatgpt:conversation:" + lowerUuid);
    EXPECT_EQ(chatGptMeta(handled.items().front(), "title_source"), "fallback");

    // The page has not rendered a turn yet: the address alone names the conversation.
    const SemanticTree page = tree({N("AXWindow", {}, {N("AXWebArea", {.text = "Tide tables"}, {text("Loading")})})});
    const ParseOutcome empty = runParser(chatGptParser, contextFor(chromeApp("https://chatgpt.com/c/" + uuid), page), page);
    ASSERT_EQ(empty.outcomeCase(), ParseOutcome::Case::handled);
    ASSERT_EQ(empty.items().size(), 1u);
    const SemanticItem& item = empty.items().front();
    EXPECT_EQ(item.itemKey, "chatgpt:conversation:" + lowerUuid);
    EXPECT_EQ(item.identityQuality, IdentityQuality::stable);
    EXPECT_EQ(item.title, "Tide tables");
    EXPECT_EQ(chatGptMeta(item, "surface"), "current_conversation_url");
    EXPECT_EQ(chatGptMeta(item, "title_source"), "<none>");
    EXPECT_EQ(item.sourceNodes, std::vector<NodeId>{NodeId(1)});

    const SemanticTree bare = tree({N("AXWindow", {}, {N("AXGroup")})});
    const ParseOutcome windowOnly = runParser(chatGptParser, contextFor(chromeApp("https://chatgpt.com/c/" + uuid), bare), bare);
    ASSERT_EQ(windowOnly.outcomeCase(), ParseOutcome::Case::handled);
    EXPECT_EQ(windowOnly.items().front().title, "ChatGPT");
    EXPECT_EQ(chatGptMeta(windowOnly.items().front(), "title_source"), "fallback");
    EXPECT_EQ(windowOnly.items().front().sourceNodes, std::vector<NodeId>{NodeId(0)});
}

TEST(ChatGptParser, DesktopTurnsWithoutAnyHeader) {
    const SemanticTree t = tree({N("AXGroup", {}, {turns()})});
    const ParseOutcome outcome = runParser(chatGptParser, contextFor(desktop(), t), t);
    ASSERT_EQ(outcome.outcomeCase(), ParseOutcome::Case::handled);
    const SemanticItem& conversation = outcome.items().front();
    EXPECT_EQ(conversation.title, "ChatGPT");
    EXPECT_EQ(conversation.itemKey, "chatgpt:conversation:" + nativeKey("ChatGPT"));
    EXPECT_EQ(chatGptMeta(conversation, "title_source"), "<none>");
    EXPECT_EQ(conversation.sourceNodes.size(), 1u);
}

TEST(ChatGptParser, CodexPreviewWithoutTurns) {
    const auto window = [](std::vector<N> page) {
        return tree({N("AXWindow", {.title = "Codex"}, {N("AXWebArea", {.text = "Codex"}, std::move(page))})});
    };
    const SemanticTree preview =
        window({N("AXGroup", {.classes = {"sidebar"}}, {chatGptButton("Copy response")}),
                text("Fix login", {.domIdentifier = "conversation-title"}), text("Looks good"), chatGptButton("Copy response")});
    const ParseOutcome outcome = runParser(chatGptParser, contextFor(desktop("com.openai.codex"), preview), preview);
    ASSERT_EQ(outcome.outcomeCase(), ParseOutcome::Case::handled);
    ASSERT_EQ(outcome.items().size(), 1u);
    const SemanticItem& item = outcome.items().front();
    EXPECT_EQ(item.itemKey, "chatgpt:conversation:fix-login");
    EXPECT_EQ(item.identityQuality, IdentityQuality::derived);
    EXPECT_EQ(chatGptMeta(item, "surface"), "conversation_preview");
    EXPECT_EQ(chatGptMeta(item, "continuation"), "only");
    EXPECT_EQ(item.sourceNodes, std::vector<NodeId>{nodeWith(preview, "AXStaticText")});

    // The only preview control in the sidebar does not count.
    const SemanticTree sidebarOnly =
        window({N("AXGroup", {.classes = {"sidebar"}}, {chatGptButton("Copy response")}),
                text("Fix login", {.domIdentifier = "conversation-title"})});
    EXPECT_EQ(runParser(chatGptParser, contextFor(desktop("com.openai.codex"), sidebarOnly), sidebarOnly).outcomeCase(),
              ParseOutcome::Case::notHandled);
    // No findable title: the window and page contents are no titles.
    const SemanticTree untitled = tree({N("AXWindow", {.title = "ChatGPT"}, {N("AXWebArea", {.text = "ChatGPT"}, {chatGptButton("Copy response")})})});
    EXPECT_EQ(runParser(chatGptParser, contextFor(desktop(), untitled), untitled).outcomeCase(), ParseOutcome::Case::notHandled);
}

TEST(ChatGptParser, HomeScreens) {
    struct Case {
        std::string name;
        std::vector<N> page;
        ParseOutcome::Case desktopAnswer;
        ParseOutcome::Case codexAnswer;
    };
    const N codexSwitch = chatGptButton("Switch mode, current mode: Codex");
    const Case cases[] = {
        {"chat home", {chatGptButton("New chat"), chatGptButton("Search")}, ParseOutcome::Case::empty, ParseOutcome::Case::empty},
        {"codex home", {chatGptButton("New chat"), chatGptButton("Search"), codexSwitch}, ParseOutcome::Case::empty,
         ParseOutcome::Case::empty},
        {"codex home with a composer", {chatGptButton("New chat"), chatGptButton("Search"), codexSwitch, N("AXTextArea")},
         ParseOutcome::Case::notHandled, ParseOutcome::Case::notHandled},
        // A "Chat actions" control that gives no header (in the sidebar) still tells a chat apart.
        {"codex home with chat actions",
         {chatGptButton("New chat"), chatGptButton("Search"), codexSwitch, N("AXGroup", {.classes = {"sidebar"}}, {chatGptPopUp("Chat actions")})},
         ParseOutcome::Case::notHandled, ParseOutcome::Case::notHandled},
        {"a response control", {chatGptButton("New chat"), chatGptButton("Search"), chatGptButton("Regenerate")},
         ParseOutcome::Case::notHandled, ParseOutcome::Case::notHandled},
        {"no search", {chatGptButton("New chat")}, ParseOutcome::Case::notHandled, ParseOutcome::Case::notHandled},
    };
    for (const auto& c : cases) {
        const SemanticTree t = tree({N("AXWindow", {}, {N("AXWebArea", {}, c.page)})});
        EXPECT_EQ(runParser(chatGptParser, contextFor(desktop(), t), t).outcomeCase(), c.desktopAnswer) << c.name;
        EXPECT_EQ(runParser(chatGptParser, contextFor(desktop("com.openai.codex"), t), t).outcomeCase(), c.codexAnswer) << c.name;
        // In Chrome a page without turns and without a conversation address is never handled.
        EXPECT_EQ(runParser(chatGptParser, contextFor(chromeApp("https://chatgpt.com/"), t), t).outcomeCase(),
                  ParseOutcome::Case::notHandled)
            << c.name;
    }
    const SemanticTree noPage = tree({N("AXWindow", {}, {chatGptButton("New chat"), chatGptButton("Search")})});
    EXPECT_EQ(runParser(chatGptParser, contextFor(desktop(), noPage), noPage).outcomeCase(), ParseOutcome::Case::notHandled);
    EXPECT_EQ(chatGptParseWindow("app-chatgpt-home").outcomeCase(), ParseOutcome::Case::empty);
}

TEST(ConversationHeader, MarkedTitleThenActionsButtonThenScope) {
    using Header = ChatGptParser::Header;
    const auto titleOf = [](const std::optional<Header>& h) { return h ? h->title : std::string("<none>"); };
    // A marked title inside a sidebar is no header; the one outside is.
    const SemanticTree marked = tree({N("AXWebArea", {.text = "Page"}, {
        N("AXGroup", {.classes = {"sidebar"}}, {text("Old chat", {.domIdentifier = "conversation-title"})}),
        text("Trip", {.classes = {"conversation-title"}}), turns()})});
    const NodeId anchor = nodeWith(marked, "AXHeading");
    EXPECT_EQ(titleOf(ChatGptParser::conversationHeader(marked, anchor, false, false)), "Trip");

    // Two marked titles fall through to the text before the actions button.
    const SemanticTree twoMarked = tree({N("AXWebArea", {.text = "Page"}, {
        text("One", {.domIdentifier = "conversation-title"}), text("Two", {.domIdentifier = "conversation-title"}),
        text("Trip"), chatGptButton("Chat actions"), turns()})});
    EXPECT_EQ(titleOf(ChatGptParser::conversationHeader(twoMarked, nodeWith(twoMarked, "AXHeading"), false, false)), "Trip");

    // An actions button after the anchor counts only when following buttons are allowed.
    const SemanticTree following = tree({N("AXWebArea", {.text = "Page"}, {turns(), text("Trip"), chatGptButton("Chat actions")})});
    const NodeId first = nodeWith(following, "AXHeading");
    EXPECT_EQ(titleOf(ChatGptParser::conversationHeader(following, first, false, false)), "Page");
    EXPECT_EQ(titleOf(ChatGptParser::conversationHeader(following, first, true, false)), "Trip");

    // "ChatGPT" before the button is no title: the scope root's own content, else none.
    const SemanticTree generic = tree({N("AXWebArea", {.text = "ChatGPT"}, {text("ChatGPT"), chatGptButton("Chat actions"), turns()})});
    EXPECT_EQ(titleOf(ChatGptParser::conversationHeader(generic, nodeWith(generic, "AXHeading"), false, false)), "<none>");
    const SemanticTree genericTitled =
        tree({N("AXWebArea", {.text = "Tides"}, {text("ChatGPT"), chatGptButton("Chat actions"), turns()})});
    EXPECT_EQ(titleOf(ChatGptParser::conversationHeader(genericTitled, nodeWith(genericTitled, "AXHeading"), false, false)),
              "Tides");
}

TEST(ConversationHeader, NativeToolbarTitleGroupAndWindowFallback) {
    using Header = ChatGptParser::Header;
    const auto titleOf = [](const std::optional<Header>& h) { return h ? h->title : std::string("<none>"); };
    const auto window = [](std::vector<N> group) {
        return tree({N("AXWindow", {.title = "Window title"}, {N("AXWebArea", {.text = "Codex"}, {
            N("AXToolbar", {.description = "Chat toolbar"}, {N("AXGroup", {}, std::move(group)), chatGptButton("Cloud chat"),
                                                             N("AXGroup", {}, {chatGptPopUp("Chat actions")})}),
            turns()})})});
    };
    const SemanticTree one = window({text("Fix login")});
    EXPECT_EQ(titleOf(ChatGptParser::conversationHeader(one, nodeWith(one, "AXHeading"), false, true)), "Fix login");
    // Two texts in the group: the scope root is tried next, and "Codex" is a title there.
    const SemanticTree two = window({text("Fix login"), text("Draft")});
    EXPECT_EQ(titleOf(ChatGptParser::conversationHeader(two, nodeWith(two, "AXHeading"), false, true)), "Codex");

    // No page at all: every node is the scope; the native reading ends at the window root.
    const SemanticTree noPage = tree({N("AXWindow", {.title = "Window title"}, {turns()})});
    EXPECT_EQ(titleOf(ChatGptParser::conversationHeader(noPage, nodeWith(noPage, "AXHeading"), false, false)), "<none>");
    EXPECT_EQ(titleOf(ChatGptParser::conversationHeader(noPage, nodeWith(noPage, "AXHeading"), false, true)),
              "Window title");
}

// The chat section with the row of `title`, and the toolbar showing `title`.
struct SidebarLayout {
    std::string title = "Fix login";
    bool inFolder = false;
    bool projectImage = false;
    int newChatButtons = 1;
    std::vector<std::string> rowClasses = selectedRow;
};

SemanticTree sidebarWindow(const SidebarLayout& l) {
    std::vector<N> section{chatGptPopUp("Chat sidebar options")};
    for (int i = 0; i < l.newChatButtons; ++i) section.push_back(chatGptButton("New chat"));
    std::vector<N> folder{chatGptPopUp("Project actions for tolvi")};
    (l.inFolder ? folder : section).push_back(chatGptButton(l.title, l.rowClasses));
    std::vector<N> bar;
    if (l.projectImage) bar.push_back(N("AXImage", {.description = "Project: tolvi"}));
    bar.push_back(N("AXGroup", {}, {text(l.title)}));
    bar.push_back(N("AXGroup", {}, {chatGptPopUp("Chat actions")}));
    return tree({N("AXWindow", {}, {N("AXWebArea", {}, {
        N("AXGroup", {.classes = {"app-shell-sidebar"}},
          {N("AXGroup", {.classes = {"group/nav-section"}}, section),
           N("AXGroup", {.value = "tolvi", .classes = {"group/cwd"}}, folder)}),
        N("AXToolbar", {.description = "Chat toolbar"}, bar)})})});
}

TEST(SelectedSidebarChat, OnlyTheSelectedChatOfTheChatSection) {
    struct Case {
        std::string name;
        SidebarLayout layout;
        bool expected;
    };
    const Case cases[] = {
        {"selected chat", {}, true},
        {"the title New chat", {.title = "New chat"}, false},
        {"a row in a project folder", {.inFolder = true}, false},
        {"a project image", {.projectImage = true}, false},
        {"two new-chat buttons", {.newChatButtons = 2}, false},
        {"row not selected", {.rowClasses = {"sidebar-item"}}, false},
    };
    for (const auto& c : cases) {
        const SemanticTree t = sidebarWindow(c.layout);
        EXPECT_EQ(ChatGptParser::selectedSidebarChat(t, c.layout.title), c.expected) << c.name;
    }
    EXPECT_FALSE(ChatGptParser::selectedSidebarChat(sidebarWindow({}), "Other"));
}

SemanticItem selectedConversation(std::string title, std::map<std::string, std::string> metadata) {
    SemanticItem item;
    item.localID = "conversation";
    item.kind = SemanticKind::conversation;
    item.itemKey = "chatgpt:conversation:x";
    item.title = std::move(title);
    item.metadata = std::move(metadata);
    return item;
}

TEST(ChatGptParser, ActivityOfTheDesktopApplications) {
    using Case = ActivityPolicy::Attribution::Case;
    // The chat application never omits for want of a selection; the coding companion does.
    EXPECT_EQ(chatGptParser.activity(activityFor(desktop("com.openai.chat"), "ChatGPT"))->attribution.attributionCase(), Case::automatic);
    EXPECT_EQ(chatGptParser.activity(activityFor(desktop("com.openai.codex"), "Codex"))->attribution.attributionCase(), Case::omit);
    EXPECT_EQ(chatGptParser.activity(activityFor(chromeApp("https://chatgpt.com/"), "ChatGPT")), std::nullopt);

    ActivityInput chat = activityFor(desktop("com.openai.codex"), "Codex");
    chat.selected = selectedConversation("Cafe\u0301 plan ", {{"activity_chat", "selected_sidebar"}});
    const auto policy = chatGptParser.activity(chat);
    ASSERT_TRUE(policy);
    EXPECT_EQ(policy->attribution, ActivityPolicy::Attribution::object("coding-chat:Caf\u00e9 plan ", "Caf\u00e9 plan "));
    EXPECT_EQ(policy->sourceName, std::nullopt);
    EXPECT_FALSE(policy->requiresPlayback);

    ActivityInput project = chat;
    project.selected->metadata["project"] = "tolvi";
    EXPECT_EQ(chatGptParser.activity(project)->attribution, ActivityPolicy::Attribution::object("coding-project:tolvi", "tolvi"));
}

TEST(ChatGptParser, ActivityKindOfCodingIdentities) {
    EXPECT_EQ(chatGptParser.activityKind(desktop(), "coding-project:tolvi", {}), ActivityKind::object(SemanticKind::task));
    EXPECT_EQ(chatGptParser.activityKind(desktop("com.openai.codex"), "coding-chat:Fix", {}),
              ActivityKind::object(SemanticKind::conversation));
    EXPECT_EQ(chatGptParser.activityKind(desktop(), "chatgpt:conversation:x", {}), std::nullopt);
    EXPECT_EQ(chatGptParser.activityKind(chromeApp("https://chatgpt.com/"), "coding-chat:Fix", {}), std::nullopt);
}

}  // namespace
