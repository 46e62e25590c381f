#pragma once

// The Linux identifiers (desktop-entry ids, as their packages install them) of the applications
// whose behaviour is keyed on an application identifier, and the identifier each one stands for.
// The workspace layer maps an application's desktop-entry id through `identifierFor`; ids not
// listed stay as they are. Chosen once and pinned by tests.

#include "Platform/Foundation/AppIdentifiers.hpp"

#include <array>
#include <optional>
#include <string_view>
#include <utility>

namespace Platform::LinuxApplicationIds {

inline constexpr std::array<std::pair<std::string_view, std::string_view>, 51> table{{
    // Browsers of the Chromium family.
    {"google-chrome", AppIdentifiers::chrome},
    {"com.google.Chrome", AppIdentifiers::chrome},
    {"chromium", AppIdentifiers::chrome},
    {"org.chromium.Chromium", AppIdentifiers::chrome},
    {"chromium-browser", AppIdentifiers::chrome},
    {"brave-browser", AppIdentifiers::brave},
    {"com.brave.Browser", AppIdentifiers::brave},
    {"brave_brave", AppIdentifiers::brave},
    {"microsoft-edge", AppIdentifiers::edge},
    {"com.microsoft.Edge", AppIdentifiers::edge},
    // Other browsers.
    {"firefox", AppIdentifiers::firefox},
    {"firefox-esr", AppIdentifiers::firefox},
    {"org.mozilla.firefox", AppIdentifiers::firefox},
    {"firefox_firefox", AppIdentifiers::firefox},
    // The catalog's applications that ship for Linux: deb/rpm entries, then Flatpak and Snap ids.
    {"code", "com.microsoft.VSCode"},
    {"com.visualstudio.code", "com.microsoft.VSCode"},
    {"code_code", "com.microsoft.VSCode"},
    {"code-insiders", AppIdentifiers::vscodeInsiders},
    {"code-insiders_code-insiders", AppIdentifiers::vscodeInsiders},
    {"spotify", AppIdentifiers::spotify},
    {"com.spotify.Client", AppIdentifiers::spotify},
    {"spotify_spotify", AppIdentifiers::spotify},
    {"slack", "com.tinyspeck.slackmacgap"},
    {"com.slack.Slack", "com.tinyspeck.slackmacgap"},
    {"slack_slack", "com.tinyspeck.slackmacgap"},
    {"discord", "com.hnc.Discord"},
    {"com.discordapp.Discord", "com.hnc.Discord"},
    {"discord_discord", "com.hnc.Discord"},
    {"obsidian", "md.obsidian"},
    {"md.obsidian.Obsidian", "md.obsidian"},
    {"obsidian_obsidian", "md.obsidian"},
    {"thunderbird", "org.mozilla.thunderbird"},
    {"org.mozilla.Thunderbird", "org.mozilla.thunderbird"},
    {"net.thunderbird.Thunderbird", "org.mozilla.thunderbird"},
    {"thunderbird_thunderbird", "org.mozilla.thunderbird"},
    {"dev.zed.Zed", "dev.zed.Zed"},
    {"zed", "dev.zed.Zed"},
    {"dev.warp.Warp", "dev.warp.Warp-Stable"},
    {"dev.warp.Warp-Preview", "dev.warp.Warp-Preview"},
    {"cursor", "com.todesktop.230313mzl4w4u92"},
    {"windsurf", "com.exafunction.windsurf"},
    {"antigravity", "com.google.antigravity"},
    {"todoist", "com.todoist.mac.Todoist"},
    {"com.todoist.Todoist", "com.todoist.mac.Todoist"},
    {"todoist_todoist", "com.todoist.mac.Todoist"},
    {"proton-mail", "ch.protonmail.desktop"},
    {"clickup", "com.clickup.desktop-app"},
    {"notion-app", "notion.id"},
    {"claude-desktop", "com.anthropic.claudefordesktop"},
    {"com.toggl.TogglDesktop", "com.toggl.daneel"},
    {"toggldesktop", "com.toggl.daneel"},
}};

// The desktop's own authentication prompts and alerts, by the ids the workspace layer gives them:
// the polkit agents of GNOME and KDE, the keyring prompter, and the pinentry dialogs.
inline constexpr std::array<std::string_view, 9> prompts{
    "polkit-gnome-authentication-agent-1",
    "org.kde.polkit-kde-authentication-agent-1",
    "gcr-prompter",
    "org.gnome.keyring.SystemPrompter",
    "pinentry-gnome3",
    "pinentry-gtk-2",
    "pinentry-gtk",
    "pinentry-qt",
    "pinentry-qt5",
};

// The identifier an application with the desktop-entry id `id` stands for; none when unlisted.
constexpr std::optional<std::string_view> identifierFor(std::string_view id) {
    for (const auto& [desktopId, identifier] : table)
        if (desktopId == id) return identifier;
    return std::nullopt;
}

}  // namespace Platform::LinuxApplicationIds
