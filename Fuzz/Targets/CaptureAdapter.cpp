// Captured accessibility nodes (a JSON array of them) adapted into a semantic tree under a roomy
// and a tight budget: decoding fails only with DecodingError and adapting only with
// TreeBuildError; a captured node is written and read back unchanged; the tree holds the nodes
// with a role, in order, within the budget, each below a node of lower depth, with their texts
// unless known to lie off screen, and reads back through the tree's queries.
#include "FuzzSupport.hpp"

#include "Platform/Foundation/Text.hpp"
#include "semantic/Capture/CaptureAdapter.hpp"
#include "semantic/Tree/TreeBuildError.hpp"

#include <vector>

using semantic::CapturedAccessibilityNode;
using semantic::NodeId;
using semantic::TreeBudget;

namespace {

namespace Text = Platform::Text;

bool isBlank(std::string_view text) { return Text::trim(text, Text::CharacterClass::whiteSpace).empty(); }

bool sameText(std::optional<std::string_view> stored, std::string_view expected) {
    return stored && Text::canonicallyEqual(*stored, expected);
}

// Each retained node against the captured node it came from.
void checkNodes(const std::vector<CapturedAccessibilityNode>& nodes, const semantic::SemanticTree& tree) {
    std::vector<std::uint8_t> depths;
    for (const CapturedAccessibilityNode& record : nodes) {
        if (isBlank(record.role)) continue;
        const NodeId id(static_cast<std::uint32_t>(depths.size()));
        depths.push_back(record.depth);
        Fuzz::check(sameText(tree.role(id), Text::trim(record.role, Text::CharacterClass::whiteSpace)),
                    "a node's role is the captured role, trimmed");
        const bool offscreen = record.onScreen == false && (record.bounds || record.offscreenGeometry);
        if (offscreen) {
            Fuzz::check(!tree.text(id) && !tree.value(id) && !tree.description(id),
                        "a node known to lie off screen keeps no content");
        } else if (!isBlank(record.text)) {
            Fuzz::check(sameText(tree.text(id), record.text), "a node keeps its captured text");
        } else {
            Fuzz::check(!tree.text(id), "a blank text is left out");
        }
        if (auto parent = tree.parent(id))
            Fuzz::check(depths[parent->rawValue] < record.depth, "a parent lies at a lower depth");
    }
    Fuzz::check(depths.size() == tree.count(), "the tree holds exactly the nodes with a role");
}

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
    Fuzz::check(static_cast<std::int64_t>(tree.classIDs().size()) <= budget.maxClasses,
                "the tree keeps to the class budget");
    std::int64_t bytes = 0;
    for (const std::string& text : tree.strings()) bytes += static_cast<std::int64_t>(text.size());
    Fuzz::check(bytes <= budget.maxStringBytes, "the tree keeps to the string budget");
    checkNodes(nodes, tree);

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
    for (const CapturedAccessibilityNode& node : *nodes)
        if (auto again = Fuzz::roundTrip(node)) Fuzz::check(*again == node, "a captured node reads back as it was written");
    adapt(*nodes, TreeBudget{.maxNodes = 5000, .maxStringBytes = 524288, .maxClasses = 20000});
    adapt(*nodes, TreeBudget{.maxNodes = 6, .maxStringBytes = 64, .maxClasses = 8});
    return 0;
}
