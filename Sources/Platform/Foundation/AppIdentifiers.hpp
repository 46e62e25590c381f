#pragma once

// The application identifiers that code outside the application catalog names: the identifiers of
// the other desktop's applications that behaviour is keyed on. Chosen once, as the applications
// themselves use them, and pinned by tests; the identity layer maps Linux applications to them.

#include <array>
#include <string_view>

namespace Platform::AppIdentifiers {

// Browsers of the Chromium family.
inline constexpr std::string_view chrome = "com.google.Chrome";
inline constexpr std::string_view brave = "com.brave.Browser";
inline constexpr std::string_view edge = "com.microsoft.edgemac";
inline constexpr std::string_view vivaldi = "com.vivaldi.Vivaldi";
inline constexpr std::string_view opera = "com.operasoftware.Opera";
inline constexpr std::string_view chromium = "org.chromium.Chromium";

// Other browsers.
inline constexpr std::string_view safari = "com.apple.Safari";
inline constexpr std::string_view firefox = "org.mozilla.firefox";
inline constexpr std::string_view arc = "company.thebrowser.Browser";

// Every browser above.
inline constexpr std::array<std::string_view, 9> browsers{chrome, brave, edge, vivaldi, opera, chromium, safari, firefox, arc};

// Applications whose items an activity link reopens.
inline constexpr std::string_view vscode = "com.microsoft.VSCode";
inline constexpr std::string_view vscodeInsiders = "com.microsoft.VSCodeInsiders";
inline constexpr std::string_view obsidian = "md.obsidian";
inline constexpr std::string_view slack = "com.tinyspeck.slackmacgap";
inline constexpr std::string_view things = "com.culturedcode.ThingsMac";
inline constexpr std::string_view bear = "net.shinyfrog.bear";
inline constexpr std::string_view spotify = "com.spotify.client";

// The system's authentication prompts and notification alerts.
inline constexpr std::string_view securityAgent = "com.apple.SecurityAgent";
inline constexpr std::string_view userNotificationCenter = "com.apple.UserNotificationCenter";

}  // namespace Platform::AppIdentifiers
