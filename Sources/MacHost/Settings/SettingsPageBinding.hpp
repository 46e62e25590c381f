#pragma once

// The general and privacy pages kept on the application controller: each page shows the
// controller's state when made and again at every change the controller or its updater publishes,
// and its actions call the controller. The observers end with the page; the controller is held
// weakly. Main thread only.

#include "MacHost/Composition/AppController.hpp"
#include "MacHost/Settings/SettingsAppearancePage.hpp"
#include "MacHost/Settings/SettingsGeneralPage.hpp"
#include "MacHost/Settings/SettingsPanel.hpp"
#include "MacHost/Settings/SettingsPrivacyPage.hpp"
#include "Platform/Defaults/UserDefaults.hpp"
#include "Platform/Desktop/SystemSettings.hpp"
#include "Platform/Foundation/BundleInfo.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

namespace MacHost {

// What the pages reach beside the controller.
struct SettingsPageServices {
    // Where the application's own preferred languages are kept.
    std::shared_ptr<Platform::UserDefaults> defaults;
    // The desktop's settings tools (the accessibility list, the login items, the model's settings).
    std::shared_ptr<Platform::SystemSettings> systemSettings;
    // Asks the desktop for the accessibility permission (the recorder's request).
    std::function<void()> requestPermissions;
    // The running program's information and bundle folder, for the permission guide.
    Platform::BundleInfo info;
    std::optional<std::filesystem::path> bundle;
};

std::unique_ptr<SettingsGeneralPage> makeGeneralPage(const std::shared_ptr<AppController>& controller,
                                                     SettingsPageServices services);
std::unique_ptr<SettingsPrivacyPage> makePrivacyPage(const std::shared_ptr<AppController>& controller,
                                                     SettingsPageServices services);

// The appearance page: a pick changes the theme in the controller's settings at once, then saves.
std::unique_ptr<SettingsAppearancePage> makeAppearancePage(const std::shared_ptr<AppController>& controller);

// The views of the two record pages, made by whoever owns what they draw with. Without a review
// maker the review page draws the controller's activity log without website or application icons.
struct RecordPageMakers {
    std::function<std::unique_ptr<QWidget>()> review;
    std::function<std::unique_ptr<QWidget>()> activity;
};

// The settings window's pages: the record pages by `records` (no activity page without its maker),
// the general, appearance and privacy pages on the controller.
SettingsPanel::Pages settingsPages(const std::shared_ptr<AppController>& controller, SettingsPageServices services,
                                   RecordPageMakers records);

}  // namespace MacHost
