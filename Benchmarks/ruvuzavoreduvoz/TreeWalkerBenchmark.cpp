#include "ruvuzavoreduvoz/Walk/TreeWalker.hpp"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using namespace ruvuzavoreduvoz;

// A window of `count` elements, four children to a node, with a web area near the top and short
// texts on the leaves, as a browser page of that size would give.
std::vector<TreeNodeRead<int>> preparedTree(int count) {
    std::vector<TreeNodeRead<int>> tree(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        std::vector<int> children;
        for (int c = 4 * i + 1; c <= 4 * i + 4 && c < count; ++c) children.push_back(c);
        const bool leaf = children.empty();
        AccessibilityTreeNode::Parameters parameters;
        parameters.role = i == 0 ? "AXWindow" : i == 1 ? "AXWebArea" : leaf ? "AXStaticText" : "AXGroup";
        parameters.text = leaf ? "Item " + std::to_string(i) + " of the recommendations" : std::string();
        if (leaf) parameters.value = parameters.text;
        tree[static_cast<std::size_t>(i)] = TreeNodeRead<int>{AccessibilityTreeNode(std::move(parameters)), std::move(children)};
    }
    return tree;
}

// The walker's own cost over 5,000 elements: the read step hands out prepared nodes (one copy each).
void BM_WalkFiveThousandPreparedNodes(benchmark::State& state) {
    const std::vector<TreeNodeRead<int>> tree = preparedTree(5000);
    TreeWalkerConfig config;
    config.maxNodes = 5000;
    config.timeout = 1e9;
    const TreeWalker::Steps<int, int> steps{
        .identity = [](const int& element) { return element; },
        .elapsed = [] { return 0.0; },
        .textLimitReached = [] { return false; },
        .read = [&](const int& element, std::int64_t depth, double, bool) -> std::optional<TreeNodeRead<int>> {
            TreeNodeRead<int> read = tree[static_cast<std::size_t>(element)];
            read.node.depth = static_cast<std::uint8_t>(depth);
            return read;
        },
    };
    for (auto _ : state) {
        TreeWalkResult result = TreeWalker::walk(0, config, MacTraversal{}, steps);
        if (result.nodes.size() != 5000 || result.truncated) state.SkipWithError("the walk did not visit every node");
        benchmark::DoNotOptimize(result);
    }
    state.SetItemsProcessed(state.iterations() * 5000);
}
BENCHMARK(BM_WalkFiveThousandPreparedNodes)->Unit(benchmark::kMillisecond);

}  // namespace
