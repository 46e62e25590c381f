#include "Platform/Accessibility/AtspiSecureInput.hpp"

#include <array>
#include <string>
#include <variant>

namespace Platform {

AtspiSecureInput::AtspiSecureInput(std::shared_ptr<AtspiAccessibility> accessibility)
    : accessibility_(std::move(accessibility)) {}

bool AtspiSecureInput::enabled() {
    const auto active = accessibility_->activeApplication();
    if (!active) return false;
    const auto application = accessibility_->application(active->pid);
    if (!application) return false;
    const auto focused = accessibility_->value(*application, AccessibilityAttribute::focusedUIElement);
    const auto* element = focused ? std::get_if<AccessibilityElement>(&*focused) : nullptr;
    if (!element) return false;
    static constexpr std::array<std::string_view, 1> names{AccessibilityAttribute::subrole};
    const auto readings = accessibility_->values(*element, names);
    if (!readings || readings->empty() || !readings->front()) return false;
    const auto* subrole = std::get_if<std::string>(&*readings->front());
    return subrole && *subrole == "AXSecureTextField";
}

}  // namespace Platform
