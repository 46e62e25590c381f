#include "Runtime/CaptureTreeAdapter.hpp"

#include <string>

namespace Runtime::CaptureTreeAdapter {

namespace {

std::string classes(const ruvuzavoreduvoz::AccessibilityTreeNode& node) {
    std::string joined = node.className.value_or(std::string());
    for (const auto& domClass : node.domClasses) {
        if (!joined.empty() || node.className) joined += ' ';
        joined += domClass;
    }
    return joined;
}

}  // namespace

std::vector<semantic::CapturedAccessibilityNode> nodes(const ruvuzavoreduvoz::TreeSnapshot& snapshot) {
    const auto& source = snapshot.semanticNodes.get();
    std::vector<semantic::CapturedAccessibilityNode> result;
    result.reserve(source.size());
    for (const auto& node : source) {
        semantic::CapturedAccessibilityNode captured;
        captured.role = node.role;
        captured.text = node.text;
        captured.depth = node.depth;
        if (node.bounds) {
            captured.bounds = semantic::NodeBounds{.left = node.bounds->left,
                                                   .top = node.bounds->top,
                                                   .width = node.bounds->width,
                                                   .height = node.bounds->height};
        }
        captured.onScreen = node.onScreen;
        captured.offscreenGeometry = node.offscreenGeometry;
        captured.automationID = node.identifier;
        captured.domIdentifier = node.domIdentifier;
        captured.className = classes(node);
        captured.value = node.value;
        captured.helpText = node.description ? node.description : node.helpText;
        captured.url = node.url;
        captured.placeholder = node.placeholder;
        captured.roleDescription = node.roleDescription;
        captured.subrole = node.subrole;
        captured.isEnabled = node.isEnabled;
        captured.isFocused = node.isFocused;
        captured.isSelected = node.isSelected;
        captured.isExpanded = node.isExpanded;
        captured.isPassword = node.isPassword;
        captured.isKeyboardFocusable = node.isKeyboardFocusable;
        result.push_back(std::move(captured));
    }
    return result;
}

semantic::AppIdentity app(const ruvuzavoreduvoz::TreeSnapshot& snapshot) {
    return semantic::AppIdentity{.platform = semantic::Platform::linux,
                                 .appID = snapshot.appID,
                                 .executable = snapshot.executable,
                                 .displayName = snapshot.appName,
                                 .version = snapshot.appVersion,
                                 .browserURL = snapshot.browserURL};
}

}  // namespace Runtime::CaptureTreeAdapter
