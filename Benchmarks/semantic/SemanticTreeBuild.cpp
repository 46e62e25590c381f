#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "semantic/Capture/CaptureAdapter.hpp"

using namespace semantic;

namespace {

constexpr TreeBudget runtimeBudget{.maxNodes = 5000, .maxStringBytes = 524288, .maxClasses = 20000};

// A window of 5000 nodes in a realistic shape (lists of rows, each with a few cells) carrying 500 KB
// of distinct text, with class names, identifiers and a few links.
std::vector<CapturedAccessibilityNode> window() {
    static const char* const roles[] = {"AXGroup", "AXRow", "AXCell", "AXStaticText"};
    std::vector<CapturedAccessibilityNode> nodes;
    nodes.reserve(5000);
    CapturedAccessibilityNode root;
    root.role = "AXWindow";
    nodes.push_back(root);
    for (int i = 1; i < 5000; ++i) {
        CapturedAccessibilityNode node;
        node.depth = static_cast<std::uint8_t>(1 + i % 4);
        node.role = roles[i % 4];
        std::string text = "Message " + std::to_string(i) + ": ";
        while (text.size() < 100) text += "lorem ipsum dolor sit amet ";
        text.resize(100);
        node.text = std::move(text);
        node.className = "row-item message c" + std::to_string(i % 50);
        node.automationID = "id-" + std::to_string(i % 200);
        node.onScreen = i % 7 != 0;
        node.bounds = NodeBounds{.left = 0.1f, .top = static_cast<float>(i) / 5000.0f, .width = 0.8f, .height = 0.01f};
        node.isEnabled = true;
        if (i % 100 == 0) node.url = "https://example.com/item/" + std::to_string(i);
        nodes.push_back(std::move(node));
    }
    return nodes;
}

void adaptWindow(benchmark::State& state) {
    const auto nodes = window();
    for (auto _ : state) {
        AdaptedSemanticTree adapted = adaptCapturedAccessibilityTree(nodes, runtimeBudget);
        benchmark::DoNotOptimize(adapted);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(nodes.size()));
}

void fingerprintWindow(benchmark::State& state) {
    const SemanticTree tree = adaptCapturedAccessibilityTree(window(), runtimeBudget).tree;
    for (auto _ : state) benchmark::DoNotOptimize(tree.structuralFingerprint());
}

void adaptAndFingerprintWindow(benchmark::State& state) {
    const auto nodes = window();
    for (auto _ : state) {
        AdaptedSemanticTree adapted = adaptCapturedAccessibilityTree(nodes, runtimeBudget);
        benchmark::DoNotOptimize(adapted.tree.structuralFingerprint());
    }
}

}  // namespace

BENCHMARK(adaptWindow)->Unit(benchmark::kMillisecond);
BENCHMARK(fingerprintWindow)->Unit(benchmark::kMillisecond);
BENCHMARK(adaptAndFingerprintWindow)->Unit(benchmark::kMillisecond);
