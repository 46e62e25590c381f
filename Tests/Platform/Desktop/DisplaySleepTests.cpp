#include "Platform/Desktop/DisplaySleep.hpp"

#include "Platform/Desktop/DesktopPeer.hpp"
#include "Platform/Desktop/MainThreadQueue.hpp"
#include "Platform/Session/LoginManagerPeer.hpp"
#include "Platform/Session/LoginSession.hpp"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace Platform {
namespace {

TEST(ScreenSaverDisplaySleepTests, ActiveChangedPostsSleepAndWakeOnceEachInTheSessionsLifecycleCenter) {
    Testing::PrivateBus bus;
    Testing::DesktopPeer peer(bus.address(), {});
    auto main = std::make_shared<Testing::MainThreadQueue>();
    ScriptedSession session;
    ScreenSaverDisplaySleep displays(
        main, [&session](std::string_view name) { session.lifecycle.post(name); }, {.sessionBusAddress = bus.address()});
    ASSERT_TRUE(displays.available());
    std::vector<std::string> posted;
    const std::thread::id mainId = std::this_thread::get_id();
    for (auto name : {DisplaySleepNotification::screensDidSleep, DisplaySleepNotification::screensDidWake}) {
        session.lifecycleCenter().add(name, [&posted, &mainId, name] {
            EXPECT_EQ(std::this_thread::get_id(), mainId);
            posted.emplace_back(name);
        });
    }

    // The displays start awake: an awake announcement posts nothing, and the same state announced
    // on a second object posts nothing more.
    peer.screenSaverActive(false);
    peer.screenSaverActive(true);
    peer.screenSaverActive(true, "/ScreenSaver");
    peer.screenSaverActive(false);
    ASSERT_TRUE(main->runNext());
    ASSERT_TRUE(main->runNext());
    peer.sync();
    main->drain();
    EXPECT_EQ(posted, (std::vector<std::string>{std::string(DisplaySleepNotification::screensDidSleep),
                                                std::string(DisplaySleepNotification::screensDidWake)}));
}

TEST(ScreenSaverDisplaySleepTests, WithoutASessionBusNothingIsPosted) {
    ScreenSaverDisplaySleep displays(
        std::make_shared<Testing::MainThreadQueue>(), [](std::string_view) { ADD_FAILURE(); },
        {.sessionBusAddress = "unix:path=/nonexistent/bus"});
    EXPECT_FALSE(displays.available());
}

}  // namespace
}  // namespace Platform
