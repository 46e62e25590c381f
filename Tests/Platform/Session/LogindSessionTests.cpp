#include "Platform/Session/LogindSession.hpp"

#include "Platform/Session/LoginManagerPeer.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace {

using Platform::LogindSession;
using Platform::SessionDictionary;
using Platform::SessionValue;
namespace Key = Platform::SessionKey;
namespace Name = Platform::SessionNotification;
using Testing::LoginManagerPeer;
using Testing::PrivateBus;

// What the session's two centers posted, in order.
class Received {
public:
    void observe(LogindSession& session)
    {
        for (auto name : {Name::didWake, Name::sessionDidBecomeActive, Name::willSleep, Name::sessionDidResignActive}) {
            session.lifecycleCenter().add(name, [this, name] { add(std::string(name)); });
        }
        for (auto name : {Name::screenIsLocked, Name::screenIsUnlocked}) {
            session.screenCenter().add(name, [this, name] { add(std::string(name)); });
        }
    }

    // Waits (bounded) until `count` notifications have arrived; answers all of them.
    std::vector<std::string> waitFor(std::size_t count)
    {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, std::chrono::seconds(30), [&] { return names_.size() >= count; });
        return names_;
    }

private:
    void add(std::string name)
    {
        std::lock_guard lock(mutex_);
        names_.push_back(std::move(name));
        changed_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> names_;
};

LogindSession::Options on(const PrivateBus& bus, std::string sessionId = "unknown")
{
    return LogindSession::Options{.address = bus.address(), .sessionId = std::move(sessionId)};
}

TEST(LogindSession, EachSignalAndPropertyChangeReachesItsNotificationOnceAndOnlyFromTheLoginManager)
{
    PrivateBus bus;
    LoginManagerPeer peer(bus.address(), {});
    auto session = LogindSession::connect(on(bus));
    ASSERT_TRUE(session->available()) << session->unavailableReason();
    Received received;
    received.observe(*session);

    // One change at a time: a property announced without its value is read back, and a read that
    // comes after the next change would see that one.
    std::vector<std::string> expected;
    auto step = [&](auto change, std::string_view name) {
        change();
        expected.emplace_back(name);
        EXPECT_EQ(received.waitFor(expected.size()), expected);
    };
    step([&] { peer.prepareForSleep(true); }, Name::willSleep);
    step([&] { peer.prepareForSleep(false); }, Name::didWake);
    step([&] { peer.setActive(false); }, Name::sessionDidResignActive);
    step([&] { peer.setActive(true); }, Name::sessionDidBecomeActive);
    step([&] { peer.setLockedHint(true); }, Name::screenIsLocked);
    step([&] { peer.setLockedHint(false); }, Name::screenIsUnlocked);
    // An unchanged property and a property without a notification post nothing before the next signal.
    step(
        [&] {
            peer.setLockedHint(false);
            peer.setState("closing");
            peer.prepareForSleep(true);
        },
        Name::willSleep);

    // A signal of the same name from a connection that does not own the login manager's name.
    LoginManagerPeer::impostorPrepareForSleep(bus.address(), false);
    peer.prepareForSleep(false);
    auto all = received.waitFor(expected.size() + 1);
    ASSERT_EQ(all.size(), expected.size() + 1);
    EXPECT_EQ(all.back(), Name::didWake);
}

TEST(LogindSession, DictionaryFollowsTheSessionProperties)
{
    PrivateBus bus;
    LoginManagerPeer peer(bus.address(), {});
    auto session = LogindSession::connect(on(bus));
    ASSERT_TRUE(session->available()) << session->unavailableReason();

    auto expect = [&](bool locked, bool onConsole, bool loginDone) {
        peer.sync();
        const SessionDictionary dictionary = session->dictionary();
        ASSERT_TRUE(dictionary.has_value());
        const std::map<std::string, SessionValue, std::less<>> wanted{
            {std::string(Key::screenIsLocked), locked},
            {std::string(Key::onConsole), onConsole},
            {std::string(Key::loginDone), loginDone}};
        EXPECT_EQ(*dictionary, wanted);
    };
    expect(false, true, true);
    peer.setLockedHint(true);
    expect(true, true, true);
    peer.setState("closing");
    expect(true, true, false);
    peer.setState("online");
    expect(true, true, true);
    peer.setActive(false);
    expect(true, false, true);
}

TEST(LogindSession, FindsTheSessionByProcessThenByIdThenThroughTheUsersDisplay)
{
    struct Case {
        const char* name;
        LoginManagerPeer::Lookup lookup;
        std::string sessionId;
        bool available;
    };
    const Case cases[] = {
        {"by process", {.byPid = true, .sessionId = std::nullopt, .displaySession = false}, "unknown", true},
        {"by id", {.byPid = false, .sessionId = "c7", .displaySession = false}, "c7", true},
        {"unknown id, display", {.byPid = false, .sessionId = "c7", .displaySession = true}, "c9", true},
        {"none", {.byPid = false, .sessionId = "c7", .displaySession = false}, "c9", false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        PrivateBus bus;
        LoginManagerPeer peer(bus.address(), test.lookup);
        auto session = LogindSession::connect(on(bus, test.sessionId));
        EXPECT_EQ(session->available(), test.available) << session->unavailableReason();
        if (test.available) {
            EXPECT_EQ(session->sessionPath(), LoginManagerPeer::sessionPath);
        } else {
            EXPECT_EQ(session->dictionary(), std::nullopt);
        }
    }
}

TEST(LogindSession, UnavailableWithoutALoginManagerOrABus)
{
    {
        PrivateBus bus;  // a bus on which nobody owns the login manager's name
        auto session = LogindSession::connect(on(bus));
        EXPECT_FALSE(session->available());
        EXPECT_EQ(session->dictionary(), std::nullopt);
        EXPECT_NE(session->unavailableReason(), "");
    }
    auto session = LogindSession::connect({.address = "unix:path=/nonexistent/tolvi-bus", .sessionId = "c7"});
    EXPECT_FALSE(session->available());
    EXPECT_NE(session->unavailableReason().find("no system bus"), std::string::npos);
}

}  // namespace
