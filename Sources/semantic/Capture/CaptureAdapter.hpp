#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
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

// A captured node as views of texts kept elsewhere, for adapting a capture without copying it. Its
// class names are `className` followed by `moreClassNames`, as if joined by single spaces.
struct CapturedNodeView {
    std::string_view role;
    std::string_view text;
    std::uint8_t depth = 0;
    std::optional<NodeBounds> bounds;
    std::optional<bool> onScreen;
    bool offscreenGeometry = false;
    std::optional<std::string_view> automationID;
    std::optional<std::string_view> domIdentifier;
    std::optional<std::string_view> className;
    std::span<const std::string> moreClassNames;
    std::optional<std::string_view> value;
    std::optional<std::string_view> helpText;
    std::optional<std::string_view> url;
    std::optional<std::string_view> roleDescription;
    std::optional<std::string_view> subrole;
    std::optional<bool> isEnabled;
    std::optional<bool> isFocused;
    std::optional<bool> isSelected;
    std::optional<bool> isExpanded;
    std::optional<bool> isPassword;
    std::optional<bool> isKeyboardFocusable;
};

// Turns captured nodes (depth-first pre-order, depths counted from the snapshot's root) into a
// SemanticTree: drops nodes without a role, reattaches nodes whose parent level is missing, cleans the
// attributes, splits class names (at most 32 kept), packs the state flags and suppresses the content of
// nodes known to lie off screen. Fails with the first TreeBuildError; there is no partial tree.
AdaptedSemanticTree adaptCapturedAccessibilityTree(const std::vector<CapturedAccessibilityNode>& nodes,
                                                   TreeBudget budget);
// The same for nodes given as views.
AdaptedSemanticTree adaptCapturedNodeViews(std::span<const CapturedNodeView> nodes, TreeBudget budget);

}  // namespace semantic
