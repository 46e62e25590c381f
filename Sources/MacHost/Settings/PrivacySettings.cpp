#include "MacHost/Settings/PrivacySettings.hpp"

#include "Localization/Localized.hpp"

namespace MacHost {

using Localization::localized;

std::string accessibilityRowTitle() { return localized("辅助功能") + " " + localized("· 必选"); }

PermissionShown permissionRow(bool granted) {
    const std::string feature = localized("辅助功能");
    if (granted) {
        return {localized("已授权"), "checkmark", SettingsTone::progress, localized("管理…"), false,
                localized("管理%@", feature), false, false};
    }
    return {localized("未授权"), "exclamationmark.triangle.fill", SettingsTone::coral, localized("去授权…"), true,
            localized("去授权%@", feature), true, true};
}

ModelRowShown modelRow(std::optional<Intelligence::ModelAvailabilityIssue> issue) {
    if (!issue) return {localized("正常"), "checkmark", SettingsTone::progress, false};
    return {Intelligence::messageWithPlace(*issue), "exclamationmark.triangle.fill", SettingsTone::coral, true};
}

std::string guideName(const Platform::BundleInfo& info) {
    return info.text("CFBundleDisplayName").value_or("Tolvi");
}

std::optional<std::filesystem::path> guideApplication(const std::optional<std::filesystem::path>& bundle) {
    if (!bundle) return std::nullopt;
    // "Tolvi.app/" names the same folder as "Tolvi.app".
    const std::filesystem::path folder = bundle->has_filename() ? *bundle : bundle->parent_path();
    if (folder.extension() != ".app") return std::nullopt;
    return folder;
}

std::vector<std::string> guideSteps(std::string_view name) {
    const std::string button = localized("去授权…");
    const std::string granted = localized("已授权");
    return {localized("点按“%@”，为这个桌面开启辅助功能（AT-SPI）。", button), localized("之前已打开的应用可能需要重新启动，%@ 才能读取它们的窗口。", name),
            localized("几秒内这里会显示“%@”，记录随即开始。", granted)};
}

std::string dragHelp(std::string_view name) { return localized("拖动 %@ 到系统设置的权限列表", name); }

std::string dragHint(std::string_view name) {
    return localized("列表里没有 %@？把这个图标拖进列表，也可以用列表下方的 ＋ 添加。", name);
}

void requestAccessibility(const PermissionRequest& request) {
    if (request.requestPermissions) request.requestPermissions();
    if (request.openSystem) request.openSystem(accessibilityAnchor);
}

}  // namespace MacHost
