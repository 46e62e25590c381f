#include "Platform/Desktop/DistributedNotifications.hpp"

#include "Platform/Desktop/MainThreadQueue.hpp"
#include "Platform/Session/BusLoop.hpp"
#include "Platform/Session/LoginManagerPeer.hpp"

#include <systemd/sd-bus.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Platform {
namespace {

using Testing::MainThreadQueue;

using Heard = std::vector<std::pair<std::string, std::optional<std::string>>>;

// Sends a Post signal whose object is a 32-bit integer, from a connection of its own.
void postNumber(const std::string& address, const char* name, std::int32_t number) {
    std::string error;
    sd_bus* bus = openBus(&address, error);
    ASSERT_NE(bus, nullptr) << error;
    EXPECT_GE(sd_bus_emit_signal(bus, DistributedNotification::path, DistributedNotification::interface,
                                 DistributedNotification::member, "sv", name, "i", number),
              0);
    sd_bus_flush_close_unref(bus);
}

TEST(DistributedNotificationsTests, APostFromAnotherConnectionReachesItsObserversOnTheMainThread) {
    Testing::PrivateBus bus;
    auto main = std::make_shared<MainThreadQueue>();
    DistributedNotifications listener(main, {.sessionBusAddress = bus.address()});
    ASSERT_TRUE(listener.connected());
    Heard heard;
    listener.observe("app.tolvi.test.frame", [&](const std::optional<std::string>& object) {
        heard.emplace_back("first", object);
    });
    listener.observe("app.tolvi.test.frame", [&](const std::optional<std::string>& object) {
        heard.emplace_back("second", object);
    });
    listener.observe("app.tolvi.test.other", [&](const std::optional<std::string>& object) {
        heard.emplace_back("other", object);
    });

    auto senderThread = std::make_shared<MainThreadQueue>();
    DistributedNotifications sender(senderThread, {.sessionBusAddress = bus.address()});
    // Another name first: from one sender the bus keeps the order, so the second post arrives after
    // the first; each arrival is one delivery on the main thread.
    ASSERT_TRUE(sender.post("app.tolvi.test.unheard", "nobody"));
    ASSERT_TRUE(sender.post("app.tolvi.test.frame", "engaged|round|blue|120"));
    ASSERT_TRUE(main->runNext());
    EXPECT_EQ(heard, Heard{});
    ASSERT_TRUE(main->runNext());
    EXPECT_EQ(heard, (Heard{{"first", "engaged|round|blue|120"}, {"second", "engaged|round|blue|120"}}));

    // An object that is not a text arrives as none.
    heard.clear();
    postNumber(bus.address(), "app.tolvi.test.other", 7);
    ASSERT_TRUE(main->runNext());
    EXPECT_EQ(heard, (Heard{{"other", std::nullopt}}));
}

TEST(DistributedNotificationsTests, ARemovedObserverIsNotCalledForWhatWasAlreadyOnItsWay) {
    Testing::PrivateBus bus;
    auto main = std::make_shared<MainThreadQueue>();
    DistributedNotifications listener(main, {.sessionBusAddress = bus.address()});
    int heard = 0;
    const auto token = listener.observe("app.tolvi.test.frame", [&](const std::optional<std::string>&) { ++heard; });
    int kept = 0;
    listener.observe("app.tolvi.test.frame", [&](const std::optional<std::string>&) { ++kept; });
    EXPECT_EQ(listener.observers(), 2u);
    listener.post("app.tolvi.test.frame", "x");
    // Removed after the signal arrived but before the main thread ran its delivery.
    listener.remove(token);
    listener.remove(token);
    EXPECT_EQ(listener.observers(), 1u);
    ASSERT_TRUE(main->runNext());
    EXPECT_EQ(heard, 0);
    EXPECT_EQ(kept, 1);
}

TEST(DistributedNotificationsTests, WithoutABusNothingIsSent) {
    auto main = std::make_shared<MainThreadQueue>();
    DistributedNotifications nowhere(main, {.sessionBusAddress = "unix:path=/nonexistent/tolvi-bus"});
    EXPECT_FALSE(nowhere.connected());
    EXPECT_FALSE(nowhere.post("app.tolvi.test.frame", "x"));
    nowhere.observe("app.tolvi.test.frame", [](const std::optional<std::string>&) {});
    EXPECT_EQ(nowhere.observers(), 1u);
}

}  // namespace
}  // namespace Platform
