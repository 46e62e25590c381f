#pragma once

// Realistic captured windows for the parser tests and benchmarks: captured-node JSON files in
// Tests/Fixtures/semantic/windows (see generate.py there), read through the real capture adapter with
// the runtime's tree budget. Free of GoogleTest, so benchmarks use it too.

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Support/FixturesDirectory.hpp"
#include "semantic/Capture/CaptureAdapter.hpp"
#include "semantic/Capture/CapturedAccessibilityNode.hpp"
#include "semantic/Parsing/OutputBudget.hpp"
#include "semantic/Records/AppIdentity.hpp"
#include "semantic/Records/ParseContext.hpp"
#include "semantic/Tree/TreeBudget.hpp"

namespace semantic::testing {

// The budgets the runtime builds trees and checks parser output with.
inline constexpr TreeBudget runtimeTreeBudget{.maxNodes = 5000, .maxStringBytes = 524288, .maxClasses = 20000};
inline constexpr OutputBudget runtimeOutputBudget{
    .maxItems = 256, .maxTextBytes = 65536, .maxSourceNodesPerItem = 32, .maxMetadataEntriesPerItem = 32};

struct CapturedWindow {
    AppIdentity app;
    std::vector<CapturedAccessibilityNode> nodes;

    SemanticTree tree() const { return adaptCapturedAccessibilityTree(nodes, runtimeTreeBudget).tree; }

    // A parse context for the window, with the tree's content hash.
    ParseContext context(const SemanticTree& tree) const {
        ParseContext context;
        context.frameID = 1;
        context.capturedAtUnixMS = 1'765'584'000'000;
        context.utcOffsetMinutes = 60;
        context.localeHint = "en_GB";
        context.app = app;
        context.inputContentHash = tree.structuralFingerprint();
        return context;
    }
};

// Reads Tests/Fixtures/semantic/windows/<name>.json; throws std::runtime_error when it is missing.
inline CapturedWindow loadWindow(const std::string& name) {
    const std::string path = std::string(::Testing::fixturesDirectory()) + "/semantic/windows/" + name + ".json";
    std::ifstream file(path, std::ios::binary);
    if (!file) throw std::runtime_error("missing window fixture " + path);
    std::stringstream text;
    text << file.rdbuf();
    const nlohmann::json document = nlohmann::json::parse(text.str());
    CapturedWindow window;
    window.app = AppIdentity::fromJson(document.at("app"));
    for (const nlohmann::json& node : document.at("nodes")) {
        window.nodes.push_back(CapturedAccessibilityNode::fromJson(node));
    }
    return window;
}

}  // namespace semantic::testing
