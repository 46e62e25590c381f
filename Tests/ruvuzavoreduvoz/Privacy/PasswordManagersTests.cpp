#include "ruvuzavoreduvoz/Privacy/PasswordManagers.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace ruvuzavoreduvoz::Privacy {
namespace {

struct Identity {
    std::string id;
    std::string name;
    std::optional<std::string> executable;
};

TEST(PasswordManagersTests, EachLinuxPasswordManagerIsKnownByEntryExecutableAndName) {
    // As the desktop reports them: the desktop-entry id (or the executable when there is no
    // entry), the localised name, the executable's file name.
    const std::vector<Identity> managers{
        {"keepass2", "KeePass", "keepass2"},
        {"org.keepassxc.KeePassXC", "KeePassXC", "keepassxc"},
        {"org.gnome.World.Secrets", "Secrets", "secrets"},
        {"org.gnome.seahorse.Application", "Passwords and Keys", "seahorse"},
        {"org.kde.kwalletmanager5", "KWalletManager", "kwalletmanager5"},
        {"bitwarden", "Bitwarden", "bitwarden"},
        {"1password", "1Password", "1password"},
        {"enpass", "Enpass", "Enpass"},
        {"proton-pass", "Proton Pass", "proton-pass"},
        {"pwsafe", "Password Safe", "pwsafe"},
    };
    for (const Identity& manager : managers) {
        SCOPED_TRACE(manager.id);
        EXPECT_TRUE(PasswordManagers::excludes(manager.id, manager.name, manager.executable));
        EXPECT_TRUE(PasswordManagers::excludes(manager.id, "", std::nullopt)) << "by its entry alone";
        EXPECT_TRUE(PasswordManagers::excludes("pid:4242", manager.name, std::nullopt)) << "by its name alone";
        EXPECT_TRUE(PasswordManagers::excludes("pid:4242", "", manager.executable)) << "by its executable alone";
    }
    // Flatpak and Snap entries, an entry written with its suffix, an id that is the executable.
    for (const std::string id : {"com.bitwarden.desktop", "me.proton.Pass", "bitwarden_bitwarden",
                                 "org.keepassxc.KeePassXC.desktop", "gnome-passwordsafe"}) {
        EXPECT_TRUE(PasswordManagers::excludes(id, "")) << id;
    }
}

TEST(PasswordManagersTests, OtherApplicationsAreNotTakenForOne) {
    const std::vector<Identity> others{
        {"org.gnome.TextEditor", "Text Editor", "gnome-text-editor"},
        {"firefox-esr", "Firefox ESR", "firefox-esr"},
        {"org.example.Secrets.Game", "Secrets of the Deep", "secrets-game"},
        {"pid:12", "", std::nullopt},
        {"", "", std::string()},
    };
    for (const Identity& other : others) EXPECT_FALSE(PasswordManagers::excludes(other.id, other.name, other.executable)) << other.id;
}

}  // namespace
}  // namespace ruvuzavoreduvoz::Privacy
