#pragma once

#include <optional>
#include <string_view>

namespace ruvuzavoreduvoz::Privacy {

// The desktop's password managers, which are never read whatever the capture settings say. Each
// is known by its names, the ids of its desktop entries and its executables (distribution,
// Flatpak and Snap forms), all compared without ASCII case; a name is compared whole, so an
// application whose name only holds one of them is not taken for it.
struct PasswordManagers {
    // Whether the application with this desktop-entry id (or, without an entry, its executable),
    // localised name and executable file name, when known, is a password manager.
    static bool excludes(std::string_view id, std::string_view name,
                         std::optional<std::string_view> executable = std::nullopt);
};

}  // namespace ruvuzavoreduvoz::Privacy
