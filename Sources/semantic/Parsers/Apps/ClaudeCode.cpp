#include "semantic/Parsers/Apps/ClaudeCode.hpp"

#include <algorithm>
#include <array>
#include <vector>

#include "Platform/Foundation/Text.hpp"
#include "semantic/Parsers/Apps/AppReading.hpp"
#include "semantic/Parsers/Apps/CodingProjects.hpp"
#include "semantic/Parsers/Web/BrowserPage.hpp"
#include "semantic/Support/DesktopPlatform.hpp"
#include "semantic/Support/ParserText.hpp"

namespace semantic {

namespace {

namespace Text = ::Platform::Text;

constexpr std::string_view claudeID = "com.anthropic.claudefordesktop";
constexpr std::string_view renameSuffix = ", rename session";
constexpr std::string_view optionsPrefix = "More options for ";
constexpr std::string_view titleSuffix = " - Claude Code";
constexpr std::string_view effortPrefix = "Effort: ";
constexpr std::array<std::string_view, 3> modelPrefixes{"Opus ", "Sonnet ", "Haiku "};

bool claudeCodeContentIs(const SemanticTree& tree, NodeId id, std::string_view text) { return tree.content(id) == text; }

// The text without its last `count` grapheme clusters.
std::string_view withoutLast(std::string_view text, std::size_t count) {
    const std::size_t total = Text::graphemeCount(text);
    return total <= count ? std::string_view() : Text::graphemePrefix(text, total - count);
}

// Whether the node lies directly in the session page `page`: no other page, dialog, menu, sidebar or
// message region between it and the page (the node itself is not tested).
bool current(const SemanticTree& tree, NodeId page, NodeId node) {
    for (auto at = tree.parent(node); at; at = tree.parent(*at)) {
        if (*at == page) return true;
        if (tree.roleIs(*at, {"AXWebArea", "AXDialog", "AXMenu"})) return false;
        if (tree.exactMarker(*at, {"sidebar", "dframe-sidebar", "message-body", "font-user-message", "font-claude-response"}))
            return false;
    }
    return false;
}

// The only node below `root` with the exact marker that lies directly in the page.
std::optional<NodeId> region(const SemanticTree& tree, NodeId page, NodeId root, std::string_view marker) {
    std::optional<NodeId> found;
    for (NodeId id : tree.descendants(root)) {
        if (!tree.exactMarker(id, {marker}) || !current(tree, page, id)) continue;
        if (found) return std::nullopt;
        found = id;
    }
    return found;
}

SemanticItem sessionItem(const std::string& title) {
    SemanticItem item;
    item.localID = "conversation";
    item.kind = SemanticKind::conversation;
    item.itemKey = "claude:conversation:" + nativeKey(title);
    item.identityQuality = IdentityQuality::derived;
    item.title = title;
    item.metadata["app"] = "Claude";
    item.metadata["surface"] = "claude_code";
    return item;
}

}  // namespace

std::optional<SemanticItem> claudeCurrentCode(const ParseContext& context, const SemanticTree& tree) {
    const AppIdentity& app = context.app;
    if (!isMacDesktop(app.platform) || app.appID != claudeID || !app.browserURL) return std::nullopt;
    const auto route = claudeCodeRoute(app.browserURL);
    if (!route) return std::nullopt;

    std::optional<NodeId> page;
    for (NodeId id : tree.allNodes()) {
        if (!tree.roleIs(id, {"AXWebArea"})) continue;
        const auto url = tree.url(id);
        if (!url || !isWebAddress(*url)) continue;
        if (page) return std::nullopt;
        page = id;
    }
    if (!page || tree.url(*page) != *app.browserURL) return std::nullopt;
    const NodeId w = *page;

    const auto primary = region(tree, w, w, "dframe-pane-primary");
    if (!primary) return std::nullopt;
    const auto chat = region(tree, w, *primary, "epitaxy-chat-panel");
    if (!chat) return std::nullopt;
    const auto titleBar = region(tree, w, *chat, "epitaxy-titlebar");
    if (!titleBar) return std::nullopt;
    const std::vector<NodeId> inTitleBar = tree.descendants(*titleBar);

    std::optional<NodeId> rename;
    for (NodeId id : inTitleBar) {
        if (!tree.roleIs(id, {"AXButton"})) continue;
        const auto content = tree.content(id);
        if (!content || !content->ends_with(renameSuffix)) continue;
        if (rename) return std::nullopt;
        rename = id;
    }
    if (!rename) return std::nullopt;
    const std::string session(Text::trim(withoutLast(*tree.content(*rename), Text::graphemeCount(renameSuffix))));
    const auto row = tree.parent(*rename);
    if (session.empty() || !row) return std::nullopt;

    std::vector<NodeId> controls;
    for (NodeId child : tree.children(*row))
        if (tree.roleIs(child, {"AXButton", "AXPopUpButton"})) controls.push_back(child);
    if (controls.size() != 4) return std::nullopt;
    const NodeId environment = controls[0];
    const NodeId options = controls[2];
    const NodeId picker = controls[3];
    if (!tree.roleIs(environment, {"AXPopUpButton"}) || controls[1] != *rename) return std::nullopt;
    if (!tree.roleIs(options, {"AXPopUpButton"}) || !claudeCodeContentIs(tree, options, std::string(optionsPrefix) + session))
        return std::nullopt;
    const auto pickerText = tree.content(picker);
    if (!tree.roleIs(picker, {"AXPopUpButton"}) || !pickerText) return std::nullopt;

    const std::string title = session + std::string(titleSuffix);
    const auto pageTitle = tree.title(w) ? tree.title(w) : tree.text(w);
    if (clean(pageTitle) != title) return std::nullopt;

    std::vector<std::string> boxes;
    for (NodeId id : inTitleBar)
        if (tree.roleIs(id, {"AXCheckBox"}))
            if (auto content = tree.content(id)) boxes.push_back(std::move(*content));
    const auto occurrences = [&](std::string_view text) { return std::count(boxes.begin(), boxes.end(), text); };

    std::string environmentName;
    std::string project;
    if (*route == ClaudeCodeRoute::cloud) {
        if (!claudeCodeContentIs(tree, environment, "Cloud") || boxes != std::vector<std::string>{"Changes"}) return std::nullopt;
        std::size_t repositories = 0;
        for (NodeId child : tree.children(*row))
            if (tree.roleIs(child, {"AXComboBox"}) && claudeCodeContentIs(tree, child, "Add repository")) ++repositories;
        if (repositories > 1) return std::nullopt;
        std::optional<NodeId> sidebar;
        for (NodeId id : tree.descendants(w)) {
            if (!tree.exactMarker(id, {"dframe-sidebar"}) || !current(tree, w, id) || tree.below(id, *primary)) continue;
            if (sidebar) return std::nullopt;
            sidebar = id;
        }
        if (!sidebar) return std::nullopt;
        auto found = claudeCloudProject(tree, *sidebar, session, *pickerText);
        if (!found) return std::nullopt;
        project = std::move(*found);
        environmentName = "Cloud";
    } else {
        if (!claudeCodeContentIs(tree, environment, "Remote Control")) return std::nullopt;
        for (std::string_view box : {"Terminal", "Changes", "Browser"})
            if (occurrences(box) != 1) return std::nullopt;
        if (occurrences("Files") > 1) return std::nullopt;
        for (const std::string& box : boxes)
            if (box != "Terminal" && box != "Changes" && box != "Browser" && box != "Files") return std::nullopt;
        const CodingProject selected = selectedProject(*pickerText);
        if (selected.projectCase != CodingProject::Case::named) return std::nullopt;
        project = selected.name;
        environmentName = "Remote Control";
    }

    SemanticItem item = sessionItem(title);
    item.metadata["environment"] = environmentName;
    item.metadata["project"] = project;
    item.sourceNodes = {*rename, picker};
    return item;
}

std::optional<std::string> claudeCloudProject(const SemanticTree& tree, NodeId sidebar, std::string_view session,
                                              std::string_view label) {
    const std::string options = std::string(optionsPrefix) + std::string(session);
    std::optional<std::string> name;
    std::size_t named = 0;
    for (NodeId section : tree.descendants(sidebar)) {
        if (!tree.exactMarker(section, {"group/section"})) continue;
        std::vector<std::string> labels;
        for (NodeId child : tree.children(section))
            if (tree.roleIs(child, {"AXButton"}) && tree.exactMarker(child, {"group/label"}))
                labels.push_back(tree.content(child).value_or(""));
        if (labels.size() != 1 || labels.front().empty()) continue;
        const std::string& candidate = labels.front();
        if (selectedProject(candidate).projectCase != CodingProject::Case::named) continue;
        const std::string newSession = "New session in " + candidate;
        std::size_t newButtons = 0;
        for (NodeId child : tree.children(section))
            if (tree.roleIs(child, {"AXButton"}) && claudeCodeContentIs(tree, child, newSession)) ++newButtons;
        std::size_t texts = 0;
        std::size_t menus = 0;
        for (NodeId d : tree.descendants(section)) {
            if (tree.roleIs(d, {"AXStaticText"}) && claudeCodeContentIs(tree, d, session)) ++texts;
            if (tree.roleIs(d, {"AXPopUpButton"}) && claudeCodeContentIs(tree, d, options)) ++menus;
        }
        if (newButtons != 1 || texts != 1 || menus != 1) continue;
        ++named;
        name = candidate;
    }
    if (named != 1 || label != "Default " + *name) return std::nullopt;
    return name;
}

std::optional<SemanticItem> claudeCode(const SemanticTree& tree) {
    const std::vector<NodeId> nodes = tree.allNodes();
    std::vector<std::string> boxes;
    std::optional<std::size_t> sessionAnchor;
    std::optional<std::size_t> remoteAnchor;
    std::optional<std::size_t> localPopUp;
    std::optional<std::size_t> comboBox;
    bool working = false;
    for (std::size_t k = 0; k < nodes.size(); ++k) {
        const NodeId id = nodes[k];
        const auto content = tree.content(id);
        if (tree.roleIs(id, {"AXCheckBox"}) && content) boxes.push_back(*content);
        if (!sessionAnchor && content && content->starts_with("Session actions")) sessionAnchor = k;
        if (!remoteAnchor && content == "Remote Control") remoteAnchor = k;
        if (!localPopUp && content == "Local" && tree.roleIs(id, {"AXPopUpButton"})) localPopUp = k;
        if (!comboBox && tree.roleIs(id, {"AXComboBox"})) comboBox = k;
        working = working || content == "Stop" || content == "Claude is responding";
    }
    const auto hasBox = [&](std::string_view text) { return std::find(boxes.begin(), boxes.end(), text) != boxes.end(); };
    const std::optional<std::string> branch = comboBox ? tree.content(nodes[*comboBox]) : std::nullopt;
    const bool worktree = hasBox("worktree");
    const bool recognised = (hasBox("Terminal") && hasBox("Diff") && hasBox("Browser") && sessionAnchor) ||
                            (localPopUp && branch && worktree);
    if (!recognised) return std::nullopt;

    NodeId titleNode = nodes.front();
    std::string title = "New task";
    if (const auto anchor = remoteAnchor ? remoteAnchor : sessionAnchor) {
        for (std::size_t k = *anchor; k > 0; --k) {
            if (tree.roleIs(nodes[k - 1], {"AXButton"})) {
                titleNode = nodes[k - 1];
                break;
            }
        }
        title = tree.content(titleNode).value_or("New task");
    }

    SemanticItem item = sessionItem(title);
    if (localPopUp) {
        item.metadata["environment"] = "Local";
        const std::size_t next = *localPopUp + 1;
        if (next < nodes.size() && tree.roleIs(nodes[next], {"AXPopUpButton"})) {
            if (const auto content = tree.content(nodes[next])) {
                const CodingProject project = selectedProject(*content);
                if (project.projectCase == CodingProject::Case::named) item.metadata["project"] = project.name;
                if (project.projectCase == CodingProject::Case::noProject) item.metadata["project_state"] = "none";
            }
        }
    }
    if (branch) item.metadata["branch"] = *branch;
    if (worktree) item.metadata["worktree"] = "true";
    for (NodeId id : nodes) {
        if (!tree.roleIs(id, {"AXPopUpButton"})) continue;
        const auto content = tree.content(id);
        if (!content) continue;
        if (std::any_of(modelPrefixes.begin(), modelPrefixes.end(),
                        [&](std::string_view prefix) { return content->starts_with(prefix); }))
            item.metadata["model"] = *content;
        if (content->starts_with(effortPrefix)) {
            const std::size_t cut = Text::graphemePrefix(*content, Text::graphemeCount(effortPrefix)).size();
            item.metadata["effort"] = content->substr(cut);
        }
    }
    item.status = working ? "working" : "ready";
    item.sourceNodes = {titleNode};
    return item;
}

}  // namespace semantic
