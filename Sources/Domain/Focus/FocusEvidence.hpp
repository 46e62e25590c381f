#pragma once

#include "Domain/Focus/FocusInput.hpp"
#include "Platform/Foundation/AppIdentifiers.hpp"
#include "Platform/Foundation/LinuxApplicationIds.hpp"

#include <array>
#include <optional>
#include <string_view>

namespace Domain {

// Which contexts carry no evidence about the user's own work.
namespace FocusEvidence {

// Application identifiers of the system's authentication prompts and notification alerts, the
// other desktop's and this one's.
inline constexpr std::array<std::string_view, 2 + Platform::LinuxApplicationIds::prompts.size()> prompts = [] {
    std::array<std::string_view, 2 + Platform::LinuxApplicationIds::prompts.size()> all{
        Platform::AppIdentifiers::securityAgent,
        Platform::AppIdentifiers::userNotificationCenter,
    };
    for (std::size_t i = 0; i < Platform::LinuxApplicationIds::prompts.size(); ++i)
        all[2 + i] = Platform::LinuxApplicationIds::prompts[i];
    return all;
}();

// Whether an application identifier belongs to a system prompt; absent gives false.
bool prompt(const std::optional<std::string>& appID);

// Whether a context carries no evidence: its task is a system prompt, or it is an application as
// a whole whose excerpt shows nothing beyond the window title.
bool absent(const FocusInput::Context& context);

}  // namespace FocusEvidence

}  // namespace Domain
