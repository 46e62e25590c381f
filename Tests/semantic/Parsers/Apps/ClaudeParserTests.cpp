#include "semantic/Parsers/Apps/ClaudeParser.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "semantic/Parsers/Apps/AppReading.hpp"
#include "semantic/Parsing/ValidatedProjection.hpp"
#include "semantic/Parsers/ParserKit.hpp"

using namespace semantic;
using namespace semantic::testing;

namespace {

const ClaudeParser claudeParser;
const std::string claudeLocalURL = "https://claude.ai/epitaxy/local_6F1C2A3B-4D5E-4F60-8A7B-9C0D1E2F3A4B";

AppIdentity claudeDesktopApp(std::optional<std::string> url = {}, semantic::Platform platform = semantic::Platform::linux) {
    AppIdentity app;
    app.platform = platform;
    app.appID = "com.anthropic.claudefordesktop";
    app.displayName = "Claude";
    app.browserURL = std::move(url);
    return app;
}

N claudeText(std::string value) { return N("AXStaticText", {.value = std::move(value)}); }
N heading(std::string value) { return N("AXHeading", {.value = std::move(value)}); }
N button(std::string label) { return N("AXButton", {.description = std::move(label)}); }
N popUp(std::string label) { return N("AXPopUpButton", {.description = std::move(label)}); }
N checkBox(std::string label) { return N("AXCheckBox", {.description = std::move(label)}); }
N textArea(std::string value) { return N("AXTextArea", {.value = std::move(value)}); }
N container(std::string marker, std::vector<N> children) {
    return N("AXGroup", {.classes = {"group", std::move(marker) + " relative"}}, std::move(children));
}
N page(std::vector<N> children) {
    return N("AXWindow", {.title = "Claude"}, {N("AXWebArea", {.text = "Trip planning"}, std::move(children))});
}
// The controls of the general coding layout, recognised with a "Session actions" anchor.
std::vector<N> codingControls() {
    return {button("Refactor parser"), popUp("Session actions"), checkBox("Terminal"), checkBox("Diff"),
            checkBox("Browser"),       popUp("Local"),           popUp("tolvi"),        N("AXComboBox", {.value = "main"}),
            popUp("Opus 4.1")};
}

ParseOutcome parse(const SemanticTree& t, AppIdentity app = claudeDesktopApp()) { return runParser(claudeParser, contextFor(std::move(app), t), t); }

std::string meta(const SemanticItem& item, const std::string& key) {
    const auto found = item.metadata.find(key);
    return found == item.metadata.end() ? std::string("<none>") : found->second;
}

TEST(ClaudeParser, Manifest) {
    const ParserManifest& m = claudeParser.manifest();
    EXPECT_EQ(m.id, "app.claude.message_dom");
    EXPECT_EQ(m.parserVersion, "10");
    EXPECT_EQ(m.schemaVersion, 1);
    EXPECT_EQ(m.scope, ParserScope::app);
    EXPECT_EQ(m.platforms, (std::vector<semantic::Platform>{semantic::Platform::macos, semantic::Platform::windows,
                                                            semantic::Platform::linux}));
    EXPECT_EQ(m.appIDs, std::vector<std::string>{"com.anthropic.claudefordesktop"});
    EXPECT_EQ(m.executables, (std::vector<std::string>{"Claude", "Claude.exe", "claude"}));
    EXPECT_EQ(m.urlPatterns, std::vector<std::string>{R"(^https://claude\.ai/)"});
    using enum AccessibilityAttribute;
    EXPECT_EQ(m.requiredAttributes, (std::vector<AccessibilityAttribute>{subrole, title, description, value, children,
                                                                         identifier, domIdentifier, domClasses}));
    EXPECT_EQ(m.appVersion, AppVersionRequirement::any());
    EXPECT_EQ(m.supportedKinds, (std::vector<SemanticKind>{SemanticKind::conversation, SemanticKind::message}));
    EXPECT_EQ(m.priority, 110);
}

TEST(ClaudeParser, MarkedContainersAlternateSpeakers) {
    const SemanticTree t = tree({page({
        container("font-user-message", {claudeText("Plan a day in Lisbon"), button("Edit")}),
        container("font-claude-response",
                  {claudeText("Here is a plan"), container("font-claude-response", {claudeText("Morning: Alfama")}), button("Copy"),
                   button("Retry")}),
        container("font-user-message", {claudeText("Add lunch")}),
    })});
    const ParseOutcome outcome = parse(t);
    ASSERT_EQ(outcome.outcomeCase(), ParseOutcome::Case::handled);
    const auto& items = outcome.items();
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].title, "Trip planning");
    EXPECT_EQ(items[0].itemKey, "claude:conversation:trip-planning");
    EXPECT_EQ(meta(items[0], "surface"), "actor_dom_markers");
    EXPECT_EQ(meta(items[0], "app"), "Claude");
    const std::vector<std::pair<std::string, std::string>> expected{
        {"[user]", "Plan a day in Lisbon"}, {"Claude", "Here is a plan\nMorning: Alfama"}, {"[user]", "Add lunch"}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(items[i + 1].actor, expected[i].first) << i;
        EXPECT_EQ(items[i + 1].body, expected[i].second) << i;
        EXPECT_EQ(items[i + 1].itemKey, "claude:message:" + std::to_string(i));
    }
}

TEST(ClaudeParser, OnlyUserContainersFallBackToHeadings) {
    const SemanticTree both = tree({page({
        container("font-user-message", {heading("You said: Plan a day"), claudeText("Plan a day")}),
        heading("Claude responded: Sure"),
        claudeText("Sure, here it is"),
    })});
    ParseOutcome outcome = parse(both);
    ASSERT_EQ(outcome.outcomeCase(), ParseOutcome::Case::handled);
    EXPECT_EQ(meta(outcome.items()[0], "surface"), "accessible_heading_markers");
    ASSERT_EQ(outcome.items().size(), 3u);
    EXPECT_EQ(outcome.items()[2].actor, "Claude");

    // Without a coding session, headings of one speaker are no conversation.
    const SemanticTree userOnly =
        tree({page({container("font-user-message", {heading("You said: Plan a day"), claudeText("Plan a day")})})});
    EXPECT_EQ(parse(userOnly).outcomeCase(), ParseOutcome::Case::notHandled);
}

TEST(ClaudeParser, CodingSessionMergesIntoTheTurns) {
    std::vector<N> children = codingControls();
    children.push_back(heading("You said: Rename the module"));
    children.push_back(claudeText("Rename the module"));
    children.push_back(button("Stop"));
    const SemanticTree t = tree({N("AXWindow", {.title = "Claude"}, std::move(children))});
    const ParseOutcome outcome = parse(t);
    ASSERT_EQ(outcome.outcomeCase(), ParseOutcome::Case::handled);
    const auto& items = outcome.items();
    ASSERT_EQ(items.size(), 2u);
    const SemanticItem& conversation = items[0];
    EXPECT_EQ(conversation.title, "Refactor parser");
    EXPECT_EQ(conversation.itemKey, "claude:conversation:refactor-parser");
    EXPECT_EQ(conversation.status, "working");
    EXPECT_EQ(meta(conversation, "surface"), "accessible_heading_markers");
    EXPECT_EQ(meta(conversation, "environment"), "Local");
    EXPECT_EQ(meta(conversation, "project"), "tolvi");
    EXPECT_EQ(meta(conversation, "branch"), "main");
    EXPECT_EQ(meta(conversation, "model"), "Opus 4.1");
    EXPECT_EQ(items[1].actor, "[user]");
}

TEST(ClaudeParser, SessionDraftNeedsASendControlWithinSevenNodes) {
    struct Case {
        const char* name;
        std::vector<N> composer;
        bool draft;
    };
    const auto spacer = [](int count) {
        std::vector<N> nodes;
        for (int i = 0; i < count; ++i) nodes.push_back(N("AXGroup"));
        return nodes;
    };
    const auto with = [](std::vector<N> head, std::vector<N> tail) {
        for (N& node : tail) head.push_back(std::move(node));
        return head;
    };
    const Case cases[] = {
        {"send right after", {textArea("Add a test for the parser"), button("Send")}, true},
        {"send message six nodes on", with(with({textArea("Add a test")}, spacer(6)), {button("Send message")}), true},
        {"stop seven nodes on", with(with({textArea("Add a test")}, spacer(6)), {button("Stop")}), true},
        {"send eight nodes on", with(with({textArea("Add a test")}, spacer(7)), {button("Send")}), false},
        {"placeholder", {textArea("Type / for commands"), button("Send")}, false},
        {"placeholder in other case", {textArea("write a message..."), button("Send")}, false},
        {"no control", {textArea("Add a test")}, false},
    };
    for (const Case& c : cases) {
        const SemanticTree t = tree({N("AXWindow", {}, with(codingControls(), c.composer))});
        const ParseOutcome outcome = parse(t);
        ASSERT_EQ(outcome.outcomeCase(), ParseOutcome::Case::handled) << c.name;
        const auto& items = outcome.items();
        ASSERT_EQ(items.size(), c.draft ? 2u : 1u) << c.name;
        EXPECT_EQ(items[0].itemKey, "claude:conversation:refactor-parser") << c.name;
        if (!c.draft) continue;
        EXPECT_EQ(items[1].itemKey, "claude:draft");
        EXPECT_EQ(items[1].parentLocalID, "conversation");
        EXPECT_EQ(items[1].status, "draft");
        EXPECT_EQ(items[1].actor, "[user]");
        EXPECT_EQ(items[1].identityQuality, IdentityQuality::ephemeral);
        EXPECT_EQ(items[1].sourceNodes, std::vector<NodeId>{nodeWith(t, "AXTextArea")});
    }
}

TEST(ClaudeParser, DesignHomeAndOtherScreens) {
    const SemanticTree design = tree({page({claudeText("Claude Design"), textArea("A landing page for a bakery")})});
    ParseOutcome outcome = parse(design);
    ASSERT_EQ(outcome.outcomeCase(), ParseOutcome::Case::handled);
    ASSERT_EQ(outcome.items().size(), 2u);
    EXPECT_EQ(outcome.items()[0].itemKey, "claude:conversation:design");
    EXPECT_EQ(outcome.items()[0].title, "Claude Design");
    EXPECT_EQ(meta(outcome.items()[0], "app"), "Claude");
    EXPECT_EQ(outcome.items()[1].itemKey, "claude:design-draft");
    EXPECT_EQ(outcome.items()[1].body, "A landing page for a bakery");
    EXPECT_EQ(outcome.items()[1].status, "draft");

    struct Case {
        const char* name;
        std::vector<N> nodes;
        ParseOutcome::Case expected;
    };
    const Case cases[] = {
        {"design without a draft", {claudeText("Claude Design Beta"), textArea("Describe what you want to create...")},
         ParseOutcome::Case::empty},
        {"home screen", {button("New chat"), claudeText("Chats"), textArea("")}, ParseOutcome::Case::empty},
        {"home screen with search", {button("Search"), claudeText("Chats")}, ParseOutcome::Case::empty},
        {"chats without new chat or search", {claudeText("Chats")}, ParseOutcome::Case::notHandled},
        {"another site", {claudeText("Welcome"), button("New chat")}, ParseOutcome::Case::notHandled},
        {"a transcript left unread", {button("New chat"), claudeText("Chats"), claudeText("You said: hello")},
         ParseOutcome::Case::notHandled},
    };
    for (const Case& c : cases) {
        std::vector<N> nodes = c.nodes;
        const SemanticTree t = tree({page(std::move(nodes))});
        EXPECT_EQ(parse(t).outcomeCase(), c.expected) << c.name;
    }

    // A current-session window whose session is not recognised records nothing.
    const SemanticTree bare = tree({page({claudeText("Loading")})});
    EXPECT_EQ(parse(bare, claudeDesktopApp(claudeLocalURL, semantic::Platform::macos)).outcomeCase(), ParseOutcome::Case::empty);
}

TEST(ClaudeParser, LongMarkedConversationKeepsItsFirstTurnsInsideTheBudget) {
    // 30 turns of about 4 KB: 120 KB of text, more than the output budget.
    std::vector<N> turns;
    for (int i = 0; i < 30; ++i) {
        std::string body(4000, static_cast<char>('a' + i % 26));
        turns.push_back(container(i % 2 == 0 ? "font-user-message" : "font-claude-response",
                                  {claudeText(body), N("AXGroup", {}, {claudeText("code line " + std::to_string(i))})}));
    }
    const SemanticTree t = tree({page(std::move(turns))});
    const ParseOutcome outcome = parse(t);
    ASSERT_EQ(outcome.outcomeCase(), ParseOutcome::Case::handled);
    const auto& items = outcome.items();
    std::size_t bodies = 0;
    for (std::size_t i = 1; i < items.size(); ++i) bodies += items[i].body->size();
    EXPECT_EQ(bodies, 49152u);
    // Every turn before the one that crosses the budget is whole; the crossing one is cut, and no
    // later turn follows it.
    const std::size_t whole = std::string(4000, 'a').size() + std::string("\ncode line 10").size();
    ASSERT_EQ(items.size(), 1u + 49152 / whole + 1);
    EXPECT_LT(items.back().body->size(), whole);
    EXPECT_EQ(items[1].body->size(), std::string(4000, 'a').size() + std::string("\ncode line 0").size());
    const ValidatedParseOutcome validated = claudeParser.parseValidated(contextFor(claudeDesktopApp(), t), t, runtimeOutputBudget);
    ASSERT_TRUE(validated.projection());
    EXPECT_EQ(validated.projection()->items().size(), items.size());
}

TEST(ClaudeParser, ALongUnsentPromptKeepsItsBeginningOnACharacterBoundary) {
    // 100,000 bytes, with a two-byte character across the 49,152-byte limit.
    std::string draft = std::string(49151, 'a') + "\u00e9" + std::string(100000 - 49153, 'b');
    const SemanticTree t = tree({page({claudeText("Claude Design"), textArea(draft)})});
    const ParseOutcome outcome = parse(t);
    ASSERT_EQ(outcome.outcomeCase(), ParseOutcome::Case::handled);
    ASSERT_EQ(outcome.items().size(), 2u);
    EXPECT_EQ(outcome.items()[1].body, std::string(49151, 'a'));
    const ValidatedParseOutcome validated = claudeParser.parseValidated(contextFor(claudeDesktopApp(), t), t, runtimeOutputBudget);
    ASSERT_TRUE(validated.projection()) << "the frame is kept";
    EXPECT_EQ(validated.projection()->items().size(), 2u);
}

TEST(ClaudeParser, ManyShortMarkedTurnsStopAtTheTurnLimit) {
    // 300 short turns would be more items than one parse may answer; the first 128 are kept.
    std::vector<N> turns;
    for (int i = 0; i < 300; ++i)
        turns.push_back(container(i % 2 == 0 ? "font-user-message" : "font-claude-response", {claudeText("ok " + std::to_string(i))}));
    const SemanticTree t = tree({page(std::move(turns))});
    const ParseOutcome outcome = parse(t);
    ASSERT_EQ(outcome.outcomeCase(), ParseOutcome::Case::handled);
    ASSERT_EQ(outcome.items().size(), 129u);
    EXPECT_EQ(outcome.items().back().body, "ok 127");
}

TEST(ClaudeParser, ActivityOfCodingWindows) {
    const auto selected = [](std::string title, std::map<std::string, std::string> metadata = {}) {
        SemanticItem item;
        item.kind = SemanticKind::conversation;
        item.title = std::move(title);
        item.metadata = std::move(metadata);
        return item;
    };
    struct Case {
        const char* name;
        semantic::Platform platform;
        std::optional<std::string> url;
        std::optional<SemanticItem> item;
        ActivityPolicy::Attribution::Case expected;
    };
    const Case cases[] = {
        {"current session, new chat", semantic::Platform::macos, claudeLocalURL, selected("New chat"),
         ActivityPolicy::Attribution::Case::omit},
        {"current session, nothing selected", semantic::Platform::macos, claudeLocalURL, std::nullopt,
         ActivityPolicy::Attribution::Case::omit},
        {"current session with a project", semantic::Platform::macos, claudeLocalURL,
         selected("New chat", {{"project", "tolvi"}}), ActivityPolicy::Attribution::Case::object},
        {"current session, named chat", semantic::Platform::macos, claudeLocalURL, selected("Fix login - Claude Code"),
         ActivityPolicy::Attribution::Case::automatic},
        {"not a session address", semantic::Platform::macos, "https://claude.ai/new", selected("New chat"),
         ActivityPolicy::Attribution::Case::automatic},
        {"not the Mac desktop", semantic::Platform::windows, claudeLocalURL, selected("New chat"),
         ActivityPolicy::Attribution::Case::automatic},
    };
    for (const Case& c : cases) {
        ActivityInput input = activityFor(claudeDesktopApp(std::nullopt, c.platform), "Claude", c.url);
        input.selected = c.item;
        const auto policy = claudeParser.activity(input);
        ASSERT_TRUE(policy) << c.name;
        EXPECT_EQ(policy->attribution.attributionCase(), c.expected) << c.name;
    }
    const auto found = claudeParser.activity([&] {
        ActivityInput input = activityFor(claudeDesktopApp(std::nullopt, semantic::Platform::macos), "Claude", claudeLocalURL);
        input.selected = selected("New chat", {{"project", "tolvi"}});
        return input;
    }());
    EXPECT_EQ(found->attribution, ActivityPolicy::Attribution::object("coding-project:tolvi", "tolvi"));

    AppIdentity other = claudeDesktopApp();
    other.appID = "com.openai.chat";
    EXPECT_FALSE(claudeParser.activity(activityFor(other, "ChatGPT", claudeLocalURL)));
    EXPECT_FALSE(claudeParser.activityKind(other, "coding-project:tolvi", {}));
    EXPECT_EQ(claudeParser.activityKind(claudeDesktopApp(), "coding-project:tolvi", {}), ActivityKind::object(SemanticKind::task));
    EXPECT_EQ(claudeParser.activityKind(claudeDesktopApp(), "coding-chat:Fix", {}), ActivityKind::object(SemanticKind::conversation));
    EXPECT_FALSE(claudeParser.activityKind(claudeDesktopApp(), "chat:Fix", {}));
}

TEST(ClaudeParser, RealisticWindows) {
    const auto load = [](const std::string& name) {
        const CapturedWindow window = loadWindow(name);
        const SemanticTree t = window.tree();
        return runParser(claudeParser, window.context(t), t);
    };

    ParseOutcome outcome = load("app-claude-web");
    ASSERT_EQ(outcome.outcomeCase(), ParseOutcome::Case::handled);
    ASSERT_EQ(outcome.items().size(), 31u);
    EXPECT_EQ(outcome.items()[0].title, "Harbour tide table parser");
    EXPECT_EQ(meta(outcome.items()[0], "surface"), "actor_dom_markers");
    EXPECT_EQ(outcome.items()[1].actor, "[user]");
    EXPECT_EQ(outcome.items()[2].actor, "Claude");
    EXPECT_NE(outcome.items()[2].body->find("const app = express();"), std::string::npos);
    EXPECT_EQ(outcome.items()[2].body->find("Retry"), std::string::npos);

    outcome = load("app-claude-code-current");
    ASSERT_EQ(outcome.outcomeCase(), ParseOutcome::Case::handled);
    ASSERT_EQ(outcome.items().size(), 2u);
    EXPECT_EQ(outcome.items()[0].title, "Tide importer retries - Claude Code");
    EXPECT_EQ(meta(outcome.items()[0], "project"), "tide-tables");
    EXPECT_EQ(meta(outcome.items()[0], "environment"), "Remote Control");
    EXPECT_EQ(outcome.items()[1].itemKey, "claude:draft");
    EXPECT_EQ(outcome.items()[1].body, "Retry the import three times before giving up");

    outcome = load("app-claude-code");
    ASSERT_EQ(outcome.outcomeCase(), ParseOutcome::Case::handled);
    ASSERT_EQ(outcome.items().size(), 17u);
    const SemanticItem& session = outcome.items()[0];
    EXPECT_EQ(session.title, "Tide importer retries");
    EXPECT_EQ(session.status, "working");
    EXPECT_EQ(meta(session, "surface"), "accessible_heading_markers");
    EXPECT_EQ(meta(session, "model"), "Sonnet 4.5");
    EXPECT_EQ(meta(session, "effort"), "high");
    EXPECT_EQ(meta(session, "worktree"), "true");

    outcome = load("app-claude-design");
    ASSERT_EQ(outcome.outcomeCase(), ParseOutcome::Case::handled);
    ASSERT_EQ(outcome.items().size(), 2u);
    EXPECT_EQ(outcome.items()[1].itemKey, "claude:design-draft");
}

}  // namespace
