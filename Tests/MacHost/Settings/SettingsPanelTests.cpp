#include "MacHost/Settings/SettingsPanel.hpp"
#include "MacHost/Shell/PanelFont.hpp"

#include "MacHost/Settings/SettingsControllerFixture.hpp"
#include "MacHost/Settings/SettingsAppearancePage.hpp"
#include "MacHost/FocusReview/DiagnosisInk.hpp"
#include "MacHost/Settings/SettingsPageBinding.hpp"
#include "MacHost/Settings/SettingsRowKit.hpp"
#include "MacHost/Timeline/ActivityIndexPage.hpp"
#include "MacHost/Timeline/LinkOpener.hpp"
#include "Support/WidgetRender.hpp"

#include <QApplication>
#include <QCoreApplication>
#include <QComboBox>
#include <QEnterEvent>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QLabel>
#include <QShortcut>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace MacHost {
namespace {

// The widgets of type T under `root` (the views have no meta-object of their own, so Qt's
// findChildren cannot tell them apart).
template <class T>
std::vector<T*> settingsPanelWidgetsOf(const QWidget& root) {
    std::vector<T*> found;
    for (QWidget* widget : root.findChildren<QWidget*>())
        if (auto* typed = dynamic_cast<T*>(widget)) found.push_back(typed);
    return found;
}

using Localization::Language;

// A page view that says which page it stands for.
std::unique_ptr<QWidget> namedPage(SettingsPage page) {
    auto view = std::make_unique<QLabel>(QString::fromStdString(std::string(page.name())));
    view->setObjectName(QString::fromStdString(std::string(page.name())));
    return view;
}

struct Surface {
    Surface() {
        surface = std::make_unique<SettingsSurface>(f.controller, namedPage, [this] { ++closes; });
    }
    testing::SettingsController f;
    int closes = 0;
    std::unique_ptr<SettingsSurface> surface;
};

TEST(SettingsPanelTests, BannerAndBadgeFollowThePermissionAndThePage) {
    struct Case {
        bool granted;
        SettingsPage page;
        bool banner;
        bool badge;
    };
    const Case cases[] = {
        {false, SettingsPage::general, true, true},
        {false, SettingsPage::review, true, true},
        {false, SettingsPage::privacy, false, true},
        {true, SettingsPage::general, false, false},
        {true, SettingsPage::privacy, false, false},
    };
    Surface s;
    PreferenceScope chinese(Language::simplifiedChinese);
    for (const Case& c : cases) {
        s.f.controller->accessibilityGranted = c.granted;
        s.f.controller->settingsPage = c.page;
        SCOPED_TRACE(std::string(c.page.name()) + (c.granted ? " granted" : " missing"));
        EXPECT_EQ(!s.surface->panel().banner().parentWidget()->isHidden(), c.banner);
        SettingsSidebarItem& privacy = s.surface->sidebar().item(SettingsPage::privacy);
        EXPECT_EQ(privacy.badge(), c.badge);
        EXPECT_EQ(privacy.accessibleValue(), c.badge ? QStringLiteral("未授权") : QString());
        // Only the privacy item ever carries the badge.
        EXPECT_FALSE(s.surface->sidebar().item(SettingsPage::general).badge());
        for (const SettingsPage page : SettingsPage::allCases())
            EXPECT_EQ(s.surface->sidebar().item(page).isChecked(), page == c.page);
    }
    PreferenceScope english(Language::english);
    s.f.controller->accessibilityGranted = false;
    EXPECT_EQ(s.surface->sidebar().item(SettingsPage::privacy).accessibleValue(), QStringLiteral("Not authorized"));
}

TEST(SettingsPanelTests, TheBannerButtonOpensThePrivacyPageAndTheBannerGoes) {
    Surface s;
    s.f.controller->settingsPage = SettingsPage::general;
    s.surface->show();
    EXPECT_EQ(s.surface->panel().page()->objectName(), QStringLiteral("general"));
    PanelActionButton& button = s.surface->panel().banner().button();
    // The prominent button is drawn in the window's tint, the progress colour.
    EXPECT_EQ(button.background(), PanelStyle::resolve(DiagnosisInk::progress(), *s.surface));
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(*s.f.controller->settingsPage, SettingsPage::privacy);
    EXPECT_TRUE(s.surface->panel().banner().parentWidget()->isHidden());
    EXPECT_EQ(s.surface->panel().page()->objectName(), QStringLiteral("privacy"));
}

TEST(SettingsPanelTests, ShortcutsAndSidebarClicksChooseThePages) {
    Surface s;
    s.surface->show();
    for (const SettingsPage page : SettingsPage::allCases()) {
        QShortcut* shortcut = s.surface->shortcuts().at(static_cast<std::size_t>(page));
        EXPECT_EQ(shortcut->key(), QKeySequence(QString::fromStdString("Ctrl+" + page.shortcut())));
        // The sidebar's help names the keys that work here.
        EXPECT_TRUE(s.surface->sidebar().item(page).toolTip().contains(
            QString::fromStdString("Ctrl+" + page.shortcut())))
            << s.surface->sidebar().item(page).toolTip().toStdString();
        Q_EMIT shortcut->activated();
        EXPECT_EQ(*s.f.controller->settingsPage, page);
        EXPECT_EQ(s.surface->panel().page()->objectName(), QString::fromStdString(std::string(page.name())));
    }
    QTest::mouseClick(&s.surface->sidebar().item(SettingsPage::activity), Qt::LeftButton);
    EXPECT_EQ(*s.f.controller->settingsPage, SettingsPage::activity);
}

TEST(SettingsPanelTests, SwitchingPagesMakesTheViewAfresh) {
    Surface s;
    s.f.controller->settingsPage = SettingsPage::general;
    QPointer<QWidget> first = s.surface->panel().page();
    // The same page published again keeps its view.
    s.f.controller->settingsPage = SettingsPage::general;
    EXPECT_EQ(s.surface->panel().page(), first.data());
    s.f.controller->settingsPage = SettingsPage::appearance;
    s.f.controller->settingsPage = SettingsPage::general;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    EXPECT_NE(s.surface->panel().page(), nullptr);
}

TEST(SettingsPanelTests, SidebarTextsFollowTheLanguage) {
    struct Case {
        Language language;
        QString help;
        QStringList headings;
    };
    const Case cases[] = {
        {Language::simplifiedChinese, QStringLiteral("通用（Ctrl+3）"), {QStringLiteral("记录"), QStringLiteral("APP")}},
        {Language::english, QStringLiteral("General (Ctrl+3)"), {QStringLiteral("RECORDS"), QStringLiteral("APP")}},
    };
    for (const Case& c : cases) {
        Surface s;
        // Texts are looked up again at every change the surface shows.
        PreferenceScope language(c.language);
        s.surface->refresh();
        EXPECT_EQ(s.surface->sidebar().item(SettingsPage::general).toolTip(), c.help);
        QStringList headings;
        for (const SettingsSidebarHeading* heading : s.surface->sidebar().headings()) headings << heading->text();
        EXPECT_EQ(headings, c.headings);
    }
}

TEST(SettingsPanelTests, SidebarHeadingsAndTheVersionFooterAreAtTheKitsSize) {
    Surface s;
    // Ten points of the interface, as every other text of the kit: not ten typographic points.
    const double kit = panelMonospaced(10, QFont::Normal).pointSizeF();
    ASSERT_FALSE(s.surface->sidebar().headings().empty());
    for (const SettingsSidebarHeading* heading : s.surface->sidebar().headings()) {
        EXPECT_DOUBLE_EQ(heading->label().type().font.pointSizeF(), kit);
        EXPECT_EQ(heading->label().type().font.weight(), QFont::DemiBold);
        EXPECT_EQ(QFontInfo(heading->label().type().font).fixedPitch(),
                  QFontInfo(panelMonospaced(10, QFont::Normal)).fixedPitch());
    }
    EXPECT_DOUBLE_EQ(s.surface->sidebar().footerLabel().type().font.pointSizeF(), kit);
    EXPECT_DOUBLE_EQ(QFontMetricsF(panelFont(10, QFont::Normal)).height(),
                     QFontMetricsF(panelType(10, QFont::Normal).font).height());
}

TEST(SettingsPanelTests, TheFooterShowsTheInstalledVersionOnlyWhenThereIsOne) {
    {
        Surface s;
        EXPECT_FALSE(s.surface->sidebar().footer().isHidden());
        EXPECT_EQ(s.surface->sidebar().footerLabel().text(),
                  QString::fromStdString(s.f.controller->updater().installedLabel()));
    }
    testing::SettingsController bare(nlohmann::json::object());
    SettingsSurface surface(bare.controller, namedPage, [] {});
    EXPECT_TRUE(surface.sidebar().footer().isHidden());
}

TEST(SettingsPanelTests, TheCloseCrossShowsUnderThePointerAndTheButtonAlwaysCloses) {
    Surface s;
    s.surface->show();
    SettingsCloseButton& close = s.surface->sidebar().closeButton();
    EXPECT_FALSE(close.showsGlyph());
    QTest::mouseClick(&close, Qt::LeftButton, {}, QPoint(2, 2));  // the padding takes clicks too
    EXPECT_EQ(s.closes, 1);
    QEnterEvent enter(QPointF(12, 12), QPointF(12, 12), QPointF(12, 12));
    QApplication::sendEvent(&close, &enter);
    EXPECT_TRUE(close.showsGlyph());
    QTest::mouseClick(&close, Qt::LeftButton);
    EXPECT_EQ(s.closes, 2);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&close, &leave);
    EXPECT_FALSE(close.showsGlyph());
}

TEST(SettingsPanelTests, ShowingTheSurfaceChecksThePermission) {
    Surface s;
    s.f.trusted = true;
    s.surface->show();
    s.f.settle();
    EXPECT_TRUE(*s.f.controller->accessibilityGranted);
}

TEST(SettingsPanelTests, NativeControlsTakeThePanelsSchemeWhateverTheDesktopsPalette) {
    for (const bool dark : {false, true}) {
        testing::SettingsController f;
        f.controller->settingsPage = SettingsPage::activity;
        auto opener = std::make_shared<const LinkOpener>([](const Platform::Url&) { return true; },
                                                         [](std::string_view) { return true; });
        std::shared_ptr<AppController> controller = f.controller;
        RecordPageMakers records{.review = {}, .activity = [controller, clock = f.clock, opener] {
                                     return std::make_unique<ActivityIndexPage>(controller->activityIndex(), clock,
                                                                                opener, nullptr, nullptr);
                                 }};
        SettingsSurface surface(f.controller, settingsPages(f.controller, {}, records), [] {});
        // The desktop's palette says the opposite of the panel's scheme.
        QPalette desktop = surface.palette();
        desktop.setColor(QPalette::Window, dark ? Qt::white : Qt::black);
        desktop.setColor(QPalette::Button, dark ? Qt::white : Qt::black);
        desktop.setColor(QPalette::Base, dark ? Qt::white : Qt::black);
        PanelStyle::forceDark(surface, dark);
        surface.setPalette(desktop);
        const QList<QComboBox*> pickers = surface.findChildren<QComboBox*>();
        ASSERT_FALSE(pickers.isEmpty());
        for (const QComboBox* picker : pickers) {
            SCOPED_TRACE(dark ? "dark" : "light");
            EXPECT_EQ(picker->palette().color(QPalette::Button).lightnessF() < 0.5, dark);
            EXPECT_EQ(picker->palette().color(QPalette::ButtonText).lightnessF() < 0.5, !dark);
            EXPECT_EQ(picker->palette().color(QPalette::Base).lightnessF() < 0.5, dark);
        }
    }
}

// The surface as the window shows it, on `page`, drawn light or dark.
std::unique_ptr<QWidget> surfaceSheet(testing::SettingsController& f, bool dark) {
    auto opener = std::make_shared<const LinkOpener>([](const Platform::Url&) { return true; },
                                                     [](std::string_view) { return true; });
    std::shared_ptr<AppController> controller = f.controller;
    RecordPageMakers records{
        .review = {},
        .activity = [controller, clock = f.clock, opener] {
            return std::make_unique<ActivityIndexPage>(controller->activityIndex(), clock, opener, nullptr, nullptr);
        }};
    auto surface = std::make_unique<SettingsSurface>(f.controller, settingsPages(f.controller, {}, records), [] {});
    PanelStyle::forceDark(*surface, dark);
    QPalette palette = surface->palette();
    palette.setColor(QPalette::Window, DiagnosisInk::window().resolve(dark));
    palette.setColor(QPalette::Base, dark ? QColor(0x3A, 0x3A, 0x3C) : Qt::white);
    palette.setColor(QPalette::WindowText, PanelInk::primary().resolve(dark));
    palette.setColor(QPalette::Text, PanelInk::primary().resolve(dark));
    palette.setColor(QPalette::ButtonText, PanelInk::primary().resolve(dark));
    palette.setColor(QPalette::Button, dark ? QColor(0x3A, 0x3A, 0x3C) : Qt::white);
    palette.setColor(QPalette::Highlight, QColor(0x2F, 0x6F, 0xD8));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    surface->setPalette(palette);
    return surface;
}

// The tiles of the appearance page, shapes then colours.
std::vector<const AppearanceTile*> tilesOf(const QWidget& root) {
    std::vector<const AppearanceTile*> tiles;
    for (const AppearanceTile* tile : settingsPanelWidgetsOf<AppearanceTile>(root)) tiles.push_back(tile);
    return tiles;
}

TEST(SettingsPanelTests, TheSidebarAndAppearancePageRenderWholeWithTheLongestTileName) {
    // The language of the widest tile name in the tiles' type.
    Language longest = Language::english;
    double widest = 0;
    for (const Language language : Language::allCases()) {
        PreferenceScope scope(language);
        SettingsAppearancePage page({});
        for (const AppearanceTile* tile : tilesOf(page)) {
            const double width = QFontMetricsF(panelType(11, QFont::Normal).font).horizontalAdvance(tile->name());
            if (width > widest) {
                widest = width;
                longest = language;
            }
        }
    }
    for (const Language language : std::vector<Language>{Language::english, Language::simplifiedChinese, longest}) {
        for (const bool dark : {false, true}) {
            testing::SettingsController f;
            f.controller->settingsPage = SettingsPage::appearance;
            f.controller->accessibilityGranted = true;
            const std::string file = std::string("SettingsWindow.appearance.") + std::string(language.rawValue()) +
                                     (dark ? ".dark" : ".light");
            const ::Testing::WidgetRender render =
                ::Testing::renderWidget("MacHost", file, language, [&] { return surfaceSheet(f, dark); });
            EXPECT_TRUE(render.complete()) << file << ": " << render.problems();

            PreferenceScope scope(language);
            std::unique_ptr<QWidget> surface = surfaceSheet(f, dark);
            surface->setAttribute(Qt::WA_DontShowOnScreen);
            surface->show();
            QCoreApplication::processEvents();
            SCOPED_TRACE(file);
            // Every tile's name fits its tile at the least size it may shrink to (0.75).
            const QFontMetricsF least(panelFont(11 * 0.75, QFont::Normal));
            for (const AppearanceTile* tile : tilesOf(*surface))
                EXPECT_LE(least.horizontalAdvance(tile->name()), tile->width() - 8) << tile->name().toStdString();
            // The sidebar's headings and items are whole.
            const std::vector<SettingsSidebar*> sidebars = settingsPanelWidgetsOf<SettingsSidebar>(*surface);
            ASSERT_EQ(sidebars.size(), 1u);
            const SettingsSidebar* sidebar = sidebars.front();
            for (const SettingsSidebarHeading* heading : sidebar->headings()) {
                const SettingsText& label = heading->label();
                EXPECT_GE(label.height(), label.heightForWidth(label.width())) << heading->text().toStdString();
                EXPECT_EQ(label.lineCount(label.width()), 1) << heading->text().toStdString();
            }
        }
    }
}

TEST(SettingsPanelTests, TheWindowRendersEveryPageInBothLanguagesAndSchemes) {
    for (const Language language : {Language::english, Language::simplifiedChinese}) {
        for (const bool dark : {false, true}) {
            for (const bool granted : {false, true}) {
                for (const SettingsPage page : SettingsPage::allCases()) {
                    testing::SettingsController f;
                    f.controller->settingsPage = page;
                    f.controller->accessibilityGranted = granted;
                    const std::string file = "SettingsWindow." + std::string(page.name()) +
                                             (granted ? "" : ".banner") + (dark ? ".dark" : ".light");
                    const ::Testing::WidgetRender render = ::Testing::renderWidget(
                        "MacHost", file, language, [&] { return surfaceSheet(f, dark); });
                    EXPECT_TRUE(render.complete()) << file << ": " << render.problems();
                }
            }
        }
    }
}

}  // namespace
}  // namespace MacHost
