#include "Platform/Desktop/Appearance.hpp"

#include "Platform/Desktop/DesktopPeer.hpp"
#include "Platform/Desktop/MainThreadQueue.hpp"
#include "Platform/Log/Log.hpp"
#include "Platform/Session/LoginManagerPeer.hpp"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

namespace Platform {
namespace {

using Testing::DesktopPeer;
using Testing::MainThreadQueue;

struct Recorder {
    std::vector<std::string> names;
    void observe(NotificationCenter& center)
    {
        for (auto name : {AppearanceNotification::colorSchemeChanged,
                          AppearanceNotification::accessibilityDisplayOptionsChanged}) {
            center.add(name, [this, name] { names.emplace_back(name); });
        }
    }
};

TEST(PortalAppearanceTests, ReadsTheSchemeAndReduceMotionFromThePortal) {
    struct Case {
        DesktopPeer::Settings settings;
        ColorScheme scheme;
        bool reduceMotion;
    };
    const Case cases[] = {
        {{1u, true}, ColorScheme::dark, false},
        {{0u, false}, ColorScheme::light, true},
        {{2u, std::nullopt}, ColorScheme::light, false},
        {{std::nullopt, false}, ColorScheme::unknown, true},
    };
    Testing::PrivateBus bus;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "scheme " << c.settings.colorScheme.value_or(99) << " animations "
                                        << c.settings.animations.value_or(true));
        DesktopPeer peer(bus.address(), c.settings);
        PortalAppearance appearance(std::make_shared<MainThreadQueue>(), {.sessionBusAddress = bus.address()});
        EXPECT_EQ(appearance.colorScheme(), c.scheme);
        EXPECT_EQ(appearance.reduceMotion(), c.reduceMotion);
    }
}

TEST(PortalAppearanceTests, ASettingChangedPostsOnceOnTheMainThreadWithTheNewValueInPlace) {
    Testing::PrivateBus bus;
    DesktopPeer peer(bus.address(), {0u, true});
    auto main = std::make_shared<MainThreadQueue>();
    PortalAppearance appearance(main, {.sessionBusAddress = bus.address()});
    ASSERT_EQ(appearance.colorScheme(), ColorScheme::light);
    Recorder recorder;
    recorder.observe(appearance.center());
    std::vector<ColorScheme> seen;
    appearance.center().add(AppearanceNotification::colorSchemeChanged,
                            [&] { seen.push_back(appearance.colorScheme()); });

    // A dark scheme announced by a connection that does not own the portal's name is not taken:
    // the first change heard is the portal's own.
    DesktopPeer::impostor(bus.address());
    peer.setAnimations(false);
    ASSERT_TRUE(main->runNext());
    EXPECT_EQ(recorder.names,
              std::vector<std::string>{std::string(AppearanceNotification::accessibilityDisplayOptionsChanged)});
    EXPECT_TRUE(appearance.reduceMotion());
    EXPECT_EQ(appearance.colorScheme(), ColorScheme::light);

    // The same value again changes nothing; a new one posts once, after it is in place.
    peer.setAnimations(false);
    peer.setColorScheme(1);
    ASSERT_TRUE(main->runNext());
    EXPECT_EQ(recorder.names.back(), AppearanceNotification::colorSchemeChanged);
    EXPECT_EQ(recorder.names.size(), 2u);
    EXPECT_EQ(seen, std::vector<ColorScheme>{ColorScheme::dark});
}

struct CapturedLog final : Log::Sink {
    std::mutex mutex;
    std::vector<Log::Entry> entries;
    void write(const Log::Entry& entry) override
    {
        std::lock_guard lock(mutex);
        entries.push_back(entry);
    }
};

TEST(PortalAppearanceTests, WithoutAPortalTheSchemeIsUnknownAndReduceMotionOffWithoutAnError) {
    auto log = std::make_shared<CapturedLog>();
    auto previous = Log::setSink(log);
    {
        Testing::PrivateBus bus;
        PortalAppearance appearance(std::make_shared<MainThreadQueue>(), {.sessionBusAddress = bus.address()});
        EXPECT_EQ(appearance.colorScheme(), ColorScheme::unknown);
        EXPECT_FALSE(appearance.reduceMotion());
    }
    {
        PortalAppearance appearance(std::make_shared<MainThreadQueue>(),
                                    {.sessionBusAddress = "unix:path=/nonexistent/bus"});
        EXPECT_EQ(appearance.colorScheme(), ColorScheme::unknown);
        EXPECT_FALSE(appearance.reduceMotion());
    }
    Log::setSink(previous);
    for (const auto& entry : log->entries) EXPECT_LT(entry.level, Log::Level::error) << entry.message;
}

TEST(ScriptedAppearanceTests, ChangesPostOnTheMainThreadAfterTheValueIsSet) {
    auto main = std::make_shared<MainThreadQueue>();
    ScriptedAppearance appearance(main);
    const std::thread::id mainId = std::this_thread::get_id();
    std::vector<std::pair<ColorScheme, bool>> seen;
    for (auto name : {AppearanceNotification::colorSchemeChanged,
                      AppearanceNotification::accessibilityDisplayOptionsChanged}) {
        appearance.center().add(name, [&] {
            EXPECT_EQ(std::this_thread::get_id(), mainId);
            seen.emplace_back(appearance.colorScheme(), appearance.reduceMotion());
        });
    }
    std::thread other([&] {
        appearance.setColorScheme(ColorScheme::dark);
        appearance.setReduceMotion(true);
    });
    other.join();
    main->drain();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen.back(), std::make_pair(ColorScheme::dark, true));
}

}  // namespace
}  // namespace Platform
