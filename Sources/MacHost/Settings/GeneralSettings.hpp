#pragma once

// What the general settings rows show, from plain values of the application's state, and the steps
// of a change of the interface language. No interface toolkit here: the views draw what these give.

#include "Localization/Language.hpp"
#include "MacHost/Composition/AppUpdates.hpp"
#include "MacHost/Settings/LaunchAtLogin.hpp"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace MacHost {

// The colours a settings detail is drawn in (the review palette's muted, coral and progress).
enum class SettingsTone { muted, coral, progress };

// The launch-at-login row for a state: the detail and its colour, whether the switch shows on and
// whether the button that opens the login items shows.
struct LaunchRowShown {
    std::string detail;
    SettingsTone tone = SettingsTone::muted;
    bool switchOn = false;
    bool loginItemsButton = false;

    friend bool operator==(const LaunchRowShown&, const LaunchRowShown&) = default;
};
LaunchRowShown launchRow(LaunchAtLogin::State state);

// What the software-update row reads of the updater.
struct UpdateRowInput {
    bool distributionBuild = false;
    std::string installedLabel;
    AppUpdateStatus status;
};

// The software-update row: the detail and its colour, and its one control (none in a local build,
// "Restart to Update" while an update is ready, else "Check for Updates…", disabled while checking
// or installing).
struct UpdateRowShown {
    enum class Control { none, restart, check };

    std::string detail;
    SettingsTone tone = SettingsTone::muted;
    Control control = Control::none;
    bool checkEnabled = true;

    friend bool operator==(const UpdateRowShown&, const UpdateRowShown&) = default;
};

// The detail of the software-update row: in a local build the one local-build line; otherwise the
// installed version, the status (with " · " and the version while downloading, ready or
// installing), the last check (its date by the fields "MMMdjmm" in `timeZone`) when there was one
// and the error when there is one, a line each.
std::string updateDetail(const UpdateRowInput& input, std::string_view timeZone);
UpdateRowShown updateRow(const UpdateRowInput& input, std::string_view timeZone);
UpdateRowInput updateRowInput(const AppUpdater& updater);

// "Restart to Update": while a distribution build still has an update ready and the framework's
// controller exists, asks that controller for a check the user started (the framework then offers
// the waiting update); otherwise nothing. Answers whether it asked.
bool restartToUpdate(AppUpdater& updater);

// One item of the language picker: none follows the system.
struct LanguageItem {
    std::optional<Localization::Language> language;
    std::string text;

    friend bool operator==(const LanguageItem&, const LanguageItem&) = default;
};

// The picker's items: the system item, naming `system` by its own name in the current interface
// language's words, then every interface language by its own name, in order. (The picker draws a
// separator after the first.)
std::vector<LanguageItem> languageItems(Localization::Language system);

// The steps of a change of the interface language, in the order they run.
struct LanguageChangeSteps {
    std::function<void(std::optional<Localization::Language>)> storeInSettings;
    std::function<void(std::optional<Localization::Language>)> setPreference;
    std::function<void(std::optional<Localization::Language>)> applyBundleLanguage;
    std::function<void()> saveSettings;
    std::function<void()> reloadActivityIndex;
    // May be empty: the change goes on without it.
    std::function<void()> languageChanged;
    std::function<void(bool force)> publishWidget;
};

// Runs the steps for `language` (none: follow the system): store it in the settings, make it the
// preference, apply it to the bundle, save the settings, reload the activity index, tell the
// application, and force a widget publication.
void changeLanguage(const LanguageChangeSteps& steps, std::optional<Localization::Language> language);

}  // namespace MacHost
