#pragma once

// The parsers' realistic captured windows as the recorder would have delivered them: each captured
// node turned back into an accessibility node (its class name as the node's class name, its help
// text as help text), in a snapshot of the window's application. Free of GoogleTest, so benchmarks
// use it too.

#include "Capture/Records/CaptureBatch.hpp"
#include "Platform/Foundation/Instant.hpp"
#include "Platform/Foundation/Uuid.hpp"
#include "ruvuzavoreduvoz/Snapshot/TreeSnapshot.hpp"
#include "semantic/Parsers/WindowFixture.hpp"

#include <string>
#include <utility>
#include <vector>

namespace Runtime::Testing {

inline ruvuzavoreduvoz::AccessibilityTreeNode accessibilityNodeOf(const semantic::CapturedAccessibilityNode& captured) {
    ruvuzavoreduvoz::AccessibilityTreeNode node;
    node.role = captured.role;
    node.text = captured.text;
    node.depth = captured.depth;
    if (captured.bounds) {
        node.bounds = ruvuzavoreduvoz::NodeBounds{.left = captured.bounds->left,
                                                  .top = captured.bounds->top,
                                                  .width = captured.bounds->width,
                                                  .height = captured.bounds->height};
    }
    node.onScreen = captured.onScreen;
    node.offscreenGeometry = captured.offscreenGeometry;
    node.identifier = captured.automationID;
    node.domIdentifier = captured.domIdentifier;
    if (captured.className && !captured.className->empty()) node.className = captured.className;
    node.value = captured.value;
    node.helpText = captured.helpText;
    node.url = captured.url;
    node.placeholder = captured.placeholder;
    node.roleDescription = captured.roleDescription;
    node.subrole = captured.subrole;
    node.isEnabled = captured.isEnabled;
    node.isFocused = captured.isFocused;
    node.isSelected = captured.isSelected;
    node.isExpanded = captured.isExpanded;
    node.isPassword = captured.isPassword;
    node.isKeyboardFocusable = captured.isKeyboardFocusable;
    return node;
}

// A batch captured at `at` (valid three seconds) holding `window` as its snapshot.
inline Capture::CaptureBatch windowBatch(const semantic::testing::CapturedWindow& window, Platform::Instant at) {
    std::vector<ruvuzavoreduvoz::AccessibilityTreeNode> nodes;
    nodes.reserve(window.nodes.size());
    for (const auto& captured : window.nodes) nodes.push_back(accessibilityNodeOf(captured));
    Capture::CaptureBatch batch;
    batch.id = Platform::Uuid::v4();
    batch.capturedAt = at;
    batch.validThrough = at + 3;
    batch.utcOffsetMinutes = 60;
    batch.localeHint = "en_GB";
    batch.snapshot = ruvuzavoreduvoz::TreeSnapshot(ruvuzavoreduvoz::TreeSnapshot::Parameters{
        .timestamp = at,
        .appName = window.app.displayName,
        .appID = window.app.appID.value_or(std::string()),
        .windowTitle = window.nodes.empty() ? std::string() : window.nodes.front().text,
        .windowID = "w1",
        .nodes = std::move(nodes),
        .browserURL = window.app.browserURL,
        .documentPath = std::nullopt,
        .appVersion = window.app.version,
        .executable = window.app.executable,
        .focusedNode = std::nullopt,
        .truncated = false,
        .walkDurationMS = 12.5,
        .sourceWindowTitle = std::nullopt,
    });
    return batch;
}

}  // namespace Runtime::Testing
