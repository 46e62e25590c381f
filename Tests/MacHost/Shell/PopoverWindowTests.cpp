#include "MacHost/Shell/PopoverWindow.hpp"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace MacHost {
namespace {

TEST(PopoverWindowTests, OpensBelowOrAboveTheItemInsideItsScreen) {
    const QSize size(360, 480);
    const QRect main(0, 27, 1920, 1053);
    struct Case {
        const char* name;
        QRect icon;
        QPoint cursor;
        std::vector<QRect> screens;
        QPoint expected;
    };
    const std::vector<Case> cases{
        {"icon top right: below, pulled in from the right edge", {1880, 0, 24, 24}, {}, {main}, {1560, 27}},
        {"icon in the middle of the top: centred below", {948, 27, 24, 24}, {}, {main}, {780, 51}},
        {"icon at the bottom: above it, inside the area", {900, 1050, 24, 24}, {}, {{0, 0, 1920, 1040}}, {732, 560}},
        {"icon at the left edge", {0, 27, 24, 24}, {}, {main}, {0, 51}},
        {"icon on the second screen", {4400, 0, 24, 24}, {}, {main, {1920, 0, 2560, 1440}}, {4120, 24}},
        {"no geometry: at the cursor", {}, {1000, 500}, {main}, {821, 501}},
        {"no geometry, cursor low: above it", {}, {1000, 900}, {main}, {821, 420}},
        {"no screens at all", {100, 0, 24, 24}, {}, {}, {-68, 24}},
    };
    for (const auto& c : cases) EXPECT_EQ(popoverPosition(size, c.icon, c.cursor, c.screens), c.expected) << c.name;
}

TEST(PopoverWindowTests, RectangleText) {
    EXPECT_EQ(rectangleText(QRect()), "{{0, 0}, {0, 0}}");
    EXPECT_EQ(rectangleText(QRect(-12, 27, 360, 480)), "{{-12, 27}, {360, 480}}");
}

TEST(PopoverWindowTests, ReportsShowAndCloseOnceEachWhateverClosesIt) {
    PopoverWindow popover;
    auto* content = new QWidget;
    content->setMinimumSize(200, 150);
    popover.setContent(content);
    std::vector<std::string> events;
    popover.setHandlers({[&] { events.push_back("will-close"); }, [&] { events.push_back("did-close"); },
                         [&] { events.push_back("did-show"); }});
    popover.showAt(QRect(500, 0, 24, 24));
    EXPECT_TRUE(popover.shown());
    EXPECT_EQ(popover.size(), QSize(200, 150));
    popover.showAt(QRect(500, 0, 24, 24));
    popover.close();
    popover.showAt(QRect());
    popover.hide();
    EXPECT_EQ(events, (std::vector<std::string>{"did-show", "will-close", "did-close", "did-show", "will-close",
                                                "did-close"}));
}

// The window is as large as its content asks, follows it while open and while closed, and stays at
// its item as it grows or shrinks (here above an item low on its screen, so its top moves).
TEST(PopoverWindowTests, FollowsItsContentsSizeAtItsItem) {
    PopoverWindow popover;
    auto* content = new QWidget;
    content->setFixedSize(300, 200);
    popover.setContent(content);
    EXPECT_EQ(popover.size(), QSize(300, 200));
    std::vector<QRect> areas;
    for (QScreen* screen : QGuiApplication::screens()) areas.push_back(screen->availableGeometry());
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect icon(area.center().x(), area.bottom() - 30, 24, 24);
    const auto settle = [] {
        for (int pass = 0; pass < 4; ++pass) QCoreApplication::sendPostedEvents();
    };

    popover.showAt(icon);
    settle();
    EXPECT_EQ(popover.geometry(), QRect(popoverPosition({300, 200}, icon, {}, areas), QSize(300, 200)));
    for (const QSize next : {QSize(300, 260), QSize(240, 120)}) {
        content->setFixedSize(next);
        settle();
        EXPECT_EQ(popover.geometry(), QRect(popoverPosition(next, icon, {}, areas), next));
    }
    popover.close();
    content->setFixedSize(320, 100);
    popover.showAt(icon);
    EXPECT_EQ(popover.geometry(), QRect(popoverPosition({320, 100}, icon, {}, areas), QSize(320, 100)));
    popover.close();
}

}  // namespace
}  // namespace MacHost
