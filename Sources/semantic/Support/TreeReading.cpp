// The reading helpers of SemanticTree that parsers share.

#include "semantic/Tree/SemanticTree.hpp"

#include <algorithm>
#include <array>
#include <span>

#include "Platform/Foundation/Text.hpp"
#include "semantic/Support/ParserText.hpp"

namespace semantic {

namespace {

namespace Text = ::Platform::Text;

constexpr std::array<std::string_view, 10> treeReadingTextRoles{"AXStaticText", "AXTextArea", "AXTextField", "AXHeading", "Text",
                                                     "Edit",         "Paragraph",  "Label",       "Static",    "Terminal"};
constexpr std::array<std::string_view, 4> buttonRoles{"AXButton", "AXMenuItem", "Button", "MenuItem"};

bool roleIn(const SemanticTree& tree, NodeId id, std::span<const std::string_view> names) {
    const auto role = tree.role(id);
    if (!role) return false;
    return std::any_of(names.begin(), names.end(),
                       [&](std::string_view name) { return Text::equalIgnoringCase(*role, name); });
}

std::optional<std::string> firstPresentTrimmed(std::initializer_list<std::optional<std::string_view>> candidates) {
    for (const auto& candidate : candidates)
        if (candidate) return clean(candidate);
    return std::nullopt;
}

// Text::containsIgnoringCase without its copies for the common case of two ASCII texts, which
// markers are read for every node of a tree.
bool containsMarker(std::string_view text, std::string_view marker) {
    if (!Text::isAscii(text) || !Text::isAscii(marker)) return Text::containsIgnoringCase(text, marker);
    if (marker.size() > text.size()) return false;
    for (std::size_t start = 0; start + marker.size() <= text.size(); ++start) {
        std::size_t i = 0;
        while (i < marker.size() && Text::asciiLower(text[start + i]) == Text::asciiLower(marker[i])) ++i;
        if (i == marker.size()) return true;
    }
    return false;
}

bool markedBy(const SemanticTree& tree, NodeId id, std::span<const std::string_view> markers) {
    std::vector<std::string_view> candidates = tree.classes(id);
    if (auto identifier = tree.identifier(id)) candidates.push_back(*identifier);
    if (auto domIdentifier = tree.domIdentifier(id)) candidates.push_back(*domIdentifier);
    for (auto candidate : candidates)
        for (auto marker : markers)
            if (containsMarker(candidate, marker)) return true;
    return false;
}

bool exactlyMarkedBy(const SemanticTree& tree, NodeId id, std::span<const std::string_view> markers) {
    if (markers.empty()) return false;
    const auto matches = [&](std::string_view candidate) {
        return std::any_of(markers.begin(), markers.end(),
                           [&](std::string_view marker) { return Text::equalIgnoringCase(candidate, marker); });
    };
    for (auto name : tree.classes(id))
        if (matches(name)) return true;
    if (auto identifier = tree.identifier(id); identifier && matches(*identifier)) return true;
    if (auto domIdentifier = tree.domIdentifier(id); domIdentifier && matches(*domIdentifier)) return true;
    return false;
}

std::optional<std::string> firstMarkedContent(const SemanticTree& tree, std::optional<NodeId> root,
                                              std::span<const std::string_view> markers) {
    const std::vector<NodeId> candidates = root ? tree.descendants(*root) : tree.allNodes();
    for (NodeId id : candidates) {
        if (!markedBy(tree, id, markers)) continue;
        if (auto text = tree.content(id)) return text;
    }
    return std::nullopt;
}

std::vector<NodeId> innermostMarked(const SemanticTree& tree, std::span<const std::string_view> markers) {
    const std::size_t count = tree.count();
    std::vector<bool> marked(count, false);
    std::vector<bool> markedBelow(count, false);
    for (std::uint32_t i = 0; i < count; ++i) marked[i] = markedBy(tree, NodeId(i), markers);
    // A parent is always pushed before its children, so a walk from the last node to the first sees
    // every node's subtree before the node itself.
    for (std::uint32_t i = static_cast<std::uint32_t>(count); i-- > 0;) {
        if (!marked[i] && !markedBelow[i]) continue;
        const auto parent = tree.parent(NodeId(i));
        if (parent && parent->rawValue < i) markedBelow[parent->rawValue] = true;
    }
    std::vector<NodeId> leaves;
    for (std::uint32_t i = 0; i < count; ++i)
        if (marked[i] && !markedBelow[i]) leaves.emplace_back(i);
    return leaves;
}

}  // namespace

bool SemanticTree::exactMarker(NodeId id, std::initializer_list<std::string_view> markers) const {
    return exactlyMarkedBy(*this, id, std::span(markers.begin(), markers.size()));
}

bool SemanticTree::exactMarker(NodeId id, const std::vector<std::string_view>& markers) const {
    return exactlyMarkedBy(*this, id, markers);
}

std::optional<std::string> SemanticTree::markedText(std::optional<NodeId> root,
                                                    std::initializer_list<std::string_view> markers) const {
    return firstMarkedContent(*this, root, std::span(markers.begin(), markers.size()));
}

std::optional<std::string> SemanticTree::markedText(std::optional<NodeId> root,
                                                    const std::vector<std::string_view>& markers) const {
    return firstMarkedContent(*this, root, markers);
}

std::vector<NodeId> SemanticTree::leafMarkers(std::initializer_list<std::string_view> markers) const {
    return innermostMarked(*this, std::span(markers.begin(), markers.size()));
}

std::vector<NodeId> SemanticTree::leafMarkers(const std::vector<std::string_view>& markers) const {
    return innermostMarked(*this, markers);
}

bool SemanticTree::isWebArea(NodeId id) const { return roleIs(id, {"AXWebArea", "Document"}); }

std::vector<NodeId> SemanticTree::outermostWebAreas() const {
    // A parent always comes before its children, so one forward pass sees every path from the top.
    std::vector<bool> insideArea(count(), false);
    std::vector<NodeId> areas;
    for (std::uint32_t i = 0; i < count(); ++i) {
        const NodeId id(i);
        const auto up = parent(id);
        const bool above = up && up->rawValue < i && insideArea[up->rawValue];
        const bool area = isWebArea(id);
        if (area && !above) areas.push_back(id);
        insideArea[i] = above || area;
    }
    return areas;
}

bool SemanticTree::roleIs(NodeId id, std::initializer_list<std::string_view> names) const {
    return roleIn(*this, id, std::span(names.begin(), names.size()));
}

bool SemanticTree::roleIs(NodeId id, const std::vector<std::string_view>& names) const {
    return roleIn(*this, id, names);
}

std::optional<std::string> SemanticTree::content(NodeId id) const {
    return firstPresentTrimmed({value(id), text(id), title(id), description(id)});
}

std::optional<std::string> SemanticTree::label(NodeId id) const {
    return firstPresentTrimmed({description(id), title(id), text(id)});
}

std::optional<std::string> SemanticTree::textLines(NodeId id, std::int64_t limit,
                                                   const std::vector<std::string>& excluding,
                                                   bool includeRoot) const {
    std::vector<std::string> lines;
    for (NodeId node : descendants(id)) {
        if (node == id && !includeRoot) continue;
        if (!roleIn(*this, node, treeReadingTextRoles)) continue;
        const auto text = content(node);
        if (!text) continue;
        bool insideButton = false;
        // Ancestors from the parent up, stopping before the starting node or at the top. The step
        // bound guards a damaged tree.
        std::optional<NodeId> ancestor = parent(node);
        for (std::size_t steps = 0; ancestor && *ancestor != id && steps < count(); ++steps) {
            if (roleIn(*this, *ancestor, buttonRoles)) {
                insideButton = true;
                break;
            }
            ancestor = parent(*ancestor);
        }
        if (insideButton) continue;

        std::string_view remaining = *text;
        while (true) {
            const auto feed = remaining.find('\n');
            const std::string_view piece = Text::trim(remaining.substr(0, feed));
            if (!piece.empty() && std::find(excluding.begin(), excluding.end(), piece) == excluding.end() &&
                (lines.empty() || lines.back() != piece))
                lines.emplace_back(piece);
            if (feed == std::string_view::npos) break;
            remaining.remove_prefix(feed + 1);
        }
    }
    std::string joined;
    for (const auto& line : lines) {
        if (!joined.empty()) joined += '\n';
        joined += line;
    }
    joined = bounded(joined, limit);
    if (joined.empty()) return std::nullopt;
    return joined;
}

bool SemanticTree::below(NodeId id, NodeId ancestor) const {
    if (!contains(id)) return false;
    std::optional<NodeId> current = parent(id);
    for (std::size_t steps = 0; current && steps < count(); ++steps) {
        if (*current == ancestor) return true;
        current = parent(*current);
    }
    return false;
}

std::optional<std::string> SemanticTree::firstTitle() const {
    for (NodeId root : roots()) {
        std::optional<std::string_view> candidate = title(root);
        if (!candidate) candidate = text(root);
        if (!candidate) candidate = value(root);
        if (auto trimmed = clean(candidate)) return trimmed;
    }
    return std::nullopt;
}

bool SemanticTree::marker(NodeId id, std::initializer_list<std::string_view> markers) const {
    return markedBy(*this, id, std::span(markers.begin(), markers.size()));
}

bool SemanticTree::marker(NodeId id, const std::vector<std::string_view>& markers) const {
    return markedBy(*this, id, markers);
}

}  // namespace semantic
