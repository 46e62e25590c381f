#include "MacHost/Settings/SettingsPage.hpp"

#include "Localization/Localized.hpp"

namespace MacHost {

namespace {

struct PageInfo {
    std::string_view name;
    std::string_view titleKey;
    std::string_view symbol;
};

constexpr std::array<PageInfo, 5> pages{{
    {"review", "复盘", "point.3.connected.trianglepath.dotted"},
    {"activity", "活动", "clock.arrow.circlepath"},
    {"general", "通用", "gearshape"},
    {"appearance", "外观", "paintpalette"},
    {"privacy", "隐私与权限", "hand.raised"},
}};

}  // namespace

std::string_view SettingsPage::name() const { return pages.at(value_).name; }

std::string_view SettingsPage::titleKey() const { return pages.at(value_).titleKey; }

std::string SettingsPage::title() const { return Localization::localized(titleKey()); }

std::string_view SettingsPage::symbol() const { return pages.at(value_).symbol; }

std::string SettingsPage::shortcut() const { return std::string(1, static_cast<char>('1' + value_)); }

std::string SettingsPage::accessibilityIdentifier() const { return "tolvi.settings." + std::string(name()); }

const std::array<SettingsPage, 5>& SettingsPage::allCases() {
    static const std::array<SettingsPage, 5> cases{review, activity, general, appearance, privacy};
    return cases;
}

std::vector<SettingsPage::Group> SettingsPage::groups() {
    return {
        Group{Localization::localized("记录"), {review, activity}},
        Group{Localization::localized("App"), {general, appearance, privacy}},
    };
}

}  // namespace MacHost
