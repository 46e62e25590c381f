#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "semantic/Tree/NodeBounds.hpp"
#include "semantic/Tree/NodeId.hpp"
#include "semantic/Tree/TreeNode.hpp"

namespace semantic {

class SemanticTreeBuilder;

// The read-only, compact form of one captured accessibility tree. Built only by SemanticTreeBuilder;
// never changed afterwards, so it may be read from any thread. Queries never fail: an id outside the
// tree reads as none, an empty list or false.
class SemanticTree {
public:
    SemanticTree() = default;

    const std::vector<TreeNode>& nodes() const { return nodes_; }
    const std::vector<std::string>& strings() const { return strings_; }
    const std::vector<std::uint32_t>& classIDs() const { return classIDs_; }

    std::size_t count() const { return nodes_.size(); }
    bool isEmpty() const { return nodes_.empty(); }
    bool contains(NodeId id) const { return id.rawValue < nodes_.size(); }

    std::vector<NodeId> allNodes() const;
    std::vector<NodeId> roots() const;
    std::optional<NodeId> parent(NodeId id) const;
    std::vector<NodeId> children(NodeId id) const;
    // The node itself followed by its subtree in document order (depth first, children in push order).
    std::vector<NodeId> descendants(NodeId id) const;
    std::optional<NodeId> findFirst(NodeId root,
                                    const std::function<bool(NodeId, const SemanticTree&)>& predicate) const;

    std::optional<std::string_view> role(NodeId id) const { return slotString(id, TreeNode::roleSlot); }
    std::optional<std::string_view> subrole(NodeId id) const { return slotString(id, TreeNode::subroleSlot); }
    std::optional<std::string_view> text(NodeId id) const { return slotString(id, TreeNode::textSlot); }
    std::optional<std::string_view> title(NodeId id) const { return slotString(id, TreeNode::titleSlot); }
    std::optional<std::string_view> value(NodeId id) const { return slotString(id, TreeNode::valueSlot); }
    std::optional<std::string_view> description(NodeId id) const { return slotString(id, TreeNode::descriptionSlot); }
    std::optional<std::string_view> identifier(NodeId id) const { return slotString(id, TreeNode::identifierSlot); }
    std::optional<std::string_view> domIdentifier(NodeId id) const {
        return slotString(id, TreeNode::domIdentifierSlot);
    }
    std::optional<std::string_view> url(NodeId id) const { return slotString(id, TreeNode::urlSlot); }

    // The node's class names, in order.
    std::vector<std::string_view> classes(NodeId id) const;
    // Whether one of the node's class names equals `name` exactly (case-sensitive, byte for byte).
    bool hasClass(NodeId id, std::string_view name) const;

    std::optional<std::uint16_t> flags(NodeId id) const;
    std::optional<NodeBounds> bounds(NodeId id) const;

    // ---- Reading helpers for parsers (semantic/Support/TreeReading.cpp) ----

    // Whether the node's role equals one of `names`, without regard to case (no locale).
    bool roleIs(NodeId id, std::initializer_list<std::string_view> names) const;
    bool roleIs(NodeId id, const std::vector<std::string_view>& names) const;
    // The first present of value, text, title and description, trimmed; nothing when it is empty.
    std::optional<std::string> content(NodeId id) const;
    // The same with the order description, title, text.
    std::optional<std::string> label(NodeId id) const;
    // The readable lines below the node (the node itself when `includeRoot`): the trimmed, non-empty
    // lines of every text-role node outside buttons, leaving out the `excluding` lines and a line
    // equal to the one before it, joined by line feeds and cut to `limit` bytes; nothing when empty.
    std::optional<std::string> textLines(NodeId id, std::int64_t limit, const std::vector<std::string>& excluding,
                                         bool includeRoot) const;
    // Whether `ancestor` is a proper ancestor of the node.
    bool below(NodeId id, NodeId ancestor) const;
    // The first root title (else text, else value) that is not blank once trimmed.
    std::optional<std::string> firstTitle() const;
    // Whether one of the node's classes, its identifier or its DOM identifier contains one of the
    // markers, ignoring case (plainly for ASCII texts, under the user's locale otherwise).
    bool marker(NodeId id, std::initializer_list<std::string_view> markers) const;
    bool marker(NodeId id, const std::vector<std::string_view>& markers) const;
    // Whether one of the node's class names, its identifier or its DOM identifier equals one of the
    // markers as a whole text, ignoring case. No markers, or nothing to compare, gives false.
    bool exactMarker(NodeId id, std::initializer_list<std::string_view> markers) const;
    bool exactMarker(NodeId id, const std::vector<std::string_view>& markers) const;
    // The content of the first node, in document order from `root` (the root itself first; the whole
    // tree when there is no root), that carries one of the markers and has content. A marked node
    // whose first present attribute is blank is passed over.
    std::optional<std::string> markedText(std::optional<NodeId> root, std::initializer_list<std::string_view> markers) const;
    std::optional<std::string> markedText(std::optional<NodeId> root, const std::vector<std::string_view>& markers) const;
    // The innermost nodes that carry one of the markers: every marked node with no marked node below
    // it, in document order. One pass over the tree.
    std::vector<NodeId> leafMarkers(std::initializer_list<std::string_view> markers) const;
    std::vector<NodeId> leafMarkers(const std::vector<std::string_view>& markers) const;
    // Whether the node is a web page's area: its role is AXWebArea or Document.
    bool isWebArea(NodeId id) const;
    // The outermost web areas: every web area with no web area above it, in document order. One
    // pass over the tree.
    std::vector<NodeId> outermostWebAreas() const;

    // The frame's content hash: the first eight bytes, read little-endian, of a SHA-256 digest over a
    // versioned encoding of the whole tree (node rows, strings, class ids and, when any node has one,
    // the URL slots).
    std::uint64_t structuralFingerprint() const;

    bool operator==(const SemanticTree&) const = default;

private:
    friend class SemanticTreeBuilder;

    std::optional<std::string_view> slotString(NodeId id, std::size_t slot) const;
    // Appends the children of `id`, which must be in the tree, in push order.
    void appendChildren(NodeId id, std::vector<NodeId>& out) const;

    std::vector<TreeNode> nodes_;
    std::vector<std::string> strings_;
    std::vector<std::uint32_t> classIDs_;
};

}  // namespace semantic
