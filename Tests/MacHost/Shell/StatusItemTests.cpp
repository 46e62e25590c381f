#include "MacHost/Shell/StatusItem.hpp"

#include <gtest/gtest.h>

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
    EXPECT_EQ(seen, (std::vector<Activation>{Activation::trigger, Activation::context}));
    tray.activated(QSystemTrayIcon::Trigger);
    EXPECT_EQ(seen.size(), 2U) << "a gone item hears no more clicks";
}

}  // namespace
}  // namespace MacHost
