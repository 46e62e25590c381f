#pragma once

#include <cstdint>
#include <vector>

#include "semantic/Parsing/OutputBudget.hpp"
#include "semantic/Records/SemanticItem.hpp"
#include "semantic/Tree/SemanticTree.hpp"

namespace semantic {

// A parser's items after they passed the output rules, unchanged and in the parser's order.
class ValidatedProjection {
public:
    // Checks `items` against the tree's node count and the budget; throws the first ProjectionError
    // found. Nothing is ever repaired, cut or dropped.
    ValidatedProjection(std::vector<SemanticItem> items, const SemanticTree& tree, const OutputBudget& budget);

    const std::vector<SemanticItem>& items() const { return items_; }
    // Total text bytes of all items, counted as the budget counts them.
    std::int64_t textBytes() const { return textBytes_; }

    bool operator==(const ValidatedProjection&) const = default;

    // The text bytes of one item: UTF-8 lengths of its texts (absent ones count 0) and of every
    // metadata key and value, untrimmed.
    static std::int64_t textBytes(const SemanticItem& item);

private:
    std::vector<SemanticItem> items_;
    std::int64_t textBytes_ = 0;
};

}  // namespace semantic
