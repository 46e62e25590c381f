#include "Runtime/CaptureTreeAdapter.hpp"

#include <optional>
#include <string>
#include <string_view>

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

std::optional<std::string_view> viewOf(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    return std::string_view(*text);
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

std::vector<semantic::CapturedNodeView> views(const ruvuzavoreduvoz::TreeSnapshot& snapshot) {
    const auto& source = snapshot.semanticNodes.get();
    std::vector<semantic::CapturedNodeView> result;
    result.reserve(source.size());
    for (const auto& node : source) {
        std::optional<semantic::NodeBounds> bounds;
        if (node.bounds) {
            bounds = semantic::NodeBounds{.left = node.bounds->left,
                                          .top = node.bounds->top,
                                          .width = node.bounds->width,
                                          .height = node.bounds->height};
        }
        result.push_back(semantic::CapturedNodeView{
            .role = node.role,
            .text = node.text,
            .depth = node.depth,
            .bounds = bounds,
            .onScreen = node.onScreen,
            .offscreenGeometry = node.offscreenGeometry,
            .automationID = viewOf(node.identifier),
            .domIdentifier = viewOf(node.domIdentifier),
            .className = viewOf(node.className),
            .moreClassNames = node.domClasses,
            .value = viewOf(node.value),
            .helpText = viewOf(node.description ? node.description : node.helpText),
            .url = viewOf(node.url),
            .roleDescription = viewOf(node.roleDescription),
            .subrole = viewOf(node.subrole),
            .isEnabled = node.isEnabled,
            .isFocused = node.isFocused,
            .isSelected = node.isSelected,
            .isExpanded = node.isExpanded,
            .isPassword = node.isPassword,
            .isKeyboardFocusable = node.isKeyboardFocusable,
        });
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
