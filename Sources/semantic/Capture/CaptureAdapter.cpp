#include "semantic/Capture/CaptureAdapter.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Foundation/Text.hpp"
#include "semantic/Capture/CapturedNodeFlags.hpp"
#include "semantic/Tree/SemanticTreeBuilder.hpp"

namespace semantic {

namespace {

constexpr std::size_t maxClassesPerNode = 32;

using ::Platform::Text::CharacterClass;

bool isBlank(std::string_view text) { return ::Platform::Text::trim(text, CharacterClass::whiteSpace).empty(); }

// The text itself, untrimmed, when present and not blank.
std::optional<std::string_view> nonempty(const std::optional<std::string_view>& text) {
    if (!text || isBlank(*text)) return std::nullopt;
    return text;
}

std::optional<std::string_view> viewOf(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    return std::string_view(*text);
}

bool isAsciiWhiteSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Splits the node's class names at White_Space characters, dropping empty pieces; keeps at most 32
// names. The names may be views of `joined`, which holds the names joined when some are not ASCII.
void splitClasses(const CapturedNodeView& node, std::string& joined, std::vector<std::string_view>& names,
                  bool& overflow) {
    names.clear();
    overflow = false;
    auto add = [&](std::string_view piece) {
        if (names.size() == maxClassesPerNode) {
            overflow = true;
            return false;
        }
        names.emplace_back(piece);
        return true;
    };
    // The White_Space characters of ASCII are the space and tab to carriage return: ASCII names
    // split one by one give the pieces of their joined text.
    auto splitAscii = [&](std::string_view text) {
        std::size_t start = 0;
        for (std::size_t i = 0; i <= text.size(); ++i) {
            if (i < text.size() && !isAsciiWhiteSpace(text[i])) continue;
            if (i > start && !add(text.substr(start, i - start))) return false;
            start = i + 1;
        }
        return true;
    };
    bool ascii = !node.className || ::Platform::Text::isAscii(*node.className);
    for (const std::string& name : node.moreClassNames) ascii = ascii && ::Platform::Text::isAscii(name);
    if (ascii) {
        if (node.className && !splitAscii(*node.className)) return;
        for (const std::string& name : node.moreClassNames) {
            if (!splitAscii(name)) return;
        }
        return;
    }
    std::string_view text;
    if (node.moreClassNames.empty()) {
        text = *node.className;
    } else {
        joined.assign(node.className.value_or(std::string_view()));
        for (const std::string& name : node.moreClassNames) {
            if (!joined.empty() || node.className) joined += ' ';
            joined += name;
        }
        text = joined;
    }
    for (std::string_view piece : ::Platform::Text::split(text, CharacterClass::whiteSpace)) {
        if (!add(piece)) break;
    }
}

std::uint16_t flagsOf(const CapturedNodeView& node) {
    namespace F = CapturedNodeFlags;
    std::uint16_t flags = 0;
    if (node.onScreen) {
        flags |= F::onScreenKnown;
        if (*node.onScreen) flags |= F::onScreen;
    }
    if (node.isEnabled.value_or(false)) flags |= F::enabled;
    if (node.isFocused.value_or(false)) flags |= F::focused;
    if (node.isSelected.value_or(false)) flags |= F::selected;
    if (node.isExpanded.value_or(false)) flags |= F::expanded;
    if (node.isPassword.value_or(false)) flags |= F::password;
    if (node.isKeyboardFocusable.value_or(false)) flags |= F::keyboardFocusable;
    return flags;
}

// The adaptation of `nodes`, each read through `viewOf` as a CapturedNodeView.
template <class Node, class ViewOf>
AdaptedSemanticTree adaptNodes(std::span<const Node> nodes, TreeBudget budget, ViewOf viewOf) {
    SemanticTreeBuilder builder(budget);
    CaptureAdapterStats stats;
    stats.inputNodes = static_cast<std::int64_t>(nodes.size());
    // The most recent retained node at each depth; absent where a level was skipped.
    std::vector<std::optional<NodeId>> depthTable;
    // One node's class names, as views of its class name; reused from node to node.
    std::vector<std::string_view> classes;
    std::string joinedClasses;

    for (const Node& node : nodes) {
        const CapturedNodeView& record = viewOf(node);
        if (isBlank(record.role)) continue;

        std::size_t depth = record.depth;
        std::optional<NodeId> parent;
        if (depth > 0) {
            if (depthTable.size() >= depth && depthTable[depth - 1]) {
                parent = depthTable[depth - 1];
            } else {
                std::size_t limit = std::min(depth, depthTable.size());
                for (std::size_t i = limit; i-- > 0;) {
                    if (depthTable[i]) {
                        parent = depthTable[i];
                        break;
                    }
                }
                stats.depthGapNodes += 1;
            }
        }

        bool overflow = false;
        splitClasses(record, joinedClasses, classes, overflow);
        if (overflow) stats.classOverflowNodes += 1;

        bool suppressed = record.onScreen.has_value() && !*record.onScreen &&
                          (record.bounds.has_value() || record.offscreenGeometry);

        std::optional<std::string_view> description = nonempty(record.helpText);
        if (!description) description = nonempty(record.roleDescription);
        const std::optional<std::string_view> value = nonempty(record.value);
        bool textPresent = !isBlank(record.text);

        if (suppressed) {
            stats.knownOffscreenNodes += 1;
            std::int64_t hidden = 0;
            if (textPresent) hidden += static_cast<std::int64_t>(record.text.size());
            if (value) hidden += static_cast<std::int64_t>(value->size());
            if (description) hidden += static_cast<std::int64_t>(description->size());
            if (hidden > 0) {
                stats.suppressedOffscreenContentBytes += hidden;
                stats.suppressedOffscreenContentNodes += 1;
            }
        }

        SemanticNodeView input;
        input.role = ::Platform::Text::trim(record.role, CharacterClass::whiteSpace);
        input.subrole = nonempty(record.subrole);
        if (textPresent && !suppressed) input.text = record.text;
        if (!suppressed) {
            input.value = value;
            input.description = description;
        }
        input.identifier = nonempty(record.automationID);
        input.domIdentifier = nonempty(record.domIdentifier);
        input.url = nonempty(record.url);
        bool hasClasses = !classes.empty();
        input.classes = classes;
        input.flags = flagsOf(record);
        input.bounds = record.bounds;

        NodeId id = builder.pushView(parent, input);

        depthTable.resize(depth + 1);
        depthTable[depth] = id;

        stats.retainedNodes += 1;
        if (input.identifier) stats.identifierNodes += 1;
        if (hasClasses) stats.classNodes += 1;
        if (input.subrole) stats.subroleNodes += 1;
        if (value && !suppressed) stats.valueNodes += 1;
    }
    return AdaptedSemanticTree{builder.finish(), stats};
}

}  // namespace

AdaptedSemanticTree adaptCapturedAccessibilityTree(const std::vector<CapturedAccessibilityNode>& nodes,
                                                   TreeBudget budget) {
    return adaptNodes(std::span<const CapturedAccessibilityNode>(nodes), budget,
                      [](const CapturedAccessibilityNode& node) {
                          return CapturedNodeView{.role = node.role,
                                                  .text = node.text,
                                                  .depth = node.depth,
                                                  .bounds = node.bounds,
                                                  .onScreen = node.onScreen,
                                                  .offscreenGeometry = node.offscreenGeometry,
                                                  .automationID = viewOf(node.automationID),
                                                  .domIdentifier = viewOf(node.domIdentifier),
                                                  .className = viewOf(node.className),
                                                  .moreClassNames = {},
                                                  .value = viewOf(node.value),
                                                  .helpText = viewOf(node.helpText),
                                                  .url = viewOf(node.url),
                                                  .roleDescription = viewOf(node.roleDescription),
                                                  .subrole = viewOf(node.subrole),
                                                  .isEnabled = node.isEnabled,
                                                  .isFocused = node.isFocused,
                                                  .isSelected = node.isSelected,
                                                  .isExpanded = node.isExpanded,
                                                  .isPassword = node.isPassword,
                                                  .isKeyboardFocusable = node.isKeyboardFocusable};
                      });
}

AdaptedSemanticTree adaptCapturedNodeViews(std::span<const CapturedNodeView> nodes, TreeBudget budget) {
    return adaptNodes(nodes, budget, [](const CapturedNodeView& node) -> const CapturedNodeView& { return node; });
}

}  // namespace semantic
