#pragma once

// What the privacy settings rows and the permission guide show, from plain values of the
// application's state, and the permission button's action. No interface toolkit here.

#include "Intelligence/ModelAvailabilityIssue.hpp"
#include "MacHost/Settings/GeneralSettings.hpp"
#include "Platform/Foundation/BundleInfo.hpp"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace MacHost {

// The accessibility row's title: "辅助功能", a space and "· 必选", each in the interface language.
std::string accessibilityRowTitle();

// The accessibility row and what hangs on the permission: the status line, the permission button
// (its label, prominence, accessible name and whether Return presses it) and whether the page ends
// with the permission guide (missing) or the next steps (granted).
struct PermissionShown {
    std::string status;
    std::string symbol;
    SettingsTone tone = SettingsTone::coral;
    std::string button;
    bool prominent = false;
    std::string buttonAccessibleName;
    bool defaultButton = false;
    bool guide = false;

    friend bool operator==(const PermissionShown&, const PermissionShown&) = default;
};
PermissionShown permissionRow(bool granted);

// The on-device model row: the status line (its text wraps) and whether the button that opens the
// model's settings shows.
struct ModelRowShown {
    std::string status;
    std::string symbol;
    SettingsTone tone = SettingsTone::progress;
    bool settingsButton = false;

    friend bool operator==(const ModelRowShown&, const ModelRowShown&) = default;
};
ModelRowShown modelRow(std::optional<Intelligence::ModelAvailabilityIssue> issue);

// The application's name in the guide: the bundle's "CFBundleDisplayName" when it holds a text,
// else "Tolvi".
std::string guideName(const Platform::BundleInfo& info);

// The application bundle to drag into the permission list: `bundle` when its extension is exactly
// ".app", else none (programs outside such a bundle, which is every program on this desktop).
std::optional<std::filesystem::path> guideApplication(const std::optional<std::filesystem::path>& bundle);

// The guide's three steps: open the list with the permission button (quoting its label), find
// `name` and turn it on, come back until the status reads "已授权" (quoted in the interface language).
std::vector<std::string> guideSteps(std::string_view name);
// The drag icon's help text and accessible name, and the hint beside it.
std::string dragHelp(std::string_view name);
std::string dragHint(std::string_view name);

// The permission button's action: asks for the permission (the system may prompt; the answer is
// not used), then opens the accessibility list of the system's settings.
struct PermissionRequest {
    std::function<void()> requestPermissions;
    std::function<void(std::string_view anchor)> openSystem;
};
inline constexpr std::string_view accessibilityAnchor = "Privacy_Accessibility";
void requestAccessibility(const PermissionRequest& request);

}  // namespace MacHost
