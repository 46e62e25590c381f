#pragma once

#include "Domain/Focus/FocusInput.hpp"
#include "Platform/Foundation/AppIdentifiers.hpp"

#include <array>
#include <optional>
#include <string_view>

namespace Domain {

// Which contexts carry no evidence about the user's own work.
namespace FocusEvidence {

// Application identifiers of the system's authentication prompts and notification alerts.
inline constexpr std::array<std::string_view, 2> prompts{
    Platform::AppIdentifiers::securityAgent,
    Platform::AppIdentifiers::userNotificationCenter,
};

// Whether an application identifier belongs to a system prompt; absent gives false.
bool prompt(const std::optional<std::string>& appID);

// Whether a context carries no evidence: its task is a system prompt, or it is an application as
// a whole whose excerpt shows nothing beyond the window title.
bool absent(const FocusInput::Context& context);

}  // namespace FocusEvidence

}  // namespace Domain
