#include "semantic/Parsers/Apps/CodingProjects.hpp"

#include <algorithm>
#include <array>
#include <cstdint>

#include "Platform/Foundation/Text.hpp"
#include "Platform/Foundation/UrlComponents.hpp"
#include "Platform/Foundation/Uuid.hpp"
#include "semantic/Catalog/CatalogHosts.hpp"

namespace semantic {

namespace {

namespace Text = ::Platform::Text;
using Markers = std::vector<std::string_view>;

constexpr std::array<std::string_view, 4> noProjectTexts{"No project", "No Project", "None", "Don't work in a project"};
constexpr std::array<std::string_view, 4> pickerPrefixes{"Opus ", "Sonnet ", "Haiku ", "Effort: "};
constexpr std::array<std::string_view, 5> codingProjectsBareTitles{"", "ChatGPT", "Codex", "New chat", "New task"};
constexpr std::array<std::string_view, 4> genericChatTitles{"ChatGPT", "Claude", "New chat", "New task"};
constexpr std::string_view codingProjectsSelectedRowClass = "data-[app-action-sidebar-thread-selected=true]:bg-primary-ghost-hover";
constexpr std::string_view hoverClass = "bg-primary-ghost-hover";
constexpr std::string_view projectImagePrefix = "Project: ";
constexpr std::string_view projectPopUpPrefix = "Change project: ";

template <std::size_t N>
bool codingProjectsIsOneOf(std::string_view text, const std::array<std::string_view, N>& list) {
    return std::find(list.begin(), list.end(), text) != list.end();
}

bool codingProjectsContentIs(const SemanticTree& tree, NodeId id, std::string_view text) { return tree.content(id) == text; }

bool codingProjectsContentStarts(const SemanticTree& tree, NodeId id, std::string_view prefix) {
    const auto content = tree.content(id);
    return content && content->starts_with(prefix);
}

// The text after a known prefix of `prefixCharacters` characters.
std::string afterCharacters(std::string_view text, std::string_view prefix) {
    return std::string(text.substr(Text::graphemePrefix(text, Text::graphemeCount(prefix)).size()));
}

bool isOverlay(const SemanticTree& tree, NodeId id) {
    return tree.roleIs(id, {"AXSheet", "AXDialog", "AXPopover", "AXMenu"});
}

// Whether a node or one of its ancestors (from `from` upwards) is an overlay.
bool underOverlay(const SemanticTree& tree, std::optional<NodeId> from) {
    for (std::size_t steps = 0; from && steps <= tree.count(); ++steps) {
        if (isOverlay(tree, *from)) return true;
        from = tree.parent(*from);
    }
    return false;
}

}  // namespace

const std::vector<std::string_view>& sidebarMarkers() {
    static const Markers markers{"app-shell-sidebar", "sidebar", "wm-sidebar"};
    return markers;
}

const std::vector<std::string_view>& chatRegionMarkers() {
    static const Markers markers = [] {
        Markers all = sidebarMarkers();
        for (std::string_view message : {"message-body", "message-item", "chat-message", "chat-turn", "conversation-turn",
                                         "human-turn", "assistant-turn"})
            all.push_back(message);
        return all;
    }();
    return markers;
}

ChatSurface::ChatSurface(const SemanticTree& tree) : sidebar_(tree.count(), false), surface_(tree.count(), false) {
    const std::size_t count = tree.count();
    std::vector<bool> region(count, false);
    std::vector<std::uint8_t> pages(count, 0);
    // A parent always comes before its children, so one forward pass sees every path from the top.
    for (std::uint32_t i = 0; i < count; ++i) {
        const NodeId id(i);
        const auto parent = tree.parent(id);
        const bool inherited = parent && parent->rawValue < i;
        const bool sidebarHere = tree.exactMarker(id, sidebarMarkers());
        sidebar_[i] = sidebarHere || (inherited && sidebar_[parent->rawValue]);
        region[i] = sidebarHere || tree.exactMarker(id, chatRegionMarkers()) || (inherited && region[parent->rawValue]);
        const std::uint8_t above = inherited ? pages[parent->rawValue] : 0;
        pages[i] = static_cast<std::uint8_t>(std::min(2, above + (tree.isWebArea(id) ? 1 : 0)));
        surface_[i] = !region[i] && pages[i] <= 1;
    }
}

CodingProject selectedProject(std::string_view text) {
    const std::string_view t = Text::trim(text);
    if (codingProjectsIsOneOf(t, noProjectTexts)) return CodingProject::noProject();
    if (t.empty() || t == "Select project" || t == "Change project" ||
        std::any_of(pickerPrefixes.begin(), pickerPrefixes.end(), [&](std::string_view p) { return t.starts_with(p); }))
        return CodingProject::unknown();
    return CodingProject::named(std::string(t));
}

bool codexCloudChatControl(const SemanticTree& tree, NodeId node) {
    return tree.contains(node) && tree.roleIs(node, {"AXButton"}) && codingProjectsContentIs(tree, node, "Cloud chat") &&
           tree.children(node).empty();
}

std::vector<std::size_t> codexTitleGroups(const SemanticTree& tree, const std::vector<NodeId>& children,
                                          std::string_view title) {
    std::vector<std::size_t> positions;
    for (std::size_t i = 0; i < children.size(); ++i) {
        if (!tree.roleIs(children[i], {"AXGroup"})) continue;
        std::size_t texts = 0;
        bool matches = false;
        bool control = false;
        for (NodeId d : tree.descendants(children[i])) {
            if (tree.roleIs(d, {"AXButton", "AXPopUpButton", "AXTextField", "AXTextArea"})) control = true;
            if (!tree.roleIs(d, {"AXStaticText", "AXHeading"})) continue;
            if (const auto content = tree.content(d)) {
                ++texts;
                matches = *content == title;
            }
        }
        if (!control && texts == 1 && matches) positions.push_back(i);
    }
    return positions;
}

bool codexActionsFollow(const SemanticTree& tree, NodeId toolbar, const std::vector<NodeId>& children,
                        std::size_t titleAt) {
    std::size_t at = titleAt + 1;
    if (at >= children.size()) return false;
    if (codexCloudChatControl(tree, children[at])) ++at;
    if (at >= children.size() || !tree.roleIs(children[at], {"AXGroup"})) return false;
    std::vector<NodeId> buttons;
    for (NodeId d : tree.descendants(toolbar))
        if (tree.roleIs(d, {"AXPopUpButton"}) && codingProjectsContentIs(tree, d, "Chat actions")) buttons.push_back(d);
    return buttons.size() == 1 && tree.below(buttons.front(), children[at]);
}

std::optional<CodingProject> codexToolbarProject(const SemanticTree& tree, const std::optional<std::string>& chatTitle,
                                                 const std::vector<NodeId>& pages) {
    return codexToolbarProject(tree, ChatSurface(tree), chatTitle, pages);
}

std::optional<CodingProject> codexToolbarProject(const SemanticTree& tree, const ChatSurface& surface,
                                                 const std::optional<std::string>& chatTitle,
                                                 const std::vector<NodeId>& pages) {
    std::vector<NodeId> toolbars;
    std::vector<NodeId> images;
    for (NodeId id : tree.allNodes()) {
        if (!tree.roleIs(id, {"AXToolbar"}) || !codingProjectsContentIs(tree, id, "Chat toolbar") || !surface.onSurface(id)) continue;
        toolbars.push_back(id);
        for (NodeId child : tree.children(id))
            if (tree.roleIs(child, {"AXImage"}) && codingProjectsContentStarts(tree, child, projectImagePrefix)) images.push_back(child);
    }
    if (images.empty()) return std::nullopt;
    if (toolbars.size() != 1 || images.size() != 1 || pages.size() != 1) return CodingProject::unknown();
    const NodeId toolbar = toolbars.front();
    const NodeId image = images.front();
    if (!tree.below(toolbar, pages.front()) || !chatTitle) return CodingProject::unknown();
    if (underOverlay(tree, tree.parent(toolbar))) return CodingProject::unknown();

    const std::vector<NodeId> children = tree.children(toolbar);
    const auto groups = codexTitleGroups(tree, children, *chatTitle);
    if (groups.size() != 1 || groups.front() == 0) return CodingProject::unknown();
    const std::size_t at = groups.front();
    if (at + 1 == children.size() || children[at - 1] != image) return CodingProject::unknown();
    if (!codexActionsFollow(tree, toolbar, children, at)) return CodingProject::unknown();
    const auto content = tree.content(image);
    if (!content) return CodingProject::unknown();
    return selectedProject(afterCharacters(*content, projectImagePrefix));
}

CodingProject codexProject(const SemanticTree& tree, const std::optional<std::string>& chatTitle) {
    return codexProject(tree, ChatSurface(tree), chatTitle);
}

CodingProject codexProject(const SemanticTree& tree, const ChatSurface& surface, const std::optional<std::string>& chatTitle) {
    std::vector<NodeId> popUps;
    for (NodeId id : tree.allNodes())
        if (tree.roleIs(id, {"AXPopUpButton"}) && codingProjectsContentStarts(tree, id, projectPopUpPrefix) && surface.onSurface(id))
            popUps.push_back(id);
    if (popUps.size() == 1) return selectedProject(afterCharacters(*tree.content(popUps.front()), projectPopUpPrefix));
    if (popUps.size() > 1) return CodingProject::unknown();
    if (!chatTitle || chatTitle->empty()) return CodingProject::unknown();

    std::vector<NodeId> rows;
    for (NodeId id : tree.allNodes()) {
        if (!tree.roleIs(id, {"AXButton"}) || !tree.hasClass(id, "sidebar-item") || !codingProjectsContentIs(tree, id, *chatTitle))
            continue;
        const auto parent = tree.parent(id);
        if (parent && surface.inSidebar(*parent)) rows.push_back(id);
    }
    if (rows.size() != 1) return CodingProject::unknown();
    const NodeId row = rows.front();
    if (!tree.hasClass(row, codingProjectsSelectedRowClass) || !tree.hasClass(row, hoverClass)) return CodingProject::unknown();

    // The folder: the nearest "group/cwd" group above the row, below the nearest sidebar.
    std::optional<NodeId> folder;
    for (auto at = tree.parent(row); at; at = tree.parent(*at)) {
        if (tree.exactMarker(*at, sidebarMarkers())) return CodingProject::unknown();
        if (tree.roleIs(*at, {"AXGroup"}) && tree.hasClass(*at, "group/cwd")) {
            folder = at;
            break;
        }
    }
    if (!folder) return CodingProject::unknown();
    const auto name = tree.content(*folder);
    if (!name) return CodingProject::unknown();
    const std::string actions = "Project actions for " + *name;
    std::size_t found = 0;
    for (NodeId d : tree.descendants(*folder))
        if (tree.roleIs(d, {"AXPopUpButton"}) && codingProjectsContentIs(tree, d, actions)) ++found;
    return found == 1 ? selectedProject(*name) : CodingProject::unknown();
}

ActivityPolicy codingActivity(const ActivityInput& input, bool omitUnknown) {
    const auto policy = [](ActivityPolicy::Attribution attribution) {
        return ActivityPolicy(std::move(attribution), std::nullopt, false);
    };
    const auto& selected = input.selected;
    if (selected && selected->kind == SemanticKind::conversation) {
        std::optional<std::string> project;
        if (const auto found = selected->metadata.find("project"); found != selected->metadata.end())
            project = std::string(Text::trim(found->second));
        const bool namesNone = project && codingProjectsIsOneOf(*project, noProjectTexts);
        if (project && !project->empty() && !namesNone) {
            const std::string name = Text::normalized(*project);
            return policy(ActivityPolicy::Attribution::object("coding-project:" + name, name));
        }
        const auto state = selected->metadata.find("project_state");
        const bool chat = state != selected->metadata.end() ? (state->second == "none" || namesNone) : namesNone;
        if (chat && selected->title) {
            const std::string_view title = Text::trim(*selected->title);
            if (!title.empty() && !codingProjectsIsOneOf(title, genericChatTitles)) {
                const std::string name = Text::normalized(title);
                return policy(ActivityPolicy::Attribution::object("coding-chat:" + name, name));
            }
        }
    }
    if (omitUnknown && !input.documentPath) {
        if (!selected || codingProjectsIsOneOf(Text::trim(selected->title.value_or("")), codingProjectsBareTitles))
            return policy(ActivityPolicy::Attribution::omit());
        return policy(ActivityPolicy::Attribution::automatic());
    }
    return policy(ActivityPolicy::Attribution::automatic());
}

std::optional<ClaudeCodeRoute> claudeCodeRoute(const std::optional<std::string>& address) {
    if (!address) return std::nullopt;
    const auto url = ::Platform::UrlComponents::parse(*address);
    if (!url) return std::nullopt;
    static const std::string host = CatalogHosts::plain(CatalogHosts::claudeWeb);
    if (url->scheme() != "https" || url->host() != host || url->user() || url->password()) return std::nullopt;
    if (url->portText() && url->port() != 443) return std::nullopt;
    std::vector<std::string_view> pieces;
    std::string_view path = url->path();
    while (!path.empty()) {
        const auto slash = path.find('/');
        if (slash != 0) pieces.push_back(path.substr(0, slash));
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    if (pieces.size() != 2 || pieces[0] != "epitaxy") return std::nullopt;
    const std::string_view session = pieces[1];
    if (session.starts_with("local_") && ::Platform::Uuid::parse(session.substr(6))) return ClaudeCodeRoute::local;
    constexpr std::string_view cloudPrefix = "session_";
    if (session.size() == cloudPrefix.size() + 24 && session.starts_with(cloudPrefix) &&
        std::all_of(session.begin() + cloudPrefix.size(), session.end(), [](char c) {
            return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        }))
        return ClaudeCodeRoute::cloud;
    return std::nullopt;
}

}  // namespace semantic
