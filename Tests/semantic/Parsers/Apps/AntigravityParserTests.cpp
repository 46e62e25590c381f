#include "semantic/Parsers/Apps/AntigravityParser.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "semantic/Parsers/ParserKit.hpp"

using namespace semantic;
using namespace semantic::testing;

namespace {

const AntigravityParser parser;
const std::string workbench =
    "vscode-file://vscode-app/Applications/Antigravity%20IDE.app/Contents/Resources/app/out/vs/code/electron-browser/"
    "workbench/workbench.html";
const std::string dash = " \u2014 ";

AppIdentity ide(std::optional<std::string> browserURL = workbench, std::string appID = "com.google.antigravity-ide") {
    AppIdentity app;
    app.platform = semantic::Platform::macos;
    app.appID = std::move(appID);
    app.displayName = "Antigravity IDE";
    app.browserURL = std::move(browserURL);
    return app;
}

std::string antigravityMeta(const SemanticItem& item, const std::string& key) {
    const auto found = item.metadata.find(key);
    return found == item.metadata.end() ? std::string("<none>") : found->second;
}

struct Window {
    std::string windowTitle = "my-app" + dash + "server.js";
    std::string section = "Explorer Section: my-app";
    std::string inner = "my-app";
    bool outline = true;
    bool editorView = true;
    std::optional<std::string> url = workbench;
    bool secondPage = false;
    bool pageOutsideWindow = false;
};

SemanticTree build(const Window& w) {
    std::vector<N> explorer{N("AXButton", {.value = w.section, .classes = {"pane-header"}},
                              {N("AXStaticText", {.value = w.inner})})};
    if (w.outline) explorer.push_back(N("AXOutline", {.description = "Files Explorer"}, {N("AXRow", {.value = "index.js"})}));
    std::vector<N> page{N("AXGroup", {}, explorer)};
    if (w.editorView)
        page.push_back(N("AXGroup", {.classes = {"editor-instance"}},
                         {N("AXTextArea", {.text = "server.js, Editor Group 1", .value = "const app = express();"})}));
    if (w.secondPage) page.push_back(N("AXWebArea", {.url = w.url}));
    N webArea("AXWebArea", {.url = w.url}, page);
    if (w.pageOutsideWindow) return tree({N("AXWindow", {.title = w.windowTitle}), webArea});
    return tree({N("AXWindow", {.title = w.windowTitle}, {webArea})});
}

ParseOutcome parseWith(const Window& w, const AppIdentity& app = ide()) {
    const SemanticTree t = build(w);
    return runParser(parser, contextFor(app, t), t);
}

TEST(AntigravityParser, Manifest) {
    const ParserManifest& m = parser.manifest();
    EXPECT_EQ(m.id, "app.antigravity.workspace");
    EXPECT_EQ(m.parserVersion, "1");
    EXPECT_EQ(m.scope, ParserScope::app);
    EXPECT_EQ(m.platforms, (std::vector<semantic::Platform>{semantic::Platform::macos, semantic::Platform::linux}));
    EXPECT_EQ(m.appIDs, std::vector<std::string>{"com.google.antigravity-ide"});
    EXPECT_TRUE(m.executables.empty());
    EXPECT_EQ(m.supportedKinds, (std::vector<SemanticKind>{SemanticKind::task, SemanticKind::document}));
    EXPECT_EQ(m.priority, 110);
}

TEST(AntigravityParser, OnlyTheWorkbenchWindow) {
    struct Case {
        std::string name;
        Window window;
        AppIdentity app;
    };
    const Case cases[] = {
        {"another id case", {}, ide(workbench, "com.google.Antigravity-IDE")},
        {"two web areas", {.secondPage = true}, ide()},
        {"a web area without address", {.url = std::nullopt}, ide()},
        {"a query", {.url = workbench + "?x=1"}, ide(workbench + "?x=1")},
        {"a fragment", {.url = workbench + "#top"}, ide(workbench + "#top")},
        {"another page of the bundle", {.url = "vscode-file://vscode-app/Applications/Other.app/index.html"},
         ide("vscode-file://vscode-app/Applications/Other.app/index.html")},
        {"no browser address", {}, ide(std::nullopt)},
        {"a different browser address", {}, ide("https://example.com/")},
        {"the page outside the window", {.pageOutsideWindow = true}, ide()},
    };
    for (const auto& c : cases) EXPECT_EQ(parseWith(c.window, c.app).outcomeCase(), ParseOutcome::Case::notHandled) << c.name;
}

TEST(AntigravityParser, ConfirmedWorkspaceIsTheEditorsParent) {
    const SemanticTree t = build({});
    const ParseOutcome outcome = runParser(parser, contextFor(ide(), t), t);
    ASSERT_EQ(outcome.outcomeCase(), ParseOutcome::Case::handled);
    const auto& items = outcome.items();
    ASSERT_EQ(items.size(), 2u);
    const SemanticItem& task = items[0];
    EXPECT_EQ(task.localID, "workspace");
    EXPECT_EQ(task.kind, SemanticKind::task);
    EXPECT_EQ(task.itemKey, "coding-project:my-app");
    EXPECT_EQ(task.identityQuality, IdentityQuality::derived);
    EXPECT_EQ(task.title, "my-app");
    EXPECT_EQ(task.metadata, (std::map<std::string, std::string>{
                                 {"app", "Antigravity IDE"}, {"surface", "antigravity_workspace"}, {"identity_basis", "workspace_name"}}));
    EXPECT_EQ(task.sourceNodes, (std::vector<NodeId>{NodeId(0), NodeId(1), nodeWith(t, "AXButton")}));
    EXPECT_EQ(items[1].parentLocalID, "workspace");
    EXPECT_EQ(items[1].itemKey, "antigravityide:editor:1:server.js");
    EXPECT_EQ(antigravityMeta(items[1], "workspace_status"), "<none>");

    // A window title that is the name alone also confirms it; without editors the workspace stands alone.
    const ParseOutcome alone = parseWith({.windowTitle = "my-app", .editorView = false});
    ASSERT_EQ(alone.outcomeCase(), ParseOutcome::Case::handled);
    EXPECT_EQ(alone.items().size(), 1u);
}

TEST(AntigravityParser, UnconfirmedWorkspaceMarksTheEditors) {
    const Window cases[] = {
        {.section = "Explorer Section: Untitled-3", .inner = "Untitled-3"},
        {.windowTitle = "Untitled" + dash + "x", .section = "Explorer Section: Untitled", .inner = "Untitled"},
        {.windowTitle = "Window", .section = "Explorer Section: Window", .inner = "Window"},
        {.section = "Explorer Section:    "},
        {.windowTitle = "my-app2" + dash + "server.js"},
        {.windowTitle = "my-app - server.js"},
        {.inner = "other"},
        {.outline = false},
    };
    for (const auto& w : cases) {
        const ParseOutcome outcome = parseWith(w);
        ASSERT_EQ(outcome.outcomeCase(), ParseOutcome::Case::handled) << w.section << " | " << w.windowTitle;
        ASSERT_EQ(outcome.items().size(), 1u);
        EXPECT_EQ(outcome.items()[0].parentLocalID, std::nullopt);
        EXPECT_EQ(antigravityMeta(outcome.items()[0], "workspace_status"), "unconfirmed") << w.section << " | " << w.windowTitle;
    }
    Window bare;
    bare.outline = false;
    bare.editorView = false;
    EXPECT_EQ(parseWith(bare).outcomeCase(), ParseOutcome::Case::empty);
}

TEST(AntigravityParser, WorkbenchFixture) {
    const CapturedWindow window = loadWindow("app-antigravity-workbench");
    const SemanticTree t = window.tree();
    const ParseOutcome outcome = runParser(parser, window.context(t), t);
    ASSERT_EQ(outcome.outcomeCase(), ParseOutcome::Case::handled);
    ASSERT_EQ(outcome.items().size(), 5u);
    EXPECT_EQ(outcome.items()[0].itemKey, "coding-project:promenade-site");
    for (std::size_t i = 1; i < outcome.items().size(); ++i) EXPECT_EQ(outcome.items()[i].parentLocalID, "workspace");
}

SemanticItem workspaceItem(std::string key, std::string title) {
    SemanticItem item;
    item.localID = "workspace";
    item.kind = SemanticKind::task;
    item.itemKey = std::move(key);
    item.title = std::move(title);
    item.metadata["surface"] = "antigravity_workspace";
    return item;
}

SemanticItem editorItem(bool unconfirmed) {
    SemanticItem item;
    item.localID = "editor-0";
    item.itemKey = "antigravityide:editor:0:a.js";
    item.metadata["surface"] = "editor";
    if (unconfirmed) item.metadata["workspace_status"] = "unconfirmed";
    return item;
}

std::string describe(const std::optional<ActivityPolicy>& policy) {
    if (!policy) return "none";
    EXPECT_EQ(policy->sourceName, std::nullopt);
    EXPECT_FALSE(policy->requiresPlayback);
    switch (policy->attribution.attributionCase()) {
    case ActivityPolicy::Attribution::Case::object: return policy->attribution.identity() + "|" + policy->attribution.title();
    case ActivityPolicy::Attribution::Case::automatic: return "automatic";
    case ActivityPolicy::Attribution::Case::omit: return "omit";
    }
    return "?";
}

TEST(AntigravityParser, Activity) {
    struct Case {
        std::string name;
        AppIdentity app;
        std::string window;
        std::vector<SemanticItem> items;
        std::optional<std::string> documentPath;
        std::optional<std::string> url;
        std::string expected;
    };
    const SemanticItem workspace = workspaceItem("coding-project:my-app", "my-app");
    const Case cases[] = {
        {"workspace named by the window", ide(), "my-app" + dash + "a.js", {workspace, editorItem(false)}, {}, {},
         "coding-project:my-app|my-app"},
        {"workspace not named by the window", ide(), "other" + dash + "a.js", {workspace}, {}, {}, "omit"},
        {"the same with a document", ide(), "other" + dash + "a.js", {workspace}, "/src/a.js", {}, "automatic"},
        {"a key that is not the title's", ide(), "my-app", {workspaceItem("coding-project:x", "my-app")}, {}, {}, "omit"},
        {"two workspaces", ide(), "my-app", {workspace, workspace}, "/a", {}, "automatic"},
        {"unconfirmed editors", ide(), "my-app" + dash + "a.js", {editorItem(true)}, {}, {}, "omit"},
        {"unconfirmed editors with a document", ide(), "x", {editorItem(true)}, "/a", {}, "automatic"},
        {"editors, a meaningful window", ide(), "notes", {editorItem(false)}, {}, {}, "automatic"},
        {"editors, a placeholder window", ide(), "Untitled-2", {editorItem(false)}, {}, {}, "omit"},
        {"no items, two-part title", ide(std::nullopt), "my-app" + dash + "a.js", {}, {}, {}, "coding-project:my-app|my-app"},
        {"no items, three-part title", ide(std::nullopt), "my-app" + dash + "a" + dash + "b", {}, {}, {}, "omit"},
        {"no items, a placeholder title", ide(std::nullopt), "Untitled-2", {}, {}, {}, "omit"},
        {"no items, a plain title", ide(std::nullopt), "Settings", {}, {}, {}, "automatic"},
        {"no items, the workbench address", ide(), "my-app" + dash + "a.js", {}, {}, {}, "omit"},
        {"no items, another address", ide(std::nullopt), "my-app" + dash + "a.js", {}, {}, "https://example.com/", "automatic"},
        {"another application", ide(workbench, "com.google.antigravity"), "my-app", {}, {}, {}, "none"},
    };
    for (const auto& c : cases) {
        ActivityInput input = activityFor(c.app, c.window, c.url, c.items);
        input.documentPath = c.documentPath;
        EXPECT_EQ(describe(parser.activity(input)), c.expected) << c.name;
    }
    EXPECT_EQ(parser.activityKind(ide(), "coding-project:my-app", {}), ActivityKind::object(SemanticKind::task));
    EXPECT_EQ(parser.activityKind(ide(), "antigravityide:editor:0:a.js", {}), std::nullopt);
    EXPECT_EQ(parser.activityKind(ide(workbench, "COM.google.antigravity-ide"), "coding-project:my-app", {}), std::nullopt);
}

TEST(AntigravityParser, MeaningfulNamesAndTheWorkbenchAddress) {
    for (const char* name : {"my-app", "Untitled-", "Untitled-3x", " Window"}) EXPECT_TRUE(AntigravityParser::meaningful(name)) << name;
    for (const char* name : {"", "  ", "a\nb", "Antigravity IDE", "Untitled", "Window", "Untitled-12"})
        EXPECT_FALSE(AntigravityParser::meaningful(name)) << name;
    EXPECT_TRUE(AntigravityParser::isWorkbench(workbench));
    for (const std::string& address :
         {workbench + "?a", workbench + "#a", std::string("vscode-file://vscode-app:1") + workbench.substr(24),
          std::string("https://vscode-app") + workbench.substr(24), std::string("vscode-file://u@vscode-app") + workbench.substr(24)})
        EXPECT_FALSE(AntigravityParser::isWorkbench(address)) << address;
}

}  // namespace
