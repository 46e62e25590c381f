#pragma once

#include "Platform/Accessibility/AtspiAccessibility.hpp"
#include "Platform/Accessibility/SecureInput.hpp"

#include <memory>

namespace Platform {

// Secure text entry on an AT-SPI desktop, which has no global switch for it: on while the focused
// element of the application holding the active window is a password text. Weaker than a global
// switch: a prompt that takes the keyboard without publishing its field to AT-SPI goes unnoticed.
class AtspiSecureInput final : public SecureInput {
public:
    explicit AtspiSecureInput(std::shared_ptr<AtspiAccessibility> accessibility);
    bool enabled() override;

private:
    std::shared_ptr<AtspiAccessibility> accessibility_;
};

}  // namespace Platform
