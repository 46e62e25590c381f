#pragma once

// The shell's two menus as data: the status item's menu, rebuilt each time it is about to open, and
// the main menu's commands, which this desktop has no global menu bar for and which live as window
// actions with Ctrl shortcuts on the popover and the settings window.

#include "MacHost/Composition/AppUpdates.hpp"

#include <QAction>
#include <QMenu>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

namespace MacHost {

enum class MenuCommand { settings, checkForUpdates, restartToUpdate, quit, copy, selectAll, close };

struct MenuEntry {
    // The menu it belongs to in the main menu ("" for the application's own); unused in the status menu.
    std::string menu;
    std::string title;     // localised; empty for a separator
    std::string shortcut;  // portable key sequence text ("Ctrl+,"); empty for none
    MenuCommand command = MenuCommand::settings;
    bool enabled = true;
    bool separator = false;

    bool operator==(const MenuEntry&) const = default;
};

// The status menu for the updater as it is now: settings; restart to update when a distribution
// build has an update ready, else check for updates, enabled only when a distribution build's
// controller can check now; a separator; quit.
std::vector<MenuEntry> statusMenuEntries(const AppUpdater& updater);

// The main menu's commands in the current interface language: the application's settings and quit,
// the edit menu's copy and select all, the window menu's close.
std::vector<MenuEntry> mainMenuEntries();

// Replaces the items of `menu` with `entries`; each item runs `run` with its command.
void fillMenu(QMenu& menu, const std::vector<MenuEntry>& entries, const std::function<void(MenuCommand)>& run);

// The main menu's commands as actions on `window` (shortcuts within the window), replacing those an
// earlier call added; copy and select all go to the focused widget. Returns the actions added.
std::vector<QAction*> installWindowCommands(QWidget& window, const std::function<void(MenuCommand)>& run);

}  // namespace MacHost
