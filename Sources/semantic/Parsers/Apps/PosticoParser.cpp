#include "semantic/Support/FamilyManifest.hpp"
#include "semantic/Parsers/Apps/PosticoParser.hpp"

#include <algorithm>

#include "Platform/Foundation/Text.hpp"
#include "semantic/Capture/CapturedNodeFlags.hpp"
#include "semantic/Support/DesktopPlatform.hpp"
#include "semantic/Support/ParserText.hpp"

namespace semantic {

namespace {

namespace Text = ::Platform::Text;

constexpr std::string_view posticoAppID = "at.eggerapps.Postico";
constexpr std::string_view posticoDisplay = "Postico";
constexpr std::string_view serversKey = "postico:servers";
constexpr std::string_view serversTitle = "数据库连接列表";
constexpr std::string_view tablePrefix = "postico:table-name:";
constexpr std::string_view connectionPrefix = "postico:connection-name:";
constexpr std::string_view posticoSeparator = " \u2013 ";  // space, en dash, space

bool hasContent(const SemanticTree& tree, NodeId id, std::string_view role, std::string_view content) {
    return tree.roleIs(id, {role}) && tree.content(id) == content;
}

bool anyWith(const SemanticTree& tree, const std::vector<NodeId>& nodes, std::string_view role,
             std::string_view content) {
    return std::any_of(nodes.begin(), nodes.end(), [&](NodeId id) { return hasContent(tree, id, role, content); });
}

// The sidebar's outline: in a scroll area of a split group whose two children before it are the
// "Tables" and "Functions" check boxes, and which holds a "Queries" check box somewhere.
bool isSidebarOutline(const SemanticTree& tree, NodeId node) {
    if (!tree.roleIs(node, {"AXOutline"})) return false;
    const auto scroll = tree.parent(node);
    if (!scroll || !tree.roleIs(*scroll, {"AXScrollArea"})) return false;
    const auto group = tree.parent(*scroll);
    if (!group || !tree.roleIs(*group, {"AXSplitGroup"})) return false;
    const std::vector<NodeId> siblings = tree.children(*group);
    const auto k = static_cast<std::size_t>(std::find(siblings.begin(), siblings.end(), *scroll) - siblings.begin());
    if (k < 2 || k >= siblings.size()) return false;
    return hasContent(tree, siblings[k - 2], "AXCheckBox", "Tables") &&
           hasContent(tree, siblings[k - 1], "AXCheckBox", "Functions") &&
           anyWith(tree, siblings, "AXCheckBox", "Queries");
}

bool isSelected(const SemanticTree& tree, NodeId id) {
    return (tree.flags(id).value_or(0) & CapturedNodeFlags::selected) != 0;
}

std::string posticoMetadataValue(const SemanticItem& item, const std::string& key) {
    const auto found = item.metadata.find(key);
    return found == item.metadata.end() ? std::string() : found->second;
}

}  // namespace

PosticoParser::PosticoParser() {
    manifest_ = desktopAppManifest("app.postico.connection", "1", std::string(posticoAppID), {SemanticKind::page});
}

bool PosticoParser::matches(const AppIdentity& app) {
    return isMacDesktop(app.platform) && app.appID && Text::equalIgnoringCase(*app.appID, posticoAppID);
}

ParseOutcome PosticoParser::parse(const ParseContext& context, const SemanticTree& tree) const {
    if (!matches(context.app)) return ParseOutcome::notHandled();

    std::optional<NodeId> window;
    for (NodeId id : tree.allNodes()) {
        if (!tree.roleIs(id, {"AXWindow"})) continue;
        if (window) return ParseOutcome::notHandled();
        window = id;
    }
    if (!window || tree.parent(*window) || tree.subrole(*window) != "AXStandardWindow" ||
        tree.identifier(*window) != "PGEDatabaseWindow")
        return ParseOutcome::notHandled();
    const auto title = tree.content(*window);
    if (!title) return ParseOutcome::notHandled();
    const std::string& w = *title;

    const std::vector<NodeId> inside = tree.descendants(*window);
    for (NodeId id : inside) {
        if (tree.roleIs(id, {"AXSheet", "AXDialog"}) || tree.subrole(id) == "AXDialog") return ParseOutcome::notHandled();
    }

    SemanticItem item;
    item.kind = SemanticKind::page;
    item.identityQuality = IdentityQuality::derived;
    item.sourceNodes = {*window};

    if (w == "Servers" && anyWith(tree, inside, "AXButton", "New Server") &&
        anyWith(tree, inside, "AXMenuButton", "Manage Servers")) {
        item.localID = "servers";
        item.itemKey = std::string(serversKey);
        item.title = std::string(serversTitle);
        item.metadata = {{"app", std::string(posticoDisplay)}, {"surface", "server_list"}, {"content", "unavailable"}};
        return ParseOutcome::handled({std::move(item)});
    }

    std::optional<NodeId> outline;
    for (NodeId id : inside) {
        if (!isSidebarOutline(tree, id)) continue;
        if (outline) return ParseOutcome::notHandled();
        outline = id;
    }
    if (!outline) return ParseOutcome::notHandled();

    std::optional<NodeId> row;
    for (NodeId id : tree.children(*outline)) {
        if (!tree.roleIs(id, {"AXRow"}) || tree.subrole(id) != "AXOutlineRow" || !isSelected(tree, id)) continue;
        if (row) return ParseOutcome::notHandled();
        row = id;
    }

    std::vector<NodeId> titleTexts;
    for (NodeId id : tree.children(*window))
        if (tree.roleIs(id, {"AXStaticText"})) titleTexts.push_back(id);
    std::optional<std::pair<std::string, std::string>> titleNames;
    if (titleTexts.size() == 2) {
        auto a = tree.content(titleTexts[0]);
        auto b = tree.content(titleTexts[1]);
        if (!a || !b || w != *a + std::string(posticoSeparator) + *b) return ParseOutcome::notHandled();
        const bool toolbarDisconnect = std::any_of(inside.begin(), inside.end(), [&](NodeId id) {
            const auto parent = tree.parent(id);
            return hasContent(tree, id, "AXButton", "Disconnect") && parent && tree.roleIs(*parent, {"AXToolbar"});
        });
        if (!anyWith(tree, inside, "AXRadioButton", "Content") || !anyWith(tree, inside, "AXRadioButton", "Structure") ||
            !anyWith(tree, inside, "AXRadioButton", "DDL") || !toolbarDisconnect)
            return ParseOutcome::notHandled();
        titleNames.emplace(std::move(*a), std::move(*b));
        item.sourceNodes.insert(item.sourceNodes.end(), titleTexts.begin(), titleTexts.end());
    } else if (!titleTexts.empty()) {
        return ParseOutcome::notHandled();
    }

    std::string object;
    std::string connection;
    if (row) {
        std::optional<NodeId> text;
        for (NodeId id : tree.descendants(*row)) {
            if (!tree.roleIs(id, {"AXStaticText"})) continue;
            if (text) return ParseOutcome::notHandled();
            text = id;
        }
        const auto name = text ? tree.content(*text) : std::nullopt;
        if (!name) return ParseOutcome::notHandled();
        const std::string prefix = *name + std::string(posticoSeparator);
        if (!w.starts_with(prefix)) return ParseOutcome::notHandled();
        const std::string rest(Text::trim(std::string_view(w).substr(prefix.size())));
        if (rest.empty()) return ParseOutcome::notHandled();
        if (titleNames && (titleNames->first != *name || titleNames->second != rest)) return ParseOutcome::notHandled();
        item.sourceNodes.push_back(*row);
        item.sourceNodes.push_back(*text);
        object = *name;
        connection = rest;
    } else {
        if (!titleNames) return ParseOutcome::notHandled();
        object = titleNames->first;
        connection = titleNames->second;
    }

    item.localID = "table";
    item.itemKey = std::string(tablePrefix) + fingerprint({std::string_view(connection), std::string_view(object)});
    item.title = w;
    item.metadata = {{"app", std::string(posticoDisplay)},
                     {"surface", "table"},
                     {"connection_name", connection},
                     {"object_name", object},
                     {"identity_basis", "connection_name"},
                     {"content", "unavailable"}};
    return ParseOutcome::handled({std::move(item)});
}

std::optional<ActivityPolicy> PosticoParser::activity(const ActivityInput& input) const {
    if (!matches(input.app)) return std::nullopt;
    const auto policy = [](ActivityPolicy::Attribution attribution) {
        return ActivityPolicy(std::move(attribution), std::string(posticoDisplay), false);
    };
    const auto& selected = input.selected;
    if (!selected || selected->metadata.empty() || posticoMetadataValue(*selected, "app") != posticoDisplay)
        return policy(ActivityPolicy::Attribution::automatic());
    const auto surface = selected->metadata.find("surface");
    if (selected->itemKey == serversKey && surface != selected->metadata.end() && surface->second == "server_list" &&
        input.window == "Servers")
        return policy(ActivityPolicy::Attribution::object(std::string(serversKey), std::string(serversTitle)));
    if (surface != selected->metadata.end() && surface->second == "table" && selected->itemKey.starts_with(tablePrefix) &&
        selected->title && *selected->title == input.window) {
        const auto found = selected->metadata.find("connection_name");
        if (found != selected->metadata.end()) {
            if (const auto connection = clean(found->second)) {
                return policy(ActivityPolicy::Attribution::object(
                    std::string(connectionPrefix) + fingerprint({std::string_view(*connection)}), *connection));
            }
        }
    }
    return policy(ActivityPolicy::Attribution::automatic());
}

std::optional<ActivityKind> PosticoParser::activityKind(const AppIdentity& app, std::string_view identity,
                                                        const std::vector<SemanticItem>&) const {
    if (!matches(app)) return std::nullopt;
    if (identity == serversKey || identity.starts_with(connectionPrefix)) return ActivityKind::hidden();
    return std::nullopt;
}

}  // namespace semantic
