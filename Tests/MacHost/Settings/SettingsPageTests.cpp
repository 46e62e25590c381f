#include "MacHost/Settings/SettingsPage.hpp"

#include "Localization/PreferenceScope.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace MacHost {
namespace {

using Localization::Language;

TEST(SettingsPageTests, PagesInOrderWithTheirSymbolShortcutAndIdentifier) {
    // name, title key, symbol, shortcut, identifier
    using Row = std::vector<std::string>;
    std::vector<Row> rows;
    for (SettingsPage page : SettingsPage::allCases()) {
        rows.push_back({std::string(page.name()), std::string(page.titleKey()), std::string(page.symbol()),
                        page.shortcut(), page.accessibilityIdentifier()});
    }
    const std::vector<Row> expected{
        {"review", "复盘", "point.3.connected.trianglepath.dotted", "1", "tolvi.settings.review"},
        {"activity", "活动", "clock.arrow.circlepath", "2", "tolvi.settings.activity"},
        {"general", "通用", "gearshape", "3", "tolvi.settings.general"},
        {"appearance", "外观", "paintpalette", "4", "tolvi.settings.appearance"},
        {"privacy", "隐私与权限", "hand.raised", "5", "tolvi.settings.privacy"},
    };
    EXPECT_EQ(rows, expected);
    EXPECT_EQ(SettingsPage::allCases()[4], SettingsPage::privacy);
}

TEST(SettingsPageTests, TitlesFollowTheInterfaceLanguageAtEachCall) {
    struct Case {
        Language language;
        std::vector<std::string> titles;
        std::string recordsTitle;
    };
    const std::vector<Case> cases{
        {Language::simplifiedChinese, {"复盘", "活动", "通用", "外观", "隐私与权限"}, "记录"},
        {Language::english, {"Review", "Activities", "General", "Appearance", "Privacy & Permissions"}, "Records"},
        {Language::japanese, {"振り返り", "アクティビティ", "一般", "外観", "プライバシーと権限"}, "記録"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language.rawValue());
        PreferenceScope scope(c.language);
        std::vector<std::string> titles;
        for (SettingsPage page : SettingsPage::allCases()) titles.push_back(page.title());
        EXPECT_EQ(titles, c.titles);
        EXPECT_EQ(SettingsPage::groups().at(0).title, c.recordsTitle);
    }
}

TEST(SettingsPageTests, GroupsHoldEveryPageOnceAndTheAppHeadingReadsAppInEveryLanguage) {
    for (Language language : Language::allCases()) {
        SCOPED_TRACE(language.rawValue());
        PreferenceScope scope(language);
        const std::vector<SettingsPage::Group> groups = SettingsPage::groups();
        ASSERT_EQ(groups.size(), 2u);
        EXPECT_EQ(groups[0].pages, (std::vector<SettingsPage>{SettingsPage::review, SettingsPage::activity}));
        EXPECT_EQ(groups[1].pages, (std::vector<SettingsPage>{SettingsPage::general, SettingsPage::appearance,
                                                              SettingsPage::privacy}));
        EXPECT_EQ(groups[1].title, "App");
        EXPECT_TRUE(groups[0].title.has_value() && !groups[0].title->empty());
    }
}

}  // namespace
}  // namespace MacHost
