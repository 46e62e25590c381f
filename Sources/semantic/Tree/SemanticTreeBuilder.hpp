#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/FlatHashIndex.hpp"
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

    // The canonical form of stored string `index`.
    std::string_view keyOf(std::uint32_t index) const {
        return keys_[index].empty() ? std::string_view(tree_.strings_[index]) : std::string_view(keys_[index]);
    }

    TreeBudget budget_;
    SemanticTree tree_;
    // The stored strings are found by their canonical (NFC) form: an index of them by the hash of
    // that form. Per stored string: its hash, and its canonical form where that differs from the
    // string itself (else empty).
    ::Platform::FlatHashIndex lookup_;
    std::vector<std::size_t> hashes_;
    std::vector<std::string> keys_;
    std::vector<std::uint32_t> lastChild_;
    std::int64_t bytes_ = 0;
};

}  // namespace semantic
