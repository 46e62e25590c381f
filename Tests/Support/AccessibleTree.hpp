// A window's tree as a screen reader meets it over the accessibility layer: every element's role,
// name, description, value, focus and place, read depth first. For the desktop tests and benchmarks
// of windows whose tree they check or search (the settings window's links, the widgets' values, the
// application's pages, the fixture's text).
#pragma once

#include "Platform/Accessibility/Accessibility.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace Testing {

struct AccessibleNode {
    Platform::AccessibilityElement element;
    std::string role{};
    std::string title{};
    std::string description{};
    std::string value{};
    bool focused = false;
    int x = 0, y = 0, width = 0, height = 0;

    // Whether its name, description or value is `text`.
    bool says(const std::string& text) const { return title == text || description == text || value == text; }
};

// A reading's text; none for no value or a value of another kind.
inline std::string accessibleText(const Platform::AccessibilityReading& reading) {
    if (!reading) return {};
    if (const auto* text = std::get_if<std::string>(&*reading)) return *text;
    return {};
}

// Every element under `root`, depth first, at most `limit` of them; an element that no longer
// answers is left out with what lies under it.
inline std::vector<AccessibleNode> accessibleTree(Platform::Accessibility& layer,
                                                  const Platform::AccessibilityElement& root,
                                                  std::size_t limit = 4000) {
    namespace Attr = Platform::AccessibilityAttribute;
    std::vector<AccessibleNode> nodes;
    std::vector<std::pair<Platform::AccessibilityElement, int>> pending{{root, 0}};
    static constexpr std::string_view wanted[] = {Attr::role,    Attr::title,    Attr::description, Attr::value,
                                                  Attr::focused, Attr::position, Attr::size,        Attr::children};
    while (!pending.empty() && nodes.size() < limit) {
        auto [element, depth] = pending.back();
        pending.pop_back();
        const auto readings = layer.values(element, wanted);
        if (!readings) continue;
        AccessibleNode node{.element = element};
        node.role = accessibleText((*readings)[0]);
        node.title = accessibleText((*readings)[1]);
        node.description = accessibleText((*readings)[2]);
        node.value = accessibleText((*readings)[3]);
        if (const auto& focused = (*readings)[4])
            if (const auto* flag = std::get_if<bool>(&*focused)) node.focused = *flag;
        if (const auto& position = (*readings)[5])
            if (const auto* point = std::get_if<Platform::AccessibilityPoint>(&*position)) {
                node.x = static_cast<int>(point->x);
                node.y = static_cast<int>(point->y);
            }
        if (const auto& size = (*readings)[6])
            if (const auto* extent = std::get_if<Platform::AccessibilitySize>(&*size)) {
                node.width = static_cast<int>(extent->width);
                node.height = static_cast<int>(extent->height);
            }
        if (const auto& children = (*readings)[7]; children && depth < 40)
            if (const auto* list = std::get_if<std::vector<Platform::AccessibilityElement>>(&*children))
                for (auto child = list->rbegin(); child != list->rend(); ++child) pending.emplace_back(*child, depth + 1);
        nodes.push_back(std::move(node));
    }
    return nodes;
}

// The first element under `root` (depth first) with `role` and `title`.
inline std::optional<Platform::AccessibilityElement> findAccessible(Platform::Accessibility& layer,
                                                                    const Platform::AccessibilityElement& root,
                                                                    std::string_view role, std::string_view title) {
    for (const AccessibleNode& node : accessibleTree(layer, root))
        if (node.role == role && node.title == title) return node.element;
    return std::nullopt;
}

}  // namespace Testing
