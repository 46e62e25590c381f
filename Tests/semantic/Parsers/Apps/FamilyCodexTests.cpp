#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "semantic/Parsers/Apps/FamilyParser.hpp"
#include "semantic/Parsers/ParserKit.hpp"

using namespace semantic;
using namespace semantic::testing;

namespace {

AppIdentity appWith(std::string appID, std::string displayName) {
    AppIdentity app;
    app.platform = semantic::Platform::linux;
    app.appID = std::move(appID);
    app.displayName = std::move(displayName);
    return app;
}

const AppIdentity codexApp = appWith("com.openai.codex", "ChatGPT");
const AppIdentity legacyApp = appWith("com.openai.chat", "ChatGPT");
const AppIdentity teams = appWith("com.microsoft.teams2", "Microsoft Teams");
const FamilyParser parser(AppFamily::conversation);

N text(std::string value) { return N("AXStaticText", {.value = std::move(value)}); }
N heading(std::string value) { return N("AXHeading", {.value = std::move(value)}); }
N button(std::string label) { return N("AXButton", {.description = std::move(label)}); }
N popUp(std::string label) { return N("AXPopUpButton", {.description = std::move(label)}); }
N textArea(std::optional<std::string> value = std::nullopt) { return N("AXTextArea", {.value = std::move(value)}); }
N window(std::vector<N> children) {
    return N("AXWindow", {.title = "ChatGPT"}, {N("AXWebArea", {.text = "Codex"}, std::move(children))});
}

ParseOutcome parse(const SemanticTree& t, const AppIdentity& app = codexApp) {
    return runParser(parser, contextFor(app, t), t);
}

// The first node in document order with this role and content.
NodeId nodeShowing(const SemanticTree& t, std::string_view role, std::string_view content) {
    for (NodeId id : t.allNodes())
        if (t.role(id) == role && t.content(id) == content) return id;
    ADD_FAILURE() << "no node " << role << " " << content;
    return NodeId(NodeId::none);
}

std::string meta(const SemanticItem& item, const std::string& key) {
    const auto found = item.metadata.find(key);
    return found == item.metadata.end() ? std::string("<none>") : found->second;
}

TEST(FamilyCodex, ChatTitleBeforeTheActions) {
    const SemanticTree t = tree({window({heading("Fix the build"), popUp("Chat actions"), text("Ran the tests")})});
    const ParseOutcome outcome = parse(t);
    ASSERT_EQ(outcome.outcomeCase(), ParseOutcome::Case::handled);
    ASSERT_EQ(outcome.items().size(), 1u);
    const SemanticItem& item = outcome.items()[0];
    EXPECT_EQ(item.localID, "conversation");
    EXPECT_EQ(item.kind, SemanticKind::conversation);
    EXPECT_EQ(item.itemKey, "chatgpt:conversation:fix-the-build");
    EXPECT_EQ(item.identityQuality, IdentityQuality::derived);
    EXPECT_EQ(item.title, "Fix the build");
    EXPECT_EQ(item.status, "ready");
    EXPECT_EQ(meta(item, "surface"), "macos_codex");
    EXPECT_EQ(meta(item, "family"), "conversation");
    EXPECT_EQ(meta(item, "app"), "ChatGPT");
    EXPECT_EQ(item.sourceNodes, std::vector<NodeId>{nodeShowing(t, "AXHeading", "Fix the build")});

    // The legacy application keys by its own profile; another profile of the family reads nothing.
    const ParseOutcome legacy = parse(t, legacyApp);
    ASSERT_EQ(legacy.outcomeCase(), ParseOutcome::Case::handled);
    EXPECT_EQ(legacy.items()[0].itemKey, "chatgptlegacy:conversation:fix-the-build");
    EXPECT_EQ(parse(t, teams).outcomeCase(), ParseOutcome::Case::notHandled);
}

TEST(FamilyCodex, ActionsFirstTakeTheComposerOrThemselvesAsTitle) {
    const SemanticTree withComposer = tree({popUp("Chat actions"), textArea("Do anything")});
    ParseOutcome outcome = parse(withComposer);
    ASSERT_EQ(outcome.outcomeCase(), ParseOutcome::Case::handled);
    EXPECT_EQ(outcome.items()[0].title, "Do anything");
    EXPECT_EQ(outcome.items()[0].sourceNodes, std::vector<NodeId>{nodeWith(withComposer, "AXTextArea")});

    const SemanticTree alone = tree({popUp("Chat actions")});
    outcome = parse(alone);
    ASSERT_EQ(outcome.outcomeCase(), ParseOutcome::Case::handled);
    EXPECT_EQ(outcome.items()[0].title, "Chat actions");
    EXPECT_EQ(outcome.items()[0].sourceNodes, std::vector<NodeId>{NodeId(0)});
}

TEST(FamilyCodex, NewChatNeedsOneFreeComposer) {
    const SemanticTree one = tree({window({popUp("Change project: tolvi"), textArea()})});
    const ParseOutcome outcome = parse(one);
    ASSERT_EQ(outcome.outcomeCase(), ParseOutcome::Case::handled);
    ASSERT_EQ(outcome.items().size(), 1u);
    const SemanticItem& item = outcome.items()[0];
    EXPECT_EQ(item.title, "New chat");
    EXPECT_EQ(item.itemKey, "chatgpt:conversation:new-chat");
    EXPECT_EQ(item.sourceNodes, std::vector<NodeId>{nodeWith(one, "AXTextArea")});
    EXPECT_EQ(meta(item, "project"), "tolvi");

    struct Case {
        const char* name;
        N other;
        ParseOutcome::Case expected;
    };
    const Case cases[] = {
        {"second free text area", textArea(), ParseOutcome::Case::notHandled},
        {"second in a sidebar", N("AXGroup", {.classes = {"sidebar"}}, {textArea()}), ParseOutcome::Case::handled},
        {"second in a message", N("AXGroup", {.classes = {"message-item"}}, {textArea()}), ParseOutcome::Case::handled},
        {"second in a nested page", N("AXWebArea", {}, {N("AXGroup", {}, {textArea()})}), ParseOutcome::Case::handled},
        {"second in a page region of a sidebar", N("AXGroup", {.identifier = "wm-sidebar"}, {textArea()}),
         ParseOutcome::Case::handled},
    };
    for (const Case& c : cases) {
        const SemanticTree t = tree({window({popUp("Change project: tolvi"), textArea(), c.other})});
        const ParseOutcome found = parse(t);
        ASSERT_EQ(found.outcomeCase(), c.expected) << c.name;
        if (c.expected != ParseOutcome::Case::handled) continue;
        ASSERT_EQ(found.items().size(), 1u) << c.name;
        EXPECT_EQ(found.items()[0].title, "New chat") << c.name;
        EXPECT_EQ(found.items()[0].sourceNodes, std::vector<NodeId>{nodeWith(t, "AXTextArea")}) << c.name;
    }

    // Without a Codex sign, or with the only composer in a sidebar, there is no new chat.
    for (const SemanticTree& t : {tree({window({text("Welcome"), textArea()})}),
                                  tree({window({text("What should we build today?"),
                                                N("AXGroup", {.classes = {"sidebar"}}, {textArea()})})})})
        EXPECT_EQ(parse(t).outcomeCase(), ParseOutcome::Case::notHandled);
}

TEST(FamilyCodex, WorkingState) {
    struct Case {
        N sign;
        std::string status;
    };
    const Case cases[] = {
        {text("Working for 3m"), "working"},
        {button("Steer"), "working"},
        {button("Stop"), "working"},
        {text("Worked for 3m"), "ready"},
        {button("Stop sharing"), "ready"},
    };
    for (const Case& c : cases) {
        const SemanticTree t = tree({window({heading("Fix the build"), popUp("Chat actions"), c.sign})});
        const ParseOutcome outcome = parse(t);
        ASSERT_EQ(outcome.outcomeCase(), ParseOutcome::Case::handled);
        EXPECT_EQ(outcome.items()[0].status, c.status) << c.status;
    }
}

TEST(FamilyCodex, LabelsReadTheStaticTextAfterThem) {
    const SemanticTree t = tree({window({
        heading("Fix the build"), popUp("Chat actions"),
        text("Select where to run the chat"), text("Local"),
        text("Select a local environment"), text("Default"),
        text("What branch should this chat start from?"), text("feature"),
        text("What branch should this chat start from?"), text("main"),
        text("Change permissions"), button("Full access"),
    })});
    const ParseOutcome outcome = parse(t);
    ASSERT_EQ(outcome.outcomeCase(), ParseOutcome::Case::handled);
    const SemanticItem& item = outcome.items()[0];
    EXPECT_EQ(meta(item, "run_location"), "Local");
    EXPECT_EQ(meta(item, "environment"), "Default");
    EXPECT_EQ(meta(item, "branch"), "main");
    EXPECT_EQ(meta(item, "permissions"), "<none>");
}

TEST(FamilyCodex, ModelPickerWithinSixNodesOfTheComposer) {
    const auto gap = [](int count) {
        std::vector<N> nodes;
        for (int i = 0; i < count; ++i) nodes.push_back(N("AXGroup"));
        return nodes;
    };
    struct Case {
        const char* name;
        std::vector<N> after;
        std::string model;
    };
    const auto then = [](std::vector<N> head, N node) {
        head.push_back(std::move(node));
        return head;
    };
    const Case cases[] = {
        {"right after", {popUp("GPT-5 Codex")}, "GPT-5 Codex"},
        {"sixth node", then(gap(5), N("ComboBox", {.value = "GPT-5"})), "GPT-5"},
        {"seventh node", then(gap(6), popUp("GPT-5")), "<none>"},
        {"first picker has no text", {popUp(""), popUp("GPT-5")}, "<none>"},
    };
    for (const Case& c : cases) {
        std::vector<N> nodes{heading("Fix the build"), popUp("Chat actions"), textArea("Do anything")};
        for (const N& node : c.after) nodes.push_back(node);
        const SemanticTree t = tree({window(std::move(nodes))});
        const ParseOutcome outcome = parse(t);
        ASSERT_EQ(outcome.outcomeCase(), ParseOutcome::Case::handled) << c.name;
        EXPECT_EQ(meta(outcome.items()[0], "model"), c.model) << c.name;
    }
}

TEST(FamilyCodex, DraftIsTheTypedPrompt) {
    const SemanticTree placeholder = tree({window({heading("Fix the build"), popUp("Chat actions"), textArea("Do Anything")})});
    ParseOutcome outcome = parse(placeholder);
    ASSERT_EQ(outcome.outcomeCase(), ParseOutcome::Case::handled);
    EXPECT_EQ(outcome.items().size(), 1u);

    const SemanticTree typed =
        tree({window({heading("Fix the build"), popUp("Chat actions"), textArea("Run the linter first, then fix it.")})});
    outcome = parse(typed);
    ASSERT_EQ(outcome.outcomeCase(), ParseOutcome::Case::handled);
    ASSERT_EQ(outcome.items().size(), 2u);
    const SemanticItem& draft = outcome.items()[1];
    EXPECT_EQ(draft.localID, "message-0");
    EXPECT_EQ(draft.parentLocalID, "conversation");
    EXPECT_EQ(draft.kind, SemanticKind::message);
    EXPECT_EQ(draft.itemKey, "chatgpt:draft");
    EXPECT_EQ(draft.identityQuality, IdentityQuality::ephemeral);
    EXPECT_EQ(draft.body, "Run the linter first, then fix it.");
    EXPECT_EQ(draft.actor, "[user]");
    EXPECT_EQ(draft.status, "draft");
    EXPECT_EQ(meta(draft, "actor_evidence"), "composer");
    EXPECT_EQ(draft.sourceNodes, std::vector<NodeId>{nodeWith(typed, "AXTextArea")});

    // A prompt longer than a message body keeps its beginning and stays inside the output budget.
    const SemanticTree huge =
        tree({window({heading("Fix the build"), popUp("Chat actions"), textArea(std::string(100000, 'x'))})});
    outcome = parse(huge);
    ASSERT_EQ(outcome.outcomeCase(), ParseOutcome::Case::handled);
    ASSERT_EQ(outcome.items().size(), 2u);
    EXPECT_EQ(outcome.items()[1].body, std::string(49152, 'x'));
}

TEST(FamilyCodex, RealisticAgentWindow) {
    const CapturedWindow window = loadWindow("app-codex-agent");
    const SemanticTree t = window.tree();
    const ParseOutcome outcome = runParser(parser, window.context(t), t);
    ASSERT_EQ(outcome.outcomeCase(), ParseOutcome::Case::handled);
    ASSERT_EQ(outcome.items().size(), 2u);
    const SemanticItem& item = outcome.items()[0];
    EXPECT_EQ(item.itemKey, "chatgpt:conversation:fix-the-build");
    EXPECT_EQ(item.status, "working");
    EXPECT_EQ(meta(item, "app"), "ChatGPT");
    EXPECT_EQ(meta(item, "project"), "promenade-site");
    EXPECT_EQ(meta(item, "run_location"), "Local");
    EXPECT_EQ(meta(item, "environment"), "Default");
    EXPECT_EQ(meta(item, "branch"), "main");
    EXPECT_EQ(meta(item, "permissions"), "Auto");
    EXPECT_EQ(meta(item, "model"), "GPT-5 Codex");
    EXPECT_EQ(outcome.items()[1].body, "Then run the linter");
}

}  // namespace
