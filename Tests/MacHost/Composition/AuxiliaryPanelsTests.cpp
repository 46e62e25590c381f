#include "MacHost/Composition/AuxiliaryPanels.hpp"

#include "Localization/Localized.hpp"
#include "MacHost/FocusReview/ActivityLogModel.hpp"
#include "MacHost/Settings/SettingsControllerFixture.hpp"
#include "MacHost/Timeline/ActivityIndexModel.hpp"

#include <QApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <optional>

namespace MacHost {
namespace {

using Localization::Language;

TEST(AuxiliaryPanelsTests, WindowHeightIsClampedToTheScreen) {
    struct Case {
        int surface;
        std::optional<int> available;
        SettingsWindowSize expected;
    };
    const Case cases[] = {
        {600, 500, {476, 476, true}},   // taller than the screen allows: scrolls, showing its top
        {600, 250, {300, 300, true}},   // a tiny screen still gets the 300-point floor
        {620, 1000, {976, 620, false}}, // room enough: the surface's own height
        {620, std::nullopt, {596, 596, true}},  // no screen: the surface's height counts as available
        {200, std::nullopt, {300, 200, false}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(settingsWindowSize(c.surface, c.available), c.expected)
            << c.surface << " in " << c.available.value_or(-1);
    }
}

struct Host {
    explicit Host(std::optional<int> available) {
        panels = std::make_unique<AuxiliaryPanels>(
            f.controller, AuxiliaryPanels::Options{.pages = {}, .availableHeight = [available] { return available; }});
    }
    testing::SettingsController f;
    std::unique_ptr<AuxiliaryPanels> panels;
};

TEST(AuxiliaryPanelsTests, TheWindowIsMadeOnceAndShowsTheTopOfATallSurface) {
    Host host(500);
    PreferenceScope chinese(Language::simplifiedChinese);
    EXPECT_EQ(host.panels->window(), nullptr);
    host.panels->showSettings();
    SettingsWindow* window = host.panels->window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->objectName(), QStringLiteral("app.tolvi.settings"));
    // The Chinese title, with the product name in its Chinese form.
    EXPECT_EQ(window->windowTitle(), QString::fromStdString(Localization::localized("Tolvi 设置")));
    EXPECT_TRUE(window->windowTitle().endsWith(QStringLiteral("设置")));
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(window->height(), 476);
    ASSERT_NE(host.panels->scrollArea(), nullptr);
    EXPECT_EQ(host.panels->scrollArea()->verticalScrollBar()->value(), 0);
    EXPECT_TRUE(window->isVisible());

    // Closing hides it; the next show reuses it with the size it got.
    window->close();
    EXPECT_FALSE(window->isVisible());
    host.panels->showSettings();
    EXPECT_EQ(host.panels->window(), window);
    EXPECT_EQ(window->height(), 476);

    // A language change retitles it.
    PreferenceScope english(Language::english);
    host.panels->languageChanged();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Tolvi Settings"));
}

TEST(AuxiliaryPanelsTests, AShownWindowIsCentredAtItsNaturalSize) {
    Host host(std::nullopt);
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    Host roomy(100000);
    roomy.panels->showSettings();
    SettingsWindow* window = roomy.panels->window();
    EXPECT_EQ(roomy.panels->scrollArea(), nullptr);
    EXPECT_EQ(window->size(), QSize(SettingsSurface::width, SettingsSurface::height));
    EXPECT_LE((window->geometry().center() - screen->availableGeometry().center()).manhattanLength(), 2);

    // Without a screen height the surface's own height is available: 620 − 24 scrolls.
    host.panels->showSettings();
    EXPECT_EQ(host.panels->window()->height(), 596);
}

TEST(AuxiliaryPanelsTests, ShowingAndClosingTellThePageModelsWhetherTheyAreOnScreen) {
    Host host(100000);
    AppController& c = *host.f.controller;
    // Nothing happens before the window exists.
    host.panels->shutdown();
    EXPECT_EQ(host.panels->window(), nullptr);

    struct Step {
        const char* what;
        std::function<void()> act;
        bool log;
        bool index;
    };
    const Step steps[] = {
        {"open on activity", [&] { c.settingsPage = SettingsPage::activity; host.panels->showSettings(); }, false, true},
        {"close", [&] { host.panels->window()->close(); }, false, false},
        {"reopen on review", [&] { c.settingsPage = SettingsPage::review; host.panels->showSettings(); }, true, false},
        {"reopen on general", [&] { c.settingsPage = SettingsPage::general; host.panels->showSettings(); }, false, false},
    };
    for (const Step& step : steps) {
        step.act();
        EXPECT_EQ(c.activityLog()->visible(), step.log) << step.what;
        EXPECT_EQ(c.activityIndex()->visible(), step.index) << step.what;
    }

    // After shutdown the window is closed and its closing reaches the models no more.
    c.settingsPage = SettingsPage::review;
    host.panels->showSettings();
    host.panels->shutdown();
    EXPECT_FALSE(host.panels->window()->isVisible());
    EXPECT_TRUE(c.activityLog()->visible());
}

TEST(AuxiliaryPanelsTests, ShowingReadsTheLaunchStateAndThePermissionAgain) {
    Host host(100000);
    AppController& c = *host.f.controller;
    host.f.loginItem->currentStatus = Platform::LoginItem::requiresApproval;
    host.f.controller->launchAtLogin = LaunchAtLogin::State::awaitingApproval;
    host.panels->showSettings();
    // Approved in the desktop's settings meanwhile, then the window is activated.
    host.f.loginItem->currentStatus = Platform::LoginItem::enabled;
    host.f.trusted = true;
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(host.panels->window(), &activate);
    host.f.settle();
    EXPECT_EQ(*c.launchAtLogin, LaunchAtLogin::State::on);
    EXPECT_TRUE(*c.accessibilityGranted);

    host.f.loginItem->currentStatus = Platform::LoginItem::notRegistered;
    host.panels->showSettings();
    EXPECT_EQ(*c.launchAtLogin, LaunchAtLogin::State::off);
}

TEST(AuxiliaryPanelsTests, DraggingTheBackgroundMovesTheWindow) {
    Host host(100000);
    host.panels->showSettings();
    SettingsWindow* window = host.panels->window();
    const QPoint before = window->pos();
    // A press on the sidebar's empty stretch, then a move with the button held.
    QWidget& sidebar = host.panels->surface()->sidebar();
    const QPoint local(100, 500);
    const QPointF global = sidebar.mapToGlobal(QPointF(local));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(local), global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&sidebar, &press);
    const QPointF moved = global + QPointF(40, 25);
    QMouseEvent move(QEvent::MouseMove, QPointF(local) + QPointF(40, 25), moved, Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(&sidebar, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(local) + QPointF(40, 25), moved, Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&sidebar, &release);
    EXPECT_EQ(window->pos(), before + QPoint(40, 25));
}

}  // namespace
}  // namespace MacHost
