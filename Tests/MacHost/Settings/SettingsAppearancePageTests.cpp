#include "MacHost/Settings/SettingsAppearancePage.hpp"

#include "MacHost/Composition/TolviColor.hpp"
#include "MacHost/Composition/TolviShape.hpp"
#include "MacHost/Settings/SettingsControllerFixture.hpp"
#include "MacHost/Settings/SettingsPageBinding.hpp"
#include "MacHost/Shell/MenuBarIconView.hpp"
#include "MacHost/Shell/PanelMascot.hpp"

#include <QApplication>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace MacHost {
namespace {

using Localization::Language;

int checkedCount(const SettingsAppearancePage& page, bool shapes) {
    int checked = 0;
    const std::size_t count = shapes ? allShapes.size() : allColors.size();
    for (std::size_t i = 0; i < count; ++i)
        checked += (shapes ? page.shapeTile(i) : page.colorTile(i)).isChecked() ? 1 : 0;
    return checked;
}

TEST(SettingsAppearancePageTests, PicksChangeOneFieldAndSaveEachTime) {
    testing::SettingsController f;
    AppController& c = *f.controller;
    c.settings.modify([](HostSettings& s) { s.theme = {TolviShape::frame, TolviColor::ink}; });
    auto page = makeAppearancePage(f.controller);
    page->show();
    int saves = 0;
    const std::uint64_t token = c.settings.observe([&](const HostSettings&) { ++saves; });

    struct Pick {
        bool shape;
        std::size_t index;
        AppTheme expected;
    };
    const Pick picks[] = {
        {true, 6, {TolviShape::cloud, TolviColor::ink}},
        {false, 7, {TolviShape::cloud, TolviColor::blue}},
        {false, 7, {TolviShape::cloud, TolviColor::blue}},  // the chosen tile again: saved again
        {true, 0, {TolviShape::round, TolviColor::blue}},
    };
    int expectedSaves = 0;
    for (const Pick& pick : picks) {
        AppearanceTile& tile = pick.shape ? page->shapeTile(pick.index) : page->colorTile(pick.index);
        QTest::mouseClick(&tile, Qt::LeftButton);
        ++expectedSaves;
        EXPECT_EQ(c.settings->theme, pick.expected);
        EXPECT_EQ(HostSettings::load(*f.defaults).theme, pick.expected);
        EXPECT_EQ(saves, expectedSaves);
        EXPECT_EQ(checkedCount(*page, true), 1);
        EXPECT_EQ(checkedCount(*page, false), 1);
        EXPECT_TRUE(page->shapeTile(static_cast<std::size_t>(pick.expected.shape)).isChecked());
        EXPECT_TRUE(page->colorTile(static_cast<std::size_t>(pick.expected.color)).isChecked());
        EXPECT_EQ(page->previewMascot().icon().animator().theme(), pick.expected);
        EXPECT_EQ(page->strip(false).sample().theme(), pick.expected);
        EXPECT_EQ(page->strip(true).sample().theme(), pick.expected);
    }
    c.settings.stopObserving(token);
}

TEST(SettingsAppearancePageTests, EveryTileShowsItsOwnFieldWithTheOtherCurrent) {
    SettingsAppearancePage page({});
    const AppTheme theme{TolviShape::hexagon, TolviColor::amber};
    page.setTheme(theme);
    for (std::size_t i = 0; i < allShapes.size(); ++i)
        EXPECT_EQ(page.shapeTile(i).theme(), (AppTheme{allShapes[i], theme.color})) << i;
    for (std::size_t i = 0; i < allColors.size(); ++i)
        EXPECT_EQ(page.colorTile(i).theme(), (AppTheme{theme.shape, allColors[i]})) << i;
    EXPECT_EQ(page.shapeGrid().objectName(), QStringLiteral("tolvi.shape"));
    EXPECT_EQ(page.colorGrid().objectName(), QStringLiteral("tolvi.color"));
}

TEST(SettingsAppearancePageTests, TileNamesComeFromTheMascotCatalogue) {
    struct Case {
        Language language;
        QString firstShape;
        QString lastColor;
    };
    const Case cases[] = {
        {Language::english, QStringLiteral("Round"), QStringLiteral("Cream")},
        {Language::simplifiedChinese, QStringLiteral("圆形"), QStringLiteral("奶油")},
    };
    for (const Case& c : cases) {
        PreferenceScope language(c.language);
        SettingsAppearancePage page({});
        EXPECT_EQ(page.shapeTile(0).name(), c.firstShape);
        EXPECT_EQ(page.shapeTile(0).accessibleName(), c.firstShape);
        EXPECT_EQ(page.colorTile(11).name(), c.lastColor);
        for (std::size_t i = 0; i < allShapes.size(); ++i) EXPECT_FALSE(page.shapeTile(i).name().isEmpty());
        EXPECT_NE(page.shapeTile(2).name(), QStringLiteral("shapes"));
    }
}

TEST(SettingsAppearancePageTests, StripsKeepTheirColoursInBothSchemesAndTakeNoClicks) {
    struct Case {
        bool dark;
        QColor foreground;
        QColor background;
    };
    const Case cases[] = {
        {false, QColor(36, 36, 38), QColor(232, 232, 235)},
        {true, QColor(240, 240, 242), QColor(54, 54, 56)},
    };
    for (const Case& c : cases) {
        const AppearanceStripColors colors = appearanceStripColors(c.dark);
        EXPECT_EQ(QColor::fromRgb(colors.foreground), c.foreground);
        EXPECT_EQ(QColor::fromRgb(colors.background), c.background);
        for (const bool schemeDark : {false, true}) {
            AppearanceStrip strip(AppTheme{}, c.dark);
            PanelStyle::forceDark(strip, schemeDark);
            QImage image(strip.size(), QImage::Format_ARGB32);
            image.fill(Qt::transparent);
            strip.render(&image);
            // Away from the border, the label and the mascot: the strip's own background.
            EXPECT_EQ(image.pixelColor(40, 3).rgb(), c.background.rgb()) << c.dark << " in " << schemeDark;
        }
    }
    testing::SettingsController f;
    auto page = makeAppearancePage(f.controller);
    page->resize(584, 620);
    page->show();
    const AppTheme before = f.controller->settings->theme;
    QTest::mouseClick(&page->strip(true), Qt::LeftButton);
    QTest::mouseClick(&page->strip(false), Qt::LeftButton, {}, QPoint(150, 14));
    EXPECT_EQ(f.controller->settings->theme, before);
    EXPECT_TRUE(page->strip(true).testAttribute(Qt::WA_TransparentForMouseEvents));
}

}  // namespace
}  // namespace MacHost
