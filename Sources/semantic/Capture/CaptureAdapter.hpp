#pragma once

#include <cstdint>
#include <vector>

#include "semantic/Capture/CapturedAccessibilityNode.hpp"
#include "semantic/Tree/SemanticTree.hpp"
#include "semantic/Tree/TreeBudget.hpp"

namespace semantic {

// What one adaptation did.
struct CaptureAdapterStats {
    std::int64_t inputNodes = 0;
    std::int64_t retainedNodes = 0;
    std::int64_t depthGapNodes = 0;
    std::int64_t knownOffscreenNodes = 0;
    std::int64_t suppressedOffscreenContentNodes = 0;
    std::int64_t suppressedOffscreenContentBytes = 0;
    std::int64_t identifierNodes = 0;
    std::int64_t classNodes = 0;
    std::int64_t subroleNodes = 0;
    std::int64_t valueNodes = 0;
    std::int64_t classOverflowNodes = 0;

    bool operator==(const CaptureAdapterStats&) const = default;
};

struct AdaptedSemanticTree {
    SemanticTree tree;
    CaptureAdapterStats stats;
};

// Turns captured nodes (depth-first pre-order, depths counted from the snapshot's root) into a
// SemanticTree: drops nodes without a role, reattaches nodes whose parent level is missing, cleans the
// attributes, splits class names (at most 32 kept), packs the state flags and suppresses the content of
// nodes known to lie off screen. Fails with the first TreeBuildError; there is no partial tree.
AdaptedSemanticTree adaptCapturedAccessibilityTree(const std::vector<CapturedAccessibilityNode>& nodes,
                                                   TreeBudget budget);

}  // namespace semantic
