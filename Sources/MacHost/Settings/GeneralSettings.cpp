#include "MacHost/Settings/GeneralSettings.hpp"

#include "Localization/DateFormatting.hpp"
#include "Localization/Localized.hpp"

namespace MacHost {

using Localization::localized;
using Phase = AppUpdateStatus::Phase;

LaunchRowShown launchRow(LaunchAtLogin::State state) {
    switch (state) {
        case LaunchAtLogin::State::off:
            return {localized("关闭时，重启或重新登录 Mac 后需手动打开 Tolvi，否则不会记录"), SettingsTone::muted, false, false};
        case LaunchAtLogin::State::on:
            return {localized("登录 Mac 时自动打开 Tolvi"), SettingsTone::muted, true, false};
        case LaunchAtLogin::State::awaitingApproval:
            return {localized("等待在系统设置的登录项中允许"), SettingsTone::coral, true, true};
    }
    return {};
}

std::string updateDetail(const UpdateRowInput& input, std::string_view timeZone) {
    if (!input.distributionBuild) return localized("本机构建，通过开发流程更新。");
    const AppUpdateStatus& status = input.status;
    std::string detail = localized("当前版本 %@", input.installedLabel);
    detail += '\n';
    detail += status.title();
    const bool carriesVersion =
        status.phase == Phase::downloading || status.phase == Phase::ready || status.phase == Phase::installing;
    if (status.version && carriesVersion) detail += " \u00B7 " + *status.version;
    if (status.lastCheck) {
        const std::string date = Localization::date(*status.lastCheck, Localization::DateTemplate{"MMMdjmm"}, timeZone);
        detail += '\n';
        detail += localized("上次检查 %@", date);
    }
    if (status.error) {
        detail += '\n';
        detail += *status.error;
    }
    return detail;
}

UpdateRowShown updateRow(const UpdateRowInput& input, std::string_view timeZone) {
    UpdateRowShown shown;
    shown.detail = updateDetail(input, timeZone);
    const Phase phase = input.status.phase;
    shown.tone = phase == Phase::failed ? SettingsTone::coral : SettingsTone::muted;
    if (!input.distributionBuild) {
        shown.control = UpdateRowShown::Control::none;
    } else if (phase == Phase::ready) {
        shown.control = UpdateRowShown::Control::restart;
    } else {
        shown.control = UpdateRowShown::Control::check;
        shown.checkEnabled = phase != Phase::checking && phase != Phase::installing;
    }
    return shown;
}

UpdateRowInput updateRowInput(const AppUpdater& updater) {
    return {updater.distributionBuild(), updater.installedLabel(), updater.status()};
}

bool restartToUpdate(AppUpdater& updater) {
    if (!updater.distributionBuild() || updater.status().phase != Phase::ready || !updater.controller()) return false;
    updater.controller()->checkForUpdates();
    return true;
}

std::vector<LanguageItem> languageItems(Localization::Language system) {
    std::vector<LanguageItem> items;
    items.push_back({std::nullopt, localized("跟随系统 · %@", system.name())});
    for (Localization::Language language : Localization::Language::allCases()) {
        items.push_back({language, std::string(language.name())});
    }
    return items;
}

void changeLanguage(const LanguageChangeSteps& steps, std::optional<Localization::Language> language) {
    steps.storeInSettings(language);
    steps.setPreference(language);
    steps.applyBundleLanguage(language);
    steps.saveSettings();
    steps.reloadActivityIndex();
    if (steps.languageChanged) steps.languageChanged();
    steps.publishWidget(true);
}

}  // namespace MacHost
