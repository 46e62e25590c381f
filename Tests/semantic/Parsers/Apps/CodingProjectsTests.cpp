#include "semantic/Parsers/Apps/CodingProjects.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "semantic/Parsers/ParserKit.hpp"

using namespace semantic;
using namespace semantic::testing;

namespace {

const std::vector<std::string> codingProjectsSelectedRow{"sidebar-item",
                                           "data-[app-action-sidebar-thread-selected=true]:bg-primary-ghost-hover",
                                           "bg-primary-ghost-hover"};

N codingProjectsText(std::string value) { return N("AXStaticText", {.value = std::move(value)}); }
N codingProjectsButton(std::string label, std::vector<std::string> classes = {}) {
    return N("AXButton", {.description = std::move(label), .classes = std::move(classes)});
}
N codingProjectsPopUp(std::string label) { return N("AXPopUpButton", {.description = std::move(label)}); }

// A coding chat window: the sidebar with the chat's row in a project folder (or in the chat section),
// and the chat toolbar of project image, title group and actions group.
struct Layout {
    bool projectImage = true;
    bool cloudChat = false;
    bool controlBeforeTitle = false;
    bool secondToolbar = false;
    bool inSheet = false;
    std::vector<std::string> rowClasses = codingProjectsSelectedRow;
    int folderActions = 1;
    bool rowInFolder = true;
    std::vector<N> extra = {};
};

N toolbar(const Layout& l) {
    std::vector<N> items;
    if (l.projectImage) items.push_back(N("AXImage", {.description = "Project: tolvi"}));
    if (l.controlBeforeTitle) items.push_back(codingProjectsButton("Back"));
    items.push_back(N("AXGroup", {}, {codingProjectsText("Refactor store")}));
    if (l.cloudChat) items.push_back(codingProjectsButton("Cloud chat"));
    items.push_back(N("AXGroup", {}, {codingProjectsPopUp("Chat actions")}));
    return N("AXToolbar", {.description = "Chat toolbar"}, items);
}

SemanticTree window(const Layout& l) {
    std::vector<N> folder{codingProjectsPopUp("Project actions for tolvi")};
    if (l.folderActions == 2) folder.push_back(codingProjectsPopUp("Project actions for tolvi"));
    std::vector<N> section{codingProjectsPopUp("Chat sidebar options"), codingProjectsButton("New chat")};
    (l.rowInFolder ? folder : section).push_back(codingProjectsButton("Refactor store", l.rowClasses));
    std::vector<N> page{
        N("AXGroup", {.classes = {"app-shell-sidebar"}},
          {N("AXGroup", {.classes = {"group/nav-section"}}, section),
           N("AXGroup", {.value = "tolvi", .classes = {"group/cwd"}}, folder)}),
        l.inSheet ? N("AXSheet", {}, {toolbar(l)}) : toolbar(l)};
    if (l.secondToolbar) page.push_back(toolbar(l));
    for (const N& n : l.extra) page.push_back(n);
    return tree({N("AXWindow", {.title = "Codex"}, {N("AXWebArea", {}, page)})});
}

std::string codingProjectsDescribe(const CodingProject& p) {
    switch (p.projectCase) {
    case CodingProject::Case::named: return "named:" + p.name;
    case CodingProject::Case::noProject: return "none";
    case CodingProject::Case::unknown: return "unknown";
    }
    return "?";
}

TEST(SelectedProject, PickerTexts) {
    const std::pair<std::string, std::string> cases[] = {
        {" None ", "none"},       {"No project", "none"},    {"No Project", "none"},
        {"Don't work in a project", "none"}, {"none", "named:none"}, {"  tolvi\n", "named:tolvi"},
        {"", "unknown"},          {"Select project", "unknown"}, {"Change project", "unknown"},
        {"Sonnet 4", "unknown"},  {"Opus 4.1", "unknown"},   {"Haiku 3", "unknown"},
        {"Effort: high", "unknown"}, {"Sonnet", "named:Sonnet"},
    };
    for (const auto& [input, expected] : cases) EXPECT_EQ(codingProjectsDescribe(selectedProject(input)), expected) << input;
}

TEST(CodexToolbarProject, TheImageBeforeTheTitleGroup) {
    const std::optional<std::string> title = "Refactor store";
    struct Case {
        std::string name;
        Layout layout;
        std::optional<std::string> expected;  // none: no project image
    };
    const Case cases[] = {
        {"plain", {}, "named:tolvi"},
        {"cloud chat between title and actions", {.cloudChat = true}, "named:tolvi"},
        {"a control before the title group", {.controlBeforeTitle = true}, "unknown"},
        {"two toolbars", {.secondToolbar = true}, "unknown"},
        {"toolbar in a sheet", {.inSheet = true}, "unknown"},
        {"no project image", {.projectImage = false}, std::nullopt},
    };
    for (const auto& c : cases) {
        const SemanticTree t = window(c.layout);
        const auto found = codexToolbarProject(t, title, t.outermostWebAreas());
        EXPECT_EQ(found ? std::optional(codingProjectsDescribe(*found)) : std::nullopt, c.expected) << c.name;
    }
    const SemanticTree t = window({});
    EXPECT_EQ(codingProjectsDescribe(*codexToolbarProject(t, std::nullopt, t.outermostWebAreas())), "unknown");
    EXPECT_EQ(codingProjectsDescribe(*codexToolbarProject(t, std::string("Other chat"), t.outermostWebAreas())), "unknown");
    EXPECT_EQ(codingProjectsDescribe(*codexToolbarProject(t, title, {})), "unknown");
}

TEST(CodexCloudChatControl, AChildlessButton) {
    const SemanticTree t = tree({N("AXGroup", {}, {codingProjectsButton("Cloud chat"), N("AXButton", {.description = "Cloud chat"}, {codingProjectsText("x")}),
                                                    N("AXStaticText", {.value = "Cloud chat"})})});
    EXPECT_TRUE(codexCloudChatControl(t, NodeId(1)));
    EXPECT_FALSE(codexCloudChatControl(t, NodeId(2)));
    EXPECT_FALSE(codexCloudChatControl(t, NodeId(4)));
    EXPECT_FALSE(codexCloudChatControl(t, NodeId(99)));
}

TEST(CodexProject, PopUpElseTheSelectedRowsFolder) {
    const std::optional<std::string> title = "Refactor store";
    struct Case {
        std::string name;
        Layout layout;
        std::string expected;
    };
    const Case cases[] = {
        {"one pop-up", {.extra = {codingProjectsPopUp("Change project: harbour")}}, "named:harbour"},
        {"pop-up saying no project", {.extra = {codingProjectsPopUp("Change project: No project")}}, "none"},
        {"two pop-ups, the sidebar not consulted",
         {.extra = {codingProjectsPopUp("Change project: harbour"), codingProjectsPopUp("Change project: tolvi")}}, "unknown"},
        {"pop-up inside a message body is ignored",
         {.extra = {N("AXGroup", {.classes = {"message-body"}}, {codingProjectsPopUp("Change project: harbour")})}}, "named:tolvi"},
        {"pop-up inside a nested page is ignored",
         {.extra = {N("AXWebArea", {}, {codingProjectsPopUp("Change project: harbour")})}}, "named:tolvi"},
        {"the selected row's folder", {}, "named:tolvi"},
        {"two folder actions", {.folderActions = 2}, "unknown"},
        {"row only hovered", {.rowClasses = {"sidebar-item", "bg-primary-ghost-hover"}}, "unknown"},
        {"row outside every folder", {.rowInFolder = false}, "unknown"},
    };
    for (const auto& c : cases) EXPECT_EQ(codingProjectsDescribe(codexProject(window(c.layout), title)), c.expected) << c.name;
    EXPECT_EQ(codingProjectsDescribe(codexProject(window({}), std::nullopt)), "unknown");
    EXPECT_EQ(codingProjectsDescribe(codexProject(window({}), std::string())), "unknown");
}

SemanticItem conversation(std::optional<std::string> title, std::map<std::string, std::string> metadata) {
    SemanticItem item;
    item.localID = "conversation";
    item.kind = SemanticKind::conversation;
    item.itemKey = "chatgpt:conversation:x";
    item.title = std::move(title);
    item.metadata = std::move(metadata);
    return item;
}

std::string codingProjectsDescribe(const ActivityPolicy& policy) {
    EXPECT_EQ(policy.sourceName, std::nullopt);
    EXPECT_FALSE(policy.requiresPlayback);
    switch (policy.attribution.attributionCase()) {
    case ActivityPolicy::Attribution::Case::object:
        return policy.attribution.identity() + "|" + policy.attribution.title();
    case ActivityPolicy::Attribution::Case::automatic: return "automatic";
    case ActivityPolicy::Attribution::Case::omit: return "omit";
    }
    return "?";
}

TEST(CodingActivity, ProjectThenChatThenOmission) {
    AppIdentity app;
    app.appID = "com.openai.codex";
    const std::string composed = "Caf\u00e9";
    struct Case {
        std::string name;
        std::optional<SemanticItem> selected;
        std::optional<std::string> documentPath;
        bool omitUnknown;
        std::string expected;
    };
    const Case cases[] = {
        {"a project, whatever the title", conversation("Fix login", {{"project", " Cafe\u0301 "}}), {}, true,
         "coding-project:" + composed + "|" + composed},
        {"explicitly no project", conversation("Fix login", {{"project", "Don't work in a project"}}), {}, true,
         "coding-chat:Fix login|Fix login"},
        {"project state none", conversation(" Cafe\u0301 ", {{"project_state", "none"}}), {}, false,
         "coding-chat:" + composed + "|" + composed},
        {"project state none, a generic title", conversation("New chat", {{"project_state", "none"}}), {}, true, "omit"},
        {"project state other than none", conversation("Fix login", {{"project_state", "some"}, {"project", "None"}}), {},
         false, "coding-chat:Fix login|Fix login"},
        {"empty project is no statement", conversation("Fix login", {{"project", " "}}), {}, false, "automatic"},
        {"nothing known, a specific title", conversation("Fix login", {}), {}, true, "automatic"},
        {"nothing selected", std::nullopt, {}, true, "omit"},
        {"nothing selected, with a document", std::nullopt, "/src/app.py", true, "automatic"},
        {"nothing selected, not omitting", std::nullopt, {}, false, "automatic"},
    };
    for (const auto& c : cases) {
        ActivityInput input = activityFor(app, "Codex");
        input.selected = c.selected;
        input.documentPath = c.documentPath;
        EXPECT_EQ(codingProjectsDescribe(codingActivity(input, c.omitUnknown)), c.expected) << c.name;
    }
}

TEST(ClaudeCodeRoute, LocalAndCloudSessions) {
    const std::string uuid = "0190a3c1-5e2b-7c3d-8e4f-0123456789ab";
    const std::string id24 = "AbCdEfGhIjKlMnOpQrStUv12";
    const std::pair<std::optional<std::string>, std::optional<ClaudeCodeRoute>> cases[] = {
        {"https://claude.ai/epitaxy/local_" + uuid, ClaudeCodeRoute::local},
        {"https://claude.ai/epitaxy/local_" + uuid + "/", ClaudeCodeRoute::local},
        {"https://claude.ai:443/epitaxy/session_" + id24, ClaudeCodeRoute::cloud},
        {"https://claude.ai/epitaxy/session_" + id24 + "?tab=1", ClaudeCodeRoute::cloud},
        {"https://claude.ai/epitaxy/session_" + id24.substr(1), std::nullopt},
        {"https://claude.ai/epitaxy/session_" + id24 + "x", std::nullopt},
        {"https://claude.ai/epitaxy/session_" + id24 + "/files", std::nullopt},
        {"https://claude.ai:8443/epitaxy/session_" + id24, std::nullopt},
        {"http://claude.ai/epitaxy/session_" + id24, std::nullopt},
        {"HTTPS://claude.ai/epitaxy/session_" + id24, std::nullopt},
        {"https://user@claude.ai/epitaxy/session_" + id24, std::nullopt},
        {"https://claude.ai/code/session_" + id24, std::nullopt},
        {"https://claude.ai/epitaxy/local_not-a-uuid", std::nullopt},
        {"not a url", std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto& [address, expected] : cases) EXPECT_EQ(claudeCodeRoute(address), expected) << address.value_or("<none>");
}

}  // namespace
