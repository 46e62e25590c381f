#include "semantic/Parsers/Apps/ClaudeCode.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "semantic/Parsers/Apps/AppReading.hpp"
#include "semantic/Parsers/ParserKit.hpp"

using namespace semantic;
using namespace semantic::testing;

namespace {

const std::string localURL = "https://claude.ai/epitaxy/local_6F1C2A3B-4D5E-4F60-8A7B-9C0D1E2F3A4B";
const std::string cloudURL = "https://claude.ai/epitaxy/session_AbCdEfGhIjKlMnOpQrStUvWx";

AppIdentity claudeApp(std::optional<std::string> url, semantic::Platform platform = semantic::Platform::macos) {
    AppIdentity app;
    app.platform = platform;
    app.appID = "com.anthropic.claudefordesktop";
    app.displayName = "Claude";
    app.browserURL = std::move(url);
    return app;
}

N claudeCodeButton(std::string label) { return N("AXButton", {.description = std::move(label)}); }
N claudeCodePopUp(std::string label) { return N("AXPopUpButton", {.description = std::move(label)}); }
N claudeCodeCheckBox(std::string label) { return N("AXCheckBox", {.description = std::move(label)}); }
N staticText(std::string value) { return N("AXStaticText", {.value = std::move(value)}); }
N marked(std::string marker, std::vector<N> children) {
    return N("AXGroup", {.classes = {std::move(marker)}}, std::move(children));
}

struct Session {
    std::string name = "Fix login";
    std::string environment = "Remote Control";
    std::string picker = "tolvi";
    std::vector<std::string> boxes = {"Terminal", "Changes", "Browser", "Files"};
    std::string pageTitle = "Fix login - Claude Code";
    std::string pageURL = localURL;
    std::vector<N> sidebar = {};
};

// The current-session layout: the session page with its primary pane, chat panel and title bar.
SemanticTree currentSession(const Session& s) {
    std::vector<N> titleBar{N("AXGroup", {},
                              {claudeCodePopUp(s.environment), claudeCodeButton(s.name + ", rename session"),
                               claudeCodePopUp("More options for " + s.name), claudeCodePopUp(s.picker)})};
    for (const std::string& box : s.boxes) titleBar.push_back(claudeCodeCheckBox(box));
    std::vector<N> page;
    if (!s.sidebar.empty()) page.push_back(marked("dframe-sidebar", s.sidebar));
    page.push_back(marked("dframe-pane-primary",
                          {marked("epitaxy-chat-panel", {marked("epitaxy-titlebar", std::move(titleBar)),
                                                         staticText("Working on the login form")})}));
    return tree({N("AXWindow", {.title = "Claude"},
                   {N("AXWebArea", {.title = s.pageTitle, .url = s.pageURL}, std::move(page))})});
}

// One sidebar project section holding the session.
N section(const std::string& project, const std::string& session) {
    return N("AXGroup", {.classes = {"group/section"}},
             {N("AXButton", {.description = project, .classes = {"group/label"}}), claudeCodeButton("New session in " + project),
              N("AXGroup", {}, {staticText(session), claudeCodePopUp("More options for " + session)})});
}

// The first node in document order with this role and content.
NodeId nodeShowing(const SemanticTree& t, std::string_view role, std::string_view content) {
    for (NodeId id : t.allNodes())
        if (t.role(id) == role && t.content(id) == content) return id;
    ADD_FAILURE() << "no node " << role << " " << content;
    return NodeId(NodeId::none);
}

std::string claudeCodeMeta(const SemanticItem& item, const std::string& key) {
    const auto found = item.metadata.find(key);
    return found == item.metadata.end() ? std::string("<none>") : found->second;
}

TEST(ClaudeCode, CurrentLocalSessionNamesItsProject) {
    const SemanticTree t = currentSession({});
    const auto item = claudeCurrentCode(contextFor(claudeApp(localURL), t), t);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->localID, "conversation");
    EXPECT_EQ(item->kind, SemanticKind::conversation);
    EXPECT_EQ(item->title, "Fix login - Claude Code");
    EXPECT_EQ(item->itemKey, "claude:conversation:" + nativeKey("Fix login - Claude Code"));
    EXPECT_EQ(item->identityQuality, IdentityQuality::derived);
    EXPECT_EQ(item->status, std::nullopt);
    EXPECT_EQ(item->metadata, (std::map<std::string, std::string>{{"app", "Claude"},
                                                                  {"surface", "claude_code"},
                                                                  {"environment", "Remote Control"},
                                                                  {"project", "tolvi"}}));
    EXPECT_EQ(item->sourceNodes,
              (std::vector<NodeId>{nodeShowing(t, "AXButton", "Fix login, rename session"),
                                   nodeShowing(t, "AXPopUpButton", "tolvi")}));
}

TEST(ClaudeCode, CurrentSessionNeedsEveryPartOfTheLayout) {
    struct Case {
        const char* name;
        Session session;
        std::string browserURL = localURL;
        semantic::Platform platform = semantic::Platform::macos;
    };
    const auto with = [](auto change) {
        Session s;
        change(s);
        return s;
    };
    const Case cases[] = {
        {"second Files", with([](Session& s) { s.boxes.push_back("Files"); })},
        {"Diff", with([](Session& s) { s.boxes.push_back("Diff"); })},
        {"no Browser", with([](Session& s) { s.boxes = {"Terminal", "Changes", "Files"}; })},
        {"No project", with([](Session& s) { s.picker = "No project"; })},
        {"no suffix", with([](Session& s) { s.pageTitle = "Fix login"; })},
        {"cloud environment", with([](Session& s) { s.environment = "Cloud"; })},
        {"other page address", with([](Session& s) { s.pageURL = localURL + "?tab=2"; })},
        {"other browser address", {}, "https://claude.ai/new"},
        {"not the Mac desktop", {}, localURL, semantic::Platform::windows},
    };
    for (const Case& c : cases) {
        const SemanticTree t = currentSession(c.session);
        EXPECT_FALSE(claudeCurrentCode(contextFor(claudeApp(c.browserURL, c.platform), t), t)) << c.name;
    }
}

TEST(ClaudeCode, RegionsInsideAMessageOrAnotherPageAreNotCurrent) {
    // A title bar quoted inside a message body is no second title bar; one inside a dialog is none.
    const std::string name = "Fix login";
    const auto titleBar = [&] {
        return marked("epitaxy-titlebar",
                      {N("AXGroup", {},
                         {claudeCodePopUp("Remote Control"), claudeCodeButton(name + ", rename session"), claudeCodePopUp("More options for " + name),
                          claudeCodePopUp("tolvi")}),
                       claudeCodeCheckBox("Terminal"), claudeCodeCheckBox("Changes"), claudeCodeCheckBox("Browser")});
    };
    const SemanticTree quoted = tree({N(
        "AXWebArea", {.title = "Fix login - Claude Code", .url = localURL},
        {marked("dframe-pane-primary",
                {marked("epitaxy-chat-panel", {titleBar(), marked("message-body", {marked("epitaxy-titlebar", {})})})})})});
    EXPECT_TRUE(claudeCurrentCode(contextFor(claudeApp(localURL), quoted), quoted));

    const SemanticTree inDialog = tree({N(
        "AXWebArea", {.title = "Fix login - Claude Code", .url = localURL},
        {N("AXDialog", {}, {marked("dframe-pane-primary", {marked("epitaxy-chat-panel", {titleBar()})})})})});
    EXPECT_FALSE(claudeCurrentCode(contextFor(claudeApp(localURL), inDialog), inDialog));
}

TEST(ClaudeCode, CloudSessionTakesItsProjectFromTheSidebar) {
    Session s;
    s.pageURL = cloudURL;
    s.environment = "Cloud";
    s.boxes = {"Changes"};
    s.picker = "Default tolvi";
    s.sidebar = {section("tolvi", "Fix login"), section("website", "Other session")};
    const SemanticTree t = currentSession(s);
    const auto item = claudeCurrentCode(contextFor(claudeApp(cloudURL), t), t);
    ASSERT_TRUE(item);
    EXPECT_EQ(claudeCodeMeta(*item, "environment"), "Cloud");
    EXPECT_EQ(claudeCodeMeta(*item, "project"), "tolvi");

    struct Case {
        const char* name;
        std::string picker;
        std::vector<N> sidebar;
        std::vector<std::string> boxes = {"Changes"};
    };
    const Case cases[] = {
        {"picker names another project", "Default website", {section("tolvi", "Fix login"), section("website", "Other")}},
        {"session in two sections", "Default tolvi", {section("tolvi", "Fix login"), section("website", "Fix login")}},
        {"no section holds it", "Default tolvi", {section("tolvi", "Other")}},
        {"more than Changes", "Default tolvi", {section("tolvi", "Fix login")}, {"Changes", "Terminal"}},
    };
    for (const Case& c : cases) {
        Session other = s;
        other.picker = c.picker;
        other.sidebar = c.sidebar;
        other.boxes = c.boxes;
        const SemanticTree u = currentSession(other);
        EXPECT_FALSE(claudeCurrentCode(contextFor(claudeApp(cloudURL), u), u)) << c.name;
    }
}

TEST(ClaudeCode, GeneralLayoutTitleComesFromTheButtonBeforeItsAnchor) {
    const SemanticTree sessionOnly = tree({N("AXWindow", {.title = "Claude"},
                                             {claudeCodeButton("Sidebar"), claudeCodeButton("Refactor parser"), claudeCodePopUp("Session actions menu"),
                                              claudeCodeCheckBox("Terminal"), claudeCodeCheckBox("Diff"), claudeCodeCheckBox("Browser")})});
    auto item = claudeCode(sessionOnly);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->title, "Refactor parser");
    EXPECT_EQ(item->itemKey, "claude:conversation:refactor-parser");
    EXPECT_EQ(item->sourceNodes, std::vector<NodeId>{nodeShowing(sessionOnly, "AXButton", "Refactor parser")});
    EXPECT_EQ(item->status, "ready");

    const SemanticTree withRemote = tree({N("AXWindow", {.title = "Claude"},
                                            {claudeCodeButton("Refactor parser"), claudeCodePopUp("Session actions"), claudeCodeButton("Share link"),
                                             claudeCodeButton("Remote Control"), claudeCodeCheckBox("Terminal"), claudeCodeCheckBox("Diff"),
                                             claudeCodeCheckBox("Browser")})});
    item = claudeCode(withRemote);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->title, "Share link");

    const SemanticTree missingDiff = tree({N("AXWindow", {.title = "Claude"},
                                             {claudeCodeButton("Refactor parser"), claudeCodePopUp("Session actions"), claudeCodeCheckBox("Terminal"),
                                              claudeCodeCheckBox("Browser")})});
    EXPECT_FALSE(claudeCode(missingDiff));
}

TEST(ClaudeCode, LocalLayoutWithoutAnchorIsANewTask) {
    const SemanticTree t = tree({N("AXWindow", {},
                                   {claudeCodePopUp("Local"), claudeCodePopUp("No project"), N("AXComboBox", {.value = "main"}),
                                    claudeCodeCheckBox("worktree"), claudeCodePopUp("Sonnet 4.5"), claudeCodePopUp("Opus 4.1"),
                                    claudeCodePopUp("Effort: high"), claudeCodeButton("Stop")})});
    const auto item = claudeCode(t);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->title, "New task");
    EXPECT_EQ(item->itemKey, "claude:conversation:" + nativeKey("New task"));
    EXPECT_EQ(item->sourceNodes, std::vector<NodeId>{NodeId(0)});
    EXPECT_EQ(item->status, "working");
    EXPECT_EQ(item->metadata, (std::map<std::string, std::string>{{"app", "Claude"},
                                                                  {"surface", "claude_code"},
                                                                  {"environment", "Local"},
                                                                  {"project_state", "none"},
                                                                  {"branch", "main"},
                                                                  {"worktree", "true"},
                                                                  {"model", "Opus 4.1"},
                                                                  {"effort", "high"}}));

    // Without the branch the layout is not recognised.
    const SemanticTree noBranch = tree({N("AXWindow", {}, {claudeCodePopUp("Local"), N("AXComboBox"), claudeCodeCheckBox("worktree")})});
    EXPECT_FALSE(claudeCode(noBranch));
}

TEST(ClaudeCode, ProjectPickerAndEffortAreReadByCharacters) {
    struct Case {
        std::string picker;
        std::string project;
        std::string projectState;
    };
    const Case cases[] = {
        {"tolvi", "tolvi", "<none>"},
        {"No project", "<none>", "none"},
        {"Select project", "<none>", "<none>"},
    };
    for (const Case& c : cases) {
        const SemanticTree t = tree({N("AXWindow", {},
                                       {claudeCodePopUp("Local"), claudeCodePopUp(c.picker), N("AXComboBox", {.value = "main"}),
                                        claudeCodeCheckBox("worktree"), claudeCodePopUp("Effort: \u0301low"), N("AXStaticText", {.value = "Claude is responding"})})});
        const auto item = claudeCode(t);
        ASSERT_TRUE(item) << c.picker;
        EXPECT_EQ(claudeCodeMeta(*item, "project"), c.project) << c.picker;
        EXPECT_EQ(claudeCodeMeta(*item, "project_state"), c.projectState) << c.picker;
        // "Effort: " is eight characters; a combining mark after it belongs to the eighth.
        EXPECT_EQ(claudeCodeMeta(*item, "effort"), "low");
        EXPECT_EQ(item->status, "working");
    }
}

}  // namespace
