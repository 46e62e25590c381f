#include "semantic/Support/FamilyManifest.hpp"
#include "semantic/Parsers/Apps/AntigravityParser.hpp"

#include <algorithm>

#include "Platform/Foundation/Text.hpp"
#include "Platform/Foundation/Url.hpp"
#include "semantic/Parsers/Apps/EditorParser.hpp"
#include "semantic/Support/BuiltinPattern.hpp"
#include "semantic/Support/DesktopPlatform.hpp"

namespace semantic {

namespace {

namespace Text = ::Platform::Text;

constexpr std::string_view appID = "com.google.antigravity-ide";
constexpr std::string_view workbenchPath =
    "/Applications/Antigravity IDE.app/Contents/Resources/app/out/vs/code/electron-browser/workbench/workbench.html";
constexpr std::string_view sectionPrefix = "Explorer Section: ";
constexpr std::string_view separator = " \u2014 ";
constexpr std::string_view projectPrefix = "coding-project:";
constexpr std::string_view workspaceSurface = "antigravity_workspace";

bool isIDE(const AppIdentity& app) { return app.appID && *app.appID == appID; }

ActivityPolicy answer(ActivityPolicy::Attribution attribution) {
    return ActivityPolicy(std::move(attribution), std::nullopt, false);
}

ActivityPolicy omitUnlessDocument(const ActivityInput& input) {
    return answer(input.documentPath ? ActivityPolicy::Attribution::automatic() : ActivityPolicy::Attribution::omit());
}

// The window's title names the workspace: it is the name, or the name followed by the separator.
bool titleNames(std::string_view title, std::string_view name) {
    return title == name || (title.starts_with(name) && title.substr(name.size()).starts_with(separator));
}

std::optional<std::string> metadataValue(const SemanticItem& item, const std::string& key) {
    const auto found = item.metadata.find(key);
    if (found == item.metadata.end()) return std::nullopt;
    return found->second;
}

// The workspace the explorer names, when the outline beside it, the text inside it and the window's
// own title all agree.
std::optional<std::pair<std::string, NodeId>> confirmedWorkspace(const SemanticTree& tree, NodeId page, NodeId window) {
    std::vector<NodeId> buttons;
    for (NodeId id : tree.descendants(page)) {
        if (!tree.roleIs(id, {"AXButton"}) || !tree.hasClass(id, "pane-header")) continue;
        const auto content = tree.content(id);
        if (content && content->starts_with(sectionPrefix)) buttons.push_back(id);
    }
    if (buttons.size() != 1) return std::nullopt;
    const NodeId button = buttons.front();
    const std::string content = *tree.content(button);
    const std::string name(
        Text::trim(std::string_view(content).substr(Text::graphemePrefix(content, Text::graphemeCount(sectionPrefix)).size())));
    if (name.empty() || !AntigravityParser::meaningful(name)) return std::nullopt;
    const auto parent = tree.parent(button);
    if (!parent) return std::nullopt;
    const auto siblings = tree.children(*parent);
    if (std::none_of(siblings.begin(), siblings.end(), [&](NodeId s) {
            return tree.roleIs(s, {"AXOutline"}) && tree.content(s) == "Files Explorer";
        }))
        return std::nullopt;
    const auto below = tree.descendants(button);
    if (std::none_of(below.begin(), below.end(),
                     [&](NodeId d) { return tree.roleIs(d, {"AXStaticText"}) && tree.content(d) == name; }))
        return std::nullopt;
    const auto windowTitle = tree.content(window);
    if (!windowTitle || !titleNames(*windowTitle, name)) return std::nullopt;
    return std::pair{name, button};
}

}  // namespace

AntigravityParser::AntigravityParser() {
    manifest_ = desktopAppManifest("app.antigravity.workspace", "1", std::string(appID), {SemanticKind::task, SemanticKind::document});
}

bool AntigravityParser::meaningful(std::string_view name) {
    static const BuiltinPattern numberedUntitled(R"(^Untitled-\d+$)");
    if (Text::trim(name).empty() || name.find('\n') != std::string_view::npos) return false;
    if (name == "Antigravity IDE" || name == "Untitled" || name == "Window") return false;
    return !numberedUntitled.isFound(name);
}

bool AntigravityParser::isWorkbench(std::string_view address) {
    const auto url = ::Platform::Url::parse(address);
    if (!url || url->scheme() != "vscode-file" || url->host() != "vscode-app") return false;
    if (url->user() || url->password() || url->portText() || url->query() || url->fragment()) return false;
    return ::Platform::Url::percentDecode(url->path()) == workbenchPath;
}

ParseOutcome AntigravityParser::parse(const ParseContext& context, const SemanticTree& tree) const {
    if (!isIDE(context.app)) return ParseOutcome::notHandled();
    std::vector<NodeId> pages;
    for (NodeId id : tree.allNodes())
        if (tree.roleIs(id, {"AXWebArea"})) pages.push_back(id);
    std::vector<NodeId> windows;
    for (NodeId root : tree.roots())
        if (tree.roleIs(root, {"AXWindow"})) windows.push_back(root);
    if (pages.size() != 1) return ParseOutcome::notHandled();
    const NodeId page = pages.front();
    const auto address = tree.url(page);
    if (!address || !isWorkbench(*address) || context.app.browserURL != *address) return ParseOutcome::notHandled();
    if (windows.size() != 1 || !tree.below(page, windows.front())) return ParseOutcome::notHandled();
    const NodeId window = windows.front();

    ParseOutcome editors = EditorFamilyParser().parse(context, tree);
    std::vector<SemanticItem> items;
    if (editors.outcomeCase() == ParseOutcome::Case::handled) items = editors.takeItems();

    if (const auto workspace = confirmedWorkspace(tree, page, window)) {
        for (SemanticItem& item : items) item.parentLocalID = "workspace";
        SemanticItem task;
        task.localID = "workspace";
        task.kind = SemanticKind::task;
        task.itemKey = std::string(projectPrefix) + workspace->first;
        task.identityQuality = IdentityQuality::derived;
        task.title = workspace->first;
        task.metadata = {{"app", "Antigravity IDE"},
                         {"surface", std::string(workspaceSurface)},
                         {"identity_basis", "workspace_name"}};
        task.sourceNodes = {window, page, workspace->second};
        items.insert(items.begin(), std::move(task));
    } else {
        for (SemanticItem& item : items) item.metadata["workspace_status"] = "unconfirmed";
    }
    if (items.empty()) return ParseOutcome::empty();
    return ParseOutcome::handled(std::move(items));
}

std::optional<ActivityPolicy> AntigravityParser::activity(const ActivityInput& input) const {
    if (!isIDE(input.app)) return std::nullopt;
    std::vector<const SemanticItem*> workspaces;
    for (const SemanticItem& item : input.items)
        if (metadataValue(item, "surface") == workspaceSurface) workspaces.push_back(&item);
    if (workspaces.size() == 1) {
        const SemanticItem& workspace = *workspaces.front();
        if (workspace.title && workspace.itemKey == std::string(projectPrefix) + *workspace.title &&
            titleNames(input.window, *workspace.title))
            return answer(ActivityPolicy::Attribution::object(workspace.itemKey, *workspace.title));
    }
    if (!workspaces.empty()) return omitUnlessDocument(input);
    if (!input.items.empty()) {
        const bool unconfirmed = std::any_of(input.items.begin(), input.items.end(), [](const SemanticItem& item) {
            return metadataValue(item, "workspace_status") == "unconfirmed";
        });
        if (unconfirmed) return omitUnlessDocument(input);
        return answer(meaningful(input.window) ? ActivityPolicy::Attribution::automatic()
                                               : ActivityPolicy::Attribution::omit());
    }
    if (!input.url && !input.app.browserURL) {
        std::vector<std::string_view> parts;
        std::string_view rest = input.window;
        while (true) {
            const auto at = rest.find(separator);
            parts.push_back(rest.substr(0, at));
            if (at == std::string_view::npos) break;
            rest.remove_prefix(at + separator.size());
        }
        if (parts.size() >= 3) return answer(ActivityPolicy::Attribution::omit());
        if (parts.size() == 2) {
            const std::string_view project = Text::trim(parts[0]);
            const std::string_view file = Text::trim(parts[1]);
            if (!project.empty() && meaningful(project) && !file.empty())
                return answer(ActivityPolicy::Attribution::object(std::string(projectPrefix) + std::string(project),
                                                                  std::string(project)));
        }
    }
    if (!meaningful(input.window) || (input.url && isWorkbench(*input.url)) ||
        (input.app.browserURL && isWorkbench(*input.app.browserURL)))
        return answer(ActivityPolicy::Attribution::omit());
    return answer(ActivityPolicy::Attribution::automatic());
}

std::optional<ActivityKind> AntigravityParser::activityKind(const AppIdentity& app, std::string_view identity,
                                                            const std::vector<SemanticItem>&) const {
    if (isIDE(app) && identity.starts_with(projectPrefix)) return ActivityKind::object(SemanticKind::task);
    return std::nullopt;
}

}  // namespace semantic
