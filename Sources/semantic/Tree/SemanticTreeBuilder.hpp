#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "semantic/Tree/NodeId.hpp"
#include "semantic/Tree/SemanticNodeInput.hpp"
#include "semantic/Tree/SemanticTree.hpp"
#include "semantic/Tree/TreeBudget.hpp"

namespace semantic {

// Builds a SemanticTree node by node under a TreeBudget. Strings are interned: canonically
// equivalent texts are stored once, in the form first seen. A builder whose push failed is not used
// again.
class SemanticTreeBuilder {
public:
    explicit SemanticTreeBuilder(TreeBudget budget);

    // Adds a node under `parent` (a root when absent); throws TreeBuildError.
    NodeId push(std::optional<NodeId> parent, const SemanticNodeInput& input);
    // The same for a node given as views.
    NodeId pushView(std::optional<NodeId> parent, const SemanticNodeView& input);

    // The tree built so far. The builder is left empty.
    SemanticTree finish();

    const TreeBudget& budget() const { return budget_; }
    // UTF-8 bytes of all strings stored so far.
    std::int64_t bytes() const { return bytes_; }

private:
    std::uint32_t intern(std::string_view text);
    std::uint32_t intern(const std::optional<std::string_view>& text) { return text ? intern(*text) : NodeId::none; }

    struct KeyHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
    };

    TreeBudget budget_;
    SemanticTree tree_;
    // Keyed by the canonical (NFC) form of each stored string.
    std::unordered_map<std::string, std::uint32_t, KeyHash, std::equal_to<>> lookup_;
    std::vector<std::uint32_t> lastChild_;
    std::int64_t bytes_ = 0;
};

}  // namespace semantic
