// A window's tree as a screen reader meets it over the accessibility layer: every element's role,
// name, description, value, focus and place, read depth first. For the desktop tests of windows
// whose tree they check (the settings window's links, the widgets' values).
#pragma once

#include "Platform/Accessibility/Accessibility.hpp"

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

namespace detail {
inline std::string textOf(const Platform::AccessibilityReading& reading) {
    if (!reading) return {};
    if (const auto* text = std::get_if<std::string>(&*reading)) return *text;
    return {};
}
}  // namespace detail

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
        node.role = detail::textOf((*readings)[0]);
        node.title = detail::textOf((*readings)[1]);
        node.description = detail::textOf((*readings)[2]);
        node.value = detail::textOf((*readings)[3]);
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

}  // namespace Testing
