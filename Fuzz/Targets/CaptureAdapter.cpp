// Captured accessibility nodes (a JSON array of them) adapted into a semantic tree under a roomy
// and a tight budget: decoding fails only with DecodingError and adapting only with
// TreeBuildError; the tree holds the retained nodes within the budget, each after its parent, and
// reads back through the tree's queries.
#include "FuzzSupport.hpp"

#include "semantic/Capture/CaptureAdapter.hpp"
#include "semantic/Tree/TreeBuildError.hpp"

#include <vector>

using semantic::CapturedAccessibilityNode;
using semantic::NodeId;
using semantic::TreeBudget;

namespace {

void adapt(const std::vector<CapturedAccessibilityNode>& nodes, TreeBudget budget) {
    semantic::AdaptedSemanticTree adapted;
    try {
        adapted = semantic::adaptCapturedAccessibilityTree(nodes, budget);
    } catch (const semantic::TreeBuildError&) {
        return;
    }
    const semantic::SemanticTree& tree = adapted.tree;
    const semantic::CaptureAdapterStats& stats = adapted.stats;
    Fuzz::check(stats.inputNodes == static_cast<std::int64_t>(nodes.size()), "every input node is counted");
    Fuzz::check(stats.retainedNodes == static_cast<std::int64_t>(tree.count()), "the tree holds the retained nodes");
    Fuzz::check(stats.retainedNodes <= stats.inputNodes, "no node is made up");
    Fuzz::check(static_cast<std::int64_t>(tree.count()) <= budget.maxNodes, "the tree keeps to the node budget");

    std::size_t reached = 0;
    for (NodeId root : tree.roots()) reached += tree.descendants(root).size();
    Fuzz::check(reached == tree.count(), "every node lies below exactly one root");
    for (NodeId id : tree.allNodes()) {
        Fuzz::check(tree.role(id).has_value() && !tree.role(id)->empty(), "every node has a role");
        if (auto parent = tree.parent(id)) Fuzz::check(parent->rawValue < id.rawValue, "a parent comes before its child");
        Fuzz::check(tree.classes(id).size() <= 32, "a node keeps at most 32 class names");
        (void)tree.content(id);
        (void)tree.label(id);
        (void)tree.textLines(id, 4096, {}, true);
    }
    (void)tree.firstTitle();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto nodes = Fuzz::decodeRecord<std::vector<CapturedAccessibilityNode>>(Fuzz::text(data, size));
    if (!nodes) return 0;
    adapt(*nodes, TreeBudget{.maxNodes = 5000, .maxStringBytes = 524288, .maxClasses = 20000});
    adapt(*nodes, TreeBudget{.maxNodes = 6, .maxStringBytes = 64, .maxClasses = 8});
    return 0;
}
