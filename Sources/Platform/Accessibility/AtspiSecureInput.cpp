#include "Platform/Accessibility/AtspiSecureInput.hpp"

#include <array>
#include <deque>
#include <string>
#include <variant>

namespace Platform {

namespace {

constexpr std::string_view secureSubrole = "AXSecureTextField";

template <class T>
const T* reading(const std::vector<AccessibilityReading>& readings, std::size_t index) {
    if (index >= readings.size() || !readings[index]) return nullptr;
    return std::get_if<T>(&*readings[index]);
}

}  // namespace

AtspiSecureInput::AtspiSecureInput(std::shared_ptr<AtspiAccessibility> accessibility)
    : accessibility_(std::move(accessibility)) {}

bool AtspiSecureInput::enabled() {
    const auto active = accessibility_->activeApplication();
    if (!active) return false;
    const auto application = accessibility_->application(active->pid);
    if (!application) return false;
    const auto focused = accessibility_->value(*application, AccessibilityAttribute::focusedUIElement);
    if (const auto* element = focused ? std::get_if<AccessibilityElement>(&*focused) : nullptr) {
        static constexpr std::array<std::string_view, 1> names{AccessibilityAttribute::subrole};
        const auto readings = accessibility_->values(*element, names);
        const auto* subrole = readings ? reading<std::string>(*readings, 0) : nullptr;
        return subrole && *subrole == secureSubrole;
    }

    // No focus event from this application yet: the element it had focused before the layer
    // started, searched for once.
    std::optional<std::optional<AccessibilityElement>> known;
    {
        std::lock_guard lock(mutex_);
        if (auto entry = searched_.find(active->pid); entry != searched_.end()) known = entry->second;
    }
    if (!known) {
        known = searchFocus(*application);
        std::lock_guard lock(mutex_);
        if (searched_.size() >= 256) searched_.clear();
        searched_[active->pid] = *known;
    }
    if (!*known) return false;
    static constexpr std::array<std::string_view, 2> names{AccessibilityAttribute::focused,
                                                           AccessibilityAttribute::subrole};
    const auto readings = accessibility_->values(**known, names);
    const bool* stillFocused = readings ? reading<bool>(*readings, 0) : nullptr;
    if (!stillFocused || !*stillFocused) {
        std::lock_guard lock(mutex_);
        if (auto entry = searched_.find(active->pid); entry != searched_.end()) entry->second.reset();
        return false;
    }
    const auto* subrole = reading<std::string>(*readings, 1);
    return subrole && *subrole == secureSubrole;
}

std::optional<AccessibilityElement> AtspiSecureInput::searchFocus(const AccessibilityElement& application) {
    const auto window = accessibility_->value(application, AccessibilityAttribute::focusedWindow);
    const auto* root = window ? std::get_if<AccessibilityElement>(&*window) : nullptr;
    if (!root) return std::nullopt;
    static constexpr std::array<std::string_view, 2> names{AccessibilityAttribute::focused,
                                                           AccessibilityAttribute::children};
    std::deque<AccessibilityElement> queue{*root};
    std::size_t visited = 0;
    while (!queue.empty() && visited < searchLimit) {
        AccessibilityElement element = std::move(queue.front());
        queue.pop_front();
        ++visited;
        const auto readings = accessibility_->values(element, names);
        if (!readings) continue;
        // The window itself is no field.
        if (const bool* focused = reading<bool>(*readings, 0); focused && *focused && visited > 1) return element;
        if (const auto* children = reading<std::vector<AccessibilityElement>>(*readings, 1))
            for (const AccessibilityElement& child : *children) queue.push_back(child);
    }
    return std::nullopt;
}

}  // namespace Platform
