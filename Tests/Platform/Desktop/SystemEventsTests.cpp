#include "Platform/Desktop/SystemEvents.hpp"

#include "Platform/Desktop/MainThreadQueue.hpp"
#include "Platform/Log/Log.hpp"
#include "Platform/Session/BusLoop.hpp"
#include "Platform/Session/LoginManagerPeer.hpp"

#include <gtest/gtest.h>
#include <systemd/sd-bus.h>

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

namespace Platform {
namespace {

namespace fs = std::filesystem;
using Testing::MainThreadQueue;

// 2026-03-10 00:00 in Berlin (UTC+1).
const Instant berlinMidnight = Instant::fromUnix(1773097200.0);

struct ScriptedTimer {
    Instant now = berlinMidnight + 15 * 3600.0;
    std::vector<Instant> armed;
    int posted = 0;

    DayChangeWatch watch{[this] { return now; }, [this](Instant deadline) { armed.push_back(deadline); },
                         [this] { ++posted; }};
};

TEST(DayChangeWatchTests, PostsOnceAtLocalMidnightAndArmsForTheNext) {
    FixedCurrentTimeZone zone("Europe/Berlin");
    ScriptedTimer timer;
    timer.watch.start();
    ASSERT_EQ(timer.armed, std::vector<Instant>{berlinMidnight + 86400.0});
    EXPECT_EQ(timer.posted, 0);

    timer.now = berlinMidnight + 86400.0;
    timer.watch.expired();
    EXPECT_EQ(timer.posted, 1);
    EXPECT_EQ(timer.armed.back(), berlinMidnight + 2 * 86400.0);

    // The timer may fire a moment before our clock reads midnight: the day changed all the same.
    timer.now = berlinMidnight + 2 * 86400.0 - 0.001;
    timer.watch.expired();
    EXPECT_EQ(timer.posted, 2);
    EXPECT_EQ(timer.armed.back(), berlinMidnight + 3 * 86400.0);
}

TEST(DayChangeWatchTests, AClockSetPostsOnlyWhenItLandsInAnotherDayAndAlwaysRearms) {
    struct Case {
        const char* name;
        double jumpTo;  // seconds after the day's midnight (15:00 before the jump)
        int posts;
        double armedFor;  // seconds after the day's midnight
    };
    const Case cases[] = {
        {"forward within the day", 23 * 3600.0, 0, 86400.0},
        {"back within the day", 3600.0, 0, 86400.0},
        {"forward over midnight", 86400.0 + 1800.0, 1, 2 * 86400.0},
        {"back over midnight", -1800.0, 1, 0.0},
    };
    FixedCurrentTimeZone zone("Europe/Berlin");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedTimer timer;
        timer.watch.start();
        timer.now = berlinMidnight + c.jumpTo;
        timer.watch.clockSet();
        EXPECT_EQ(timer.posted, c.posts);
        ASSERT_EQ(timer.armed.size(), 2u);
        EXPECT_EQ(timer.armed.back(), berlinMidnight + c.armedFor);
    }
}

TEST(DayChangeWatchTests, AZoneChangeMovesTheNextMidnightWithoutPosting) {
    ScriptedTimer timer;
    {
        FixedCurrentTimeZone zone("Europe/Berlin");
        timer.watch.start();
    }
    FixedCurrentTimeZone zone("Asia/Tokyo");  // UTC+9: 15:00 in Berlin is 23:00 in Tokyo
    timer.watch.zoneChanged();
    EXPECT_EQ(timer.posted, 0);
    EXPECT_EQ(timer.armed.back(), berlinMidnight + 16 * 3600.0);
}

LinuxSystemEvents::Options quietOptions()
{
    LinuxSystemEvents::Options options;
    options.zoneFiles = {};
    options.pressureFile = "/nonexistent/pressure/memory";
    options.timeDateService = false;
    return options;
}

TEST(LinuxSystemEventsTests, TheRealTimerArmedForAMidnightAlreadyPassedPostsAtOnce) {
    FixedCurrentTimeZone zone("UTC");
    const Calendar utc("UTC");
    // A clock that reads just after yesterday's midnight: the next midnight it arms for has passed.
    const Instant yesterday = utc.startOfDay(Instant::now() - 86400.0) + 1;
    auto main = std::make_shared<MainThreadQueue>();
    auto options = quietOptions();
    options.now = [yesterday] { return yesterday; };
    LinuxSystemEvents events(main, options);
    std::vector<std::string> posted;
    const std::thread::id mainId = std::this_thread::get_id();
    events.center().add(SystemEventNotification::dayChanged, [&] {
        EXPECT_EQ(std::this_thread::get_id(), mainId);
        posted.emplace_back("day");
    });
    ASSERT_TRUE(main->runNext());
    EXPECT_EQ(posted, std::vector<std::string>{"day"});
}

// A folder of the test's own holding a zone link, read both by the watch and by the calendar.
class ZoneLinkFolder {
public:
    ZoneLinkFolder()
    {
        char pattern[] = "/tmp/tolvi-zone-XXXXXX";
        root_ = mkdtemp(pattern);
        point("Europe/Berlin");
        previous_ = Calendar::setCurrentZoneSource([link = link()] {
            const std::string target = fs::read_symlink(link).string();
            return target.substr(target.find("zoneinfo/") + 9);
        });
    }
    ~ZoneLinkFolder()
    {
        Calendar::setCurrentZoneSource(previous_);
        fs::remove_all(root_);
    }

    fs::path link() const { return root_ / "localtime"; }
    const fs::path& root() const { return root_; }

    // Replaces the link in one step, as the time-date service does.
    void point(const std::string& zone)
    {
        const fs::path next = root_ / "localtime.next";
        fs::create_symlink("/usr/share/zoneinfo/" + zone, next);
        fs::rename(next, link());
    }

private:
    fs::path root_;
    Calendar::ZoneSource previous_;
};

TEST(LinuxSystemEventsTests, SwappingTheZoneLinkPostsOnceAndTheCalendarAlreadyAnswersTheNewZone) {
    ZoneLinkFolder folder;
    auto main = std::make_shared<MainThreadQueue>();
    auto options = quietOptions();
    options.zoneFiles = {folder.link().string(), (folder.root() / "timezone").string()};
    LinuxSystemEvents events(main, options);
    std::vector<std::string> zones;
    events.center().add(SystemEventNotification::timeZoneChanged,
                        [&] { zones.push_back(Calendar::current().timeZoneIdentifier()); });

    // Another file of the folder changes nothing; the swap of the link then posts once.
    { std::ofstream(folder.root() / "unrelated") << "x"; }
    folder.point("Asia/Tokyo");
    ASSERT_TRUE(main->runNext());
    EXPECT_EQ(zones, std::vector<std::string>{"Asia/Tokyo"});
    // Rewriting the same zone posts nothing more.
    folder.point("Asia/Tokyo");
    folder.point("America/Chicago");
    ASSERT_TRUE(main->runNext());
    EXPECT_EQ(zones, (std::vector<std::string>{"Asia/Tokyo", "America/Chicago"}));
}

// The time-date service on a private system bus: owns its name and announces a changed zone.
void announceZone(const std::string& address, bool ownTheName)
{
    std::string error;
    sd_bus* bus = openBus(&address, error);
    ASSERT_NE(bus, nullptr) << error;
    if (ownTheName) {
        ASSERT_GE(sd_bus_request_name(bus, "org.freedesktop.timedate1", 0), 0);
    }
    sd_bus_message* signal = nullptr;
    ASSERT_GE(sd_bus_message_new_signal(bus, &signal, "/org/freedesktop/timedate1", "org.freedesktop.DBus.Properties",
                                        "PropertiesChanged"),
              0);
    ASSERT_GE(sd_bus_message_append(signal, "sa{sv}as", "org.freedesktop.timedate1", 1, "Timezone", "s",
                                    "Asia/Tokyo", 0),
              0);
    ASSERT_GE(sd_bus_send(bus, signal, nullptr), 0);
    sd_bus_message_unref(signal);
    sd_bus_flush(bus);
    sd_bus_flush_close_unref(bus);
}

TEST(LinuxSystemEventsTests, TheTimeDateServiceAnnouncingAZonePostsOnce) {
    Testing::PrivateBus systemBus;
    std::mutex mutex;
    std::string zoneName = "Europe/Berlin";
    auto previous = Calendar::setCurrentZoneSource([&] {
        std::lock_guard lock(mutex);
        return zoneName;
    });
    {
        auto main = std::make_shared<MainThreadQueue>();
        auto options = quietOptions();
        options.timeDateService = true;
        options.systemBusAddress = systemBus.address();
        LinuxSystemEvents events(main, options);
        std::vector<std::string> zones;
        events.center().add(SystemEventNotification::timeZoneChanged,
                            [&] { zones.push_back(Calendar::current().timeZoneIdentifier()); });
        {
            std::lock_guard lock(mutex);
            zoneName = "Asia/Tokyo";
        }
        announceZone(systemBus.address(), true);
        ASSERT_TRUE(main->runNext());
        EXPECT_EQ(zones, std::vector<std::string>{"Asia/Tokyo"});
    }
    Calendar::setCurrentZoneSource(previous);
}

struct SystemEventsCapturedLog final : Log::Sink {
    std::mutex mutex;
    std::vector<Log::Entry> entries;
    void write(const Log::Entry& entry) override
    {
        std::lock_guard lock(mutex);
        entries.push_back(entry);
    }
};

TEST(LinuxSystemEventsTests, WithoutPressureFilesMemoryEventsAreUnavailableWithoutAnError) {
    auto log = std::make_shared<SystemEventsCapturedLog>();
    auto previous = Log::setSink(log);
    {
        LinuxSystemEvents events(std::make_shared<MainThreadQueue>(), quietOptions());
        EXPECT_FALSE(events.memoryPressureAvailable());
        EXPECT_NE(events.memoryPressureUnavailableReason().find("/nonexistent/pressure/memory"), std::string::npos);
    }
    Log::setSink(previous);
    for (const auto& entry : log->entries) EXPECT_LT(entry.level, Log::Level::error) << entry.message;
}

TEST(ScriptedSystemEventsTests, PostsWarningAndCriticalOnTheMainThread) {
    auto main = std::make_shared<MainThreadQueue>();
    ScriptedSystemEvents events(main);
    std::vector<std::string> posted;
    const std::thread::id mainId = std::this_thread::get_id();
    for (auto name : {SystemEventNotification::memoryWarning, SystemEventNotification::memoryCritical}) {
        events.center().add(name, [&posted, &mainId, name] {
            EXPECT_EQ(std::this_thread::get_id(), mainId);
            posted.emplace_back(name);
        });
    }
    std::thread other([&] {
        events.post(SystemEventNotification::memoryWarning);
        events.post(SystemEventNotification::memoryCritical);
    });
    other.join();
    EXPECT_TRUE(posted.empty());
    main->drain();
    EXPECT_EQ(posted, (std::vector<std::string>{std::string(SystemEventNotification::memoryWarning),
                                                std::string(SystemEventNotification::memoryCritical)}));
}

}  // namespace
}  // namespace Platform
