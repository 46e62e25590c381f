#include "semantic/Tree/SemanticTree.hpp"

#include <algorithm>
#include <array>
#include <bit>

#include "Platform/Foundation/Crypto.hpp"

namespace semantic {

namespace {
constexpr std::uint32_t none = NodeId::none;
}

std::vector<NodeId> SemanticTree::allNodes() const {
    std::vector<NodeId> ids;
    ids.reserve(nodes_.size());
    for (std::uint32_t i = 0; i < nodes_.size(); ++i) ids.emplace_back(i);
    return ids;
}

std::vector<NodeId> SemanticTree::roots() const {
    std::vector<NodeId> ids;
    for (std::uint32_t i = 0; i < nodes_.size(); ++i) {
        if (nodes_[i].fields[TreeNode::parentSlot] == none) ids.emplace_back(i);
    }
    return ids;
}

std::optional<NodeId> SemanticTree::parent(NodeId id) const {
    if (!contains(id)) return std::nullopt;
    std::uint32_t p = nodes_[id.rawValue].fields[TreeNode::parentSlot];
    if (p == none) return std::nullopt;
    return NodeId(p);
}

void SemanticTree::appendChildren(NodeId id, std::vector<NodeId>& out) const {
    std::uint32_t child = nodes_[id.rawValue].fields[TreeNode::firstChildSlot];
    // A built tree links children forward only, so the chain ends; the bound guards a damaged one.
    for (std::size_t added = 0; child != none && child < nodes_.size() && added < nodes_.size(); ++added) {
        out.emplace_back(child);
        child = nodes_[child].fields[TreeNode::nextSiblingSlot];
    }
}

std::vector<NodeId> SemanticTree::children(NodeId id) const {
    std::vector<NodeId> ids;
    if (contains(id)) appendChildren(id, ids);
    return ids;
}

std::vector<NodeId> SemanticTree::descendants(NodeId id) const {
    std::vector<NodeId> order;
    if (!contains(id)) return order;
    std::vector<NodeId> stack{id};
    while (!stack.empty()) {
        NodeId current = stack.back();
        stack.pop_back();
        order.push_back(current);
        // The children go on the stack last first, so the first child is visited next.
        const std::size_t firstChild = stack.size();
        appendChildren(current, stack);
        std::reverse(stack.begin() + static_cast<std::ptrdiff_t>(firstChild), stack.end());
    }
    return order;
}

std::optional<NodeId> SemanticTree::findFirst(
    NodeId root, const std::function<bool(NodeId, const SemanticTree&)>& predicate) const {
    for (NodeId id : descendants(root)) {
        if (predicate(id, *this)) return id;
    }
    return std::nullopt;
}

std::optional<std::string_view> SemanticTree::slotString(NodeId id, std::size_t slot) const {
    if (!contains(id)) return std::nullopt;
    std::uint32_t index = nodes_[id.rawValue].fields[slot];
    if (index == none || index >= strings_.size()) return std::nullopt;
    return std::string_view(strings_[index]);
}

std::vector<std::string_view> SemanticTree::classes(NodeId id) const {
    std::vector<std::string_view> names;
    if (!contains(id)) return names;
    const TreeNode& node = nodes_[id.rawValue];
    std::size_t start = node.fields[TreeNode::classStartSlot];
    std::size_t end = start + node.classLength;
    if (start > classIDs_.size() || end > classIDs_.size()) return names;
    names.reserve(node.classLength);
    for (std::size_t i = start; i < end; ++i) {
        if (classIDs_[i] < strings_.size()) names.emplace_back(strings_[classIDs_[i]]);
    }
    return names;
}

bool SemanticTree::hasClass(NodeId id, std::string_view name) const {
    for (std::string_view candidate : classes(id)) {
        if (candidate == name) return true;
    }
    return false;
}

std::optional<std::uint16_t> SemanticTree::flags(NodeId id) const {
    if (!contains(id)) return std::nullopt;
    return nodes_[id.rawValue].flags;
}

std::optional<NodeBounds> SemanticTree::bounds(NodeId id) const {
    if (!contains(id)) return std::nullopt;
    return nodes_[id.rawValue].bounds;
}

std::uint64_t SemanticTree::structuralFingerprint() const {
    static constexpr std::string_view treeTag = "quillframe-semantic-tree-v1";
    static constexpr std::string_view urlTag = "web-area-urls-v1";
    // A node's row at most: its slots before the address, class length, flags, bounds marker and bounds.
    static constexpr std::size_t nodeBytes = TreeNode::urlSlot * 4 + 2 + 2 + 1 + 4 * 4;

    // The layout's size is known ahead: one buffer, filled without growing.
    std::size_t size = treeTag.size() + 3 * 8 + nodes_.size() * nodeBytes + classIDs_.size() * 4 + 8 +
                       urlTag.size() + nodes_.size() * 4;
    for (const std::string& string : strings_) size += 8 + string.size();
    ::Platform::ByteBuilder out;
    out.reserve(size);
    out.appendRaw(treeTag);
    out.appendU64(nodes_.size());
    out.appendU64(strings_.size());
    out.appendU64(classIDs_.size());
    bool anyURL = false;
    for (const TreeNode& node : nodes_) {
        // Each node's row as the builder would write it field by field, little-endian.
        std::array<std::uint8_t, nodeBytes> row;
        std::size_t used = 0;
        const auto put = [&](auto value) {
            for (std::size_t i = 0; i < sizeof value; ++i) row[used++] = static_cast<std::uint8_t>(value >> (8 * i));
        };
        for (std::size_t slot = 0; slot < TreeNode::urlSlot; ++slot) put(node.fields[slot]);
        put(node.classLength);
        put(node.flags);
        if (node.bounds) {
            put(std::uint8_t{1});
            put(std::bit_cast<std::uint32_t>(node.bounds->left));
            put(std::bit_cast<std::uint32_t>(node.bounds->top));
            put(std::bit_cast<std::uint32_t>(node.bounds->width));
            put(std::bit_cast<std::uint32_t>(node.bounds->height));
        } else {
            put(std::uint8_t{0});
        }
        out.appendRaw(::Platform::ByteView(row.data(), used));
        anyURL = anyURL || node.fields[TreeNode::urlSlot] != none;
    }
    for (const std::string& string : strings_) out.appendField(string);
    for (std::uint32_t classID : classIDs_) out.appendU32(classID);
    if (anyURL) {
        out.appendField(urlTag);
        for (const TreeNode& node : nodes_) out.appendU32(node.fields[TreeNode::urlSlot]);
    }
    return ::Platform::digestUInt64LE(out.sha256());
}

}  // namespace semantic
