#include "ruvuzavoreduvoz/Privacy/PasswordManagers.hpp"

#include "Platform/Foundation/Text.hpp"

#include <algorithm>
#include <array>
#include <initializer_list>

namespace ruvuzavoreduvoz::Privacy {

namespace {

// Lower-cased.
constexpr std::array<std::string_view, 14> names = {
    "keepass",     "keepass 2",          "keepass2",    "keepassxc",      "secrets",
    "seahorse",    "passwords and keys", "kwalletmanager", "kde wallet manager", "bitwarden",
    "1password",   "enpass",             "proton pass", "password safe",
};

constexpr std::array<std::string_view, 20> desktopEntries = {
    "keepass2",          "org.keepassxc.keepassxc",        "keepassxc",      "keepassxc_keepassxc",
    "org.gnome.world.secrets", "org.gnome.passwordsafe",   "org.gnome.seahorse.application", "seahorse",
    "org.kde.kwalletmanager5", "org.kde.kwalletmanager",   "kwalletmanager5", "bitwarden",
    "com.bitwarden.desktop", "bitwarden_bitwarden",        "1password",      "enpass",
    "enpass_enpass",     "proton-pass",                    "me.proton.pass", "pwsafe",
};

constexpr std::array<std::string_view, 15> executables = {
    "keepass2", "keepass.exe", "keepassxc",       "secrets",   "gnome-passwordsafe",
    "seahorse", "kwalletmanager5", "kwalletmanager", "bitwarden", "1password",
    "enpass",   "proton-pass",  "proton pass",     "pwsafe",    "passwordsafe",
};

bool equalsIgnoringCase(std::string_view text, std::string_view lowered) {
    if (text.size() != lowered.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (Platform::Text::asciiLower(text[i]) != lowered[i]) return false;
    return true;
}

template <std::size_t N>
bool listed(const std::array<std::string_view, N>& list, std::string_view text) {
    if (text.empty()) return false;
    return std::any_of(list.begin(), list.end(), [&](std::string_view entry) { return equalsIgnoringCase(text, entry); });
}

}  // namespace

bool PasswordManagers::excludes(std::string_view id, std::string_view name, std::optional<std::string_view> executable) {
    // An id may be written with the entry file's suffix; "com.bitwarden.desktop" is an id as it is.
    std::string_view stripped = id;
    if (stripped.ends_with(".desktop")) stripped.remove_suffix(8);
    return listed(desktopEntries, id) || listed(desktopEntries, stripped) || listed(executables, id) ||
           listed(names, name) || (executable && listed(executables, *executable));
}

}  // namespace ruvuzavoreduvoz::Privacy
