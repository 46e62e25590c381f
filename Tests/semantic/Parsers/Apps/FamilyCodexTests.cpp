#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "semantic/Parsers/Apps/FamilyParser.hpp"
#include "semantic/Parsers/ParserKit.hpp"

using namespace semantic;
using namespace semantic::testing;

namespace {

AppIdentity familyCodexAppWith(std::string appID, std::string displayName) {
    AppIdentity app;
    app.platform = semantic::Platform::linux;
    app.appID = std::move(appID);
    app.displayName = std::move(displayName);
    return app;
}

const AppIdentity codexApp = familyCodexAppWith("com.openai.codex", "ChatGPT");
const AppIdentity legacyApp = familyCodexAppWith("com.openai.chat", "ChatGPT");
const AppIdentity teams = familyCodexAppWith("com.microsoft.teams2", "Microsoft Teams");
const FamilyParser familyCodexParser(AppFamily::conversation);

N familyCodexText(std::string value) { return N("AXStaticText", {.value = std::move(value)}); }
N familyCodexHeading(std::string value) { return N("AXHeading", {.value = std::move(value)}); }
N familyCodexButton(std::string label) { return N("AXButton", {.description = std::move(label)}); }
N familyCodexPopUp(std::string label) { return N("AXPopUpButton", {.description = std::move(label)}); }
N familyCodexTextArea(std::optional<std::string> value = std::nullopt) { return N("AXTextArea", {.value = std::move(value)}); }
N familyCodexWindow(std::vector<N> children) {
    return N("AXWindow", {.title = "ChatGPT"}, {N("AXWebArea", {.text = "Codex"}, std::move(children))});
}

ParseOutcome familyCodexParse(const SemanticTree& t, const AppIdentity& app = codexApp) {
    return runParser(familyCodexParser, contextFor(app, t), t);
}

// The first node in document order with this role and content.
NodeId familyCodexNodeShowing(const SemanticTree& t, std::string_view role, std::string_view content) {
    for (NodeId id : t.allNodes())
        if (t.role(id) == role && t.content(id) == content) return id;
    ADD_FAILURE() << "no node " << role << " " << content;
    return NodeId(NodeId::none);
}

std::string familyCodexMeta(const SemanticItem& item, const std::string& key) {
    const auto found = item.metadata.find(key);
    return found == item.metadata.end() ? std::string("<none>") : found->second;
}

TEST(FamilyCodex, ChatTitleBeforeTheActions) {
    const SemanticTree t = tree({familyCodexWindow({familyCodexHeading("Fix the build"), familyCodexPopUp("Chat actions"), familyCodexText("Ran the tests")})});
    const ParseOutcome outcome = familyCodexParse(t);
    ASSERT_EQ(outcome.outcomeCase(), ParseOutcome::Case::handled);
    ASSERT_EQ(outcome.items().size(), 1u);
    const SemanticItem& item = outcome.items()[0];
    EXPECT_EQ(item.localID, "conversation");
    EXPECT_EQ(item.kind, SemanticKind::conversation);
    EXPECT_EQ(item.itemKey, "chatgpt:conversation:fix-the-build");
    EXPECT_EQ(item.identityQuality, IdentityQuality::derived);
    EXPECT_EQ(item.title, "Fix the build");
    EXPECT_EQ(item.status, "ready");
    EXPECT_EQ(familyCodexMeta(item, "surface"), "macos_codex");
    EXPECT_EQ(familyCodexMeta(item, "family"), "conversation");
    EXPECT_EQ(familyCodexMeta(item, "app"), "ChatGPT");
    EXPECT_EQ(item.sourceNodes, std::vector<NodeId>{familyCodexNodeShowing(t, "AXHeading", "Fix the build")});

    // The legacy application keys by its own profile; another profile of the family reads nothing.
    const ParseOutcome legacy = familyCodexParse(t, legacyApp);
    ASSERT_EQ(legacy.outcomeCase(), ParseOutcome::Case::handled);
    EXPECT_EQ(legacy.items()[0].itemKey, "chatgptlegacy:conversation:fix-the-build");
    EXPECT_EQ(familyCodexParse(t, teams).outcomeCase(), ParseOutcome::Case::notHandled);
}

TEST(FamilyCodex, ActionsFirstTakeTheComposerOrThemselvesAsTitle) {
    const SemanticTree withComposer = tree({familyCodexPopUp("Chat actions"), familyCodexTextArea("Do anything")});
    ParseOutcome outcome = familyCodexParse(withComposer);
    ASSERT_EQ(outcome.outcomeCase(), ParseOutcome::Case::handled);
    EXPECT_EQ(outcome.items()[0].title, "Do anything");
    EXPECT_EQ(outcome.items()[0].sourceNodes, std::vector<NodeId>{nodeWith(withComposer, "AXTextArea")});

    const SemanticTree alone = tree({familyCodexPopUp("Chat actions")});
    outcome = familyCodexParse(alone);
    ASSERT_EQ(outcome.outcomeCase(), ParseOutcome::Case::handled);
    EXPECT_EQ(outcome.items()[0].title, "Chat actions");
    EXPECT_EQ(outcome.items()[0].sourceNodes, std::vector<NodeId>{NodeId(0)});
}

TEST(FamilyCodex, NewChatNeedsOneFreeComposer) {
    const SemanticTree one = tree({familyCodexWindow({familyCodexPopUp("Change project: tolvi"), familyCodexTextArea()})});
    const ParseOutcome outcome = familyCodexParse(one);
    ASSERT_EQ(outcome.outcomeCase(), ParseOutcome::Case::handled);
    ASSERT_EQ(outcome.items().size(), 1u);
    const SemanticItem& item = outcome.items()[0];
    EXPECT_EQ(item.title, "New chat");
    EXPECT_EQ(item.itemKey, "chatgpt:conversation:new-chat");
    EXPECT_EQ(item.sourceNodes, std::vector<NodeId>{nodeWith(one, "AXTextArea")});
    EXPECT_EQ(familyCodexMeta(item, "project"), "tolvi");

    struct Case {
        const char* name;
        N other;
        ParseOutcome::Case expected;
    };
    const Case cases[] = {
        {"second free text area", familyCodexTextArea(), ParseOutcome::Case::notHandled},
        {"second in a sidebar", N("AXGroup", {.classes = {"sidebar"}}, {familyCodexTextArea()}), ParseOutcome::Case::handled},
        {"second in a message", N("AXGroup", {.classes = {"message-item"}}, {familyCodexTextArea()}), ParseOutcome::Case::handled},
        {"second in a nested page", N("AXWebArea", {}, {N("AXGroup", {}, {familyCodexTextArea()})}), ParseOutcome::Case::handled},
        {"second in a page region of a sidebar", N("AXGroup", {.identifier = "wm-sidebar"}, {familyCodexTextArea()}),
         ParseOutcome::Case::handled},
    };
    for (const Case& c : cases) {
        const SemanticTree t = tree({familyCodexWindow({familyCodexPopUp("Change project: tolvi"), familyCodexTextArea(), c.other})});
        const ParseOutcome found = familyCodexParse(t);
        ASSERT_EQ(found.outcomeCase(), c.expected) << c.name;
        if (c.expected != ParseOutcome::Case::handled) continue;
        ASSERT_EQ(found.items().size(), 1u) << c.name;
        EXPECT_EQ(found.items()[0].title, "New chat") << c.name;
        EXPECT_EQ(found.items()[0].sourceNodes, std::vector<NodeId>{nodeWith(t, "AXTextArea")}) << c.name;
    }

    // Without a Codex sign, or with the only composer in a sidebar, there is no new chat.
    for (const SemanticTree& t : {tree({familyCodexWindow({familyCodexText("Welcome"), familyCodexTextArea()})}),
                                  tree({familyCodexWindow({familyCodexText("What should we build today?"),
                                                N("AXGroup", {.classes = {"sidebar"}}, {familyCodexTextArea()})})})})
        EXPECT_EQ(familyCodexParse(t).outcomeCase(), ParseOutcome::Case::notHandled);
}

TEST(FamilyCodex, WorkingState) {
    struct Case {
        N sign;
        std::string status;
    };
    const Case cases[] = {
        {familyCodexText("Working for 3m"), "working"},
        {familyCodexButton("Steer"), "working"},
        {familyCodexButton("Stop"), "working"},
        {familyCodexText("Worked for 3m"), "ready"},
        {familyCodexButton("Stop sharing"), "ready"},
    };
    for (const Case& c : cases) {
        const SemanticTree t = tree({familyCodexWindow({familyCodexHeading("Fix the build"), familyCodexPopUp("Chat actions"), c.sign})});
        const ParseOutcome outcome = familyCodexParse(t);
        ASSERT_EQ(outcome.outcomeCase(), ParseOutcome::Case::handled);
        EXPECT_EQ(outcome.items()[0].status, c.status) << c.status;
    }
}

TEST(FamilyCodex, LabelsReadTheStaticTextAfterThem) {
    const SemanticTree t = tree({familyCodexWindow({
        familyCodexHeading("Fix the build"), familyCodexPopUp("Chat actions"),
        familyCodexText("Select where to run the chat"), familyCodexText("Local"),
        familyCodexText("Select a local environment"), familyCodexText("Default"),
        familyCodexText("What branch should this chat start from?"), familyCodexText("feature"),
        familyCodexText("What branch should this chat start from?"), familyCodexText("main"),
        familyCodexText("Change permissions"), familyCodexButton("Full access"),
    })});
    const ParseOutcome outcome = familyCodexParse(t);
    ASSERT_EQ(outcome.outcomeCase(), ParseOutcome::Case::handled);
    const SemanticItem& item = outcome.items()[0];
    EXPECT_EQ(familyCodexMeta(item, "run_location"), "Local");
    EXPECT_EQ(familyCodexMeta(item, "environment"), "Default");
    EXPECT_EQ(familyCodexMeta(item, "branch"), "main");
    EXPECT_EQ(familyCodexMeta(item, "permissions"), "<none>");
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
        {"right after", {familyCodexPopUp("GPT-5 Codex")}, "GPT-5 Codex"},
        {"sixth node", then(gap(5), N("ComboBox", {.value = "GPT-5"})), "GPT-5"},
        {"seventh node", then(gap(6), familyCodexPopUp("GPT-5")), "<none>"},
        {"first picker has no text", {familyCodexPopUp(""), familyCodexPopUp("GPT-5")}, "<none>"},
    };
    for (const Case& c : cases) {
        std::vector<N> nodes{familyCodexHeading("Fix the build"), familyCodexPopUp("Chat actions"), familyCodexTextArea("Do anything")};
        for (const N& node : c.after) nodes.push_back(node);
        const SemanticTree t = tree({familyCodexWindow(std::move(nodes))});
        const ParseOutcome outcome = familyCodexParse(t);
        ASSERT_EQ(outcome.outcomeCase(), ParseOutcome::Case::handled) << c.name;
        EXPECT_EQ(familyCodexMeta(outcome.items()[0], "model"), c.model) << c.name;
    }
}

TEST(FamilyCodex, DraftIsTheTypedPrompt) {
    const SemanticTree placeholder = tree({familyCodexWindow({familyCodexHeading("Fix the build"), familyCodexPopUp("Chat actions"), familyCodexTextArea("Do Anything")})});
    ParseOutcome outcome = familyCodexParse(placeholder);
    ASSERT_EQ(outcome.outcomeCase(), ParseOutcome::Case::handled);
    EXPECT_EQ(outcome.items().size(), 1u);

    const SemanticTree typed =
        tree({familyCodexWindow({familyCodexHeading("Fix the build"), familyCodexPopUp("Chat actions"), familyCodexTextArea("Run the linter first, then fix it.")})});
    outcome = familyCodexParse(typed);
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
    EXPECT_EQ(familyCodexMeta(draft, "actor_evidence"), "composer");
    EXPECT_EQ(draft.sourceNodes, std::vector<NodeId>{nodeWith(typed, "AXTextArea")});

    // A prompt longer than a message body keeps its beginning and stays inside the output budget.
    const SemanticTree huge =
        tree({familyCodexWindow({familyCodexHeading("Fix the build"), familyCodexPopUp("Chat actions"), familyCodexTextArea(std::string(100000, 'x'))})});
    outcome = familyCodexParse(huge);
    ASSERT_EQ(outcome.outcomeCase(), ParseOutcome::Case::handled);
    ASSERT_EQ(outcome.items().size(), 2u);
    EXPECT_EQ(outcome.items()[1].body, std::string(49152, 'x'));
}

TEST(FamilyCodex, RealisticAgentWindow) {
    const CapturedWindow window = loadWindow("app-codex-agent");
    const SemanticTree t = window.tree();
    const ParseOutcome outcome = runParser(familyCodexParser, window.context(t), t);
    ASSERT_EQ(outcome.outcomeCase(), ParseOutcome::Case::handled);
    ASSERT_EQ(outcome.items().size(), 2u);
    const SemanticItem& item = outcome.items()[0];
    EXPECT_EQ(item.itemKey, "chatgpt:conversation:fix-the-build");
    EXPECT_EQ(item.status, "working");
    EXPECT_EQ(familyCodexMeta(item, "app"), "ChatGPT");
    EXPECT_EQ(familyCodexMeta(item, "project"), "promenade-site");
    EXPECT_EQ(familyCodexMeta(item, "run_location"), "Local");
    EXPECT_EQ(familyCodexMeta(item, "environment"), "Default");
    EXPECT_EQ(familyCodexMeta(item, "branch"), "main");
    EXPECT_EQ(familyCodexMeta(item, "permissions"), "Auto");
    EXPECT_EQ(familyCodexMeta(item, "model"), "GPT-5 Codex");
    EXPECT_EQ(outcome.items()[1].body, "Then run the linter");
}

}  // namespace
