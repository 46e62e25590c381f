#include "MacHost/Shell/StatusItem.hpp"

#include "MacHost/Shell/TrayMascot.hpp"

#include <gtest/gtest.h>

#include <memory>

#include <vector>

namespace MacHost {
namespace {

using Activation = StatusItem::Activation;

TEST(StatusItemTests, TrayClicksBecomeTriggerOrContextAndTheTooltipReachesTheTray) {
    QSystemTrayIcon tray;
    std::vector<Activation> seen;
    {
        TrayStatusItem item(tray);
        item.onActivated([&](Activation activation) { seen.push_back(activation); });
        EXPECT_FALSE(item.toolTip());
        item.setToolTip("Tolvi, Deep Work");
        EXPECT_EQ(item.toolTip(), "Tolvi, Deep Work");
        EXPECT_EQ(tray.toolTip(), QStringLiteral("Tolvi, Deep Work"));

        QMenu menu;
        item.setMenu(&menu);
        EXPECT_EQ(tray.contextMenu(), &menu);
        EXPECT_TRUE(item.hostShowsContextMenu());
        item.setMenu(nullptr);

        tray.activated(QSystemTrayIcon::Trigger);
        tray.activated(QSystemTrayIcon::Context);
        tray.activated(QSystemTrayIcon::DoubleClick);
        tray.activated(QSystemTrayIcon::MiddleClick);
    }
    // A press that the tray reports as the second half of a double click is a click too: a quick
    // click that closes the popover just opened is not lost.
    EXPECT_EQ(seen, (std::vector<Activation>{Activation::trigger, Activation::context, Activation::trigger}));
    tray.activated(QSystemTrayIcon::Trigger);
    EXPECT_EQ(seen.size(), 3U) << "a gone item hears no more clicks";
}

TEST(StatusItemTests, TheTrayViewShowsTheStateAndThemeOnTheTrayMascotAndStopsIt) {
    QSystemTrayIcon tray;
    auto timer = std::make_unique<ManualTimerSource>();
    ManualTimerSource* ticks = timer.get();
    TrayMascot mascot(tray, TrayMascot::Options{.timer = std::move(timer), .clock = {}, .trayAvailable = [] { return true; }});
    mascot.setVisible(true);
    TrayStatusView view(mascot);

    const AppTheme theme{.shape = TolviShape::cloud, .color = TolviColor::green};
    EXPECT_EQ(view.update(theme, Expression::absorbed), 18);
    EXPECT_EQ(mascot.animator().theme(), theme);
    EXPECT_EQ(mascot.animator().motion().state, Expression::absorbed);
    EXPECT_EQ(view.update(theme, Expression::idle), 18);
    EXPECT_EQ(mascot.animator().motion().state, Expression::idle);
    ASSERT_TRUE(ticks->pending().has_value()) << "an idle mascot in a shown tray animates";

    view.setFrame(QRect(2, 0, 18, 22));
    EXPECT_EQ(view.frame(), QRect(2, 0, 18, 22));
    view.stopAnimation();
    EXPECT_FALSE(mascot.animator().animating());
    EXPECT_FALSE(ticks->pending().has_value());
}

}  // namespace
}  // namespace MacHost
