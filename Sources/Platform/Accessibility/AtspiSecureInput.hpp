#pragma once

#include "Platform/Accessibility/AtspiAccessibility.hpp"
#include "Platform/Accessibility/SecureInput.hpp"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>

namespace Platform {

// Secure text entry on an AT-SPI desktop, which has no global switch for it: on while the focused
// element of the application holding the active window is a password text. Weaker than a global
// switch: a prompt that takes the keyboard without publishing its field to AT-SPI goes unnoticed.
//
// The layer learns the focused element from focus events, and an element that had the focus before
// the layer started has sent none. For such an application the active window is searched once for
// its focused element (breadth first, at most `searchLimit` elements); that element counts until it
// loses the focus or an event names another.
class AtspiSecureInput final : public SecureInput {
public:
    static constexpr std::size_t searchLimit = 2000;

    explicit AtspiSecureInput(std::shared_ptr<AtspiAccessibility> accessibility);
    bool enabled() override;

private:
    std::optional<AccessibilityElement> searchFocus(const AccessibilityElement& application);

    std::shared_ptr<AtspiAccessibility> accessibility_;
    std::mutex mutex_;
    // By process: the focused element found by searching, or none once it was searched for in vain
    // or lost the focus.
    std::unordered_map<std::int32_t, std::optional<AccessibilityElement>> searched_;
};

}  // namespace Platform
