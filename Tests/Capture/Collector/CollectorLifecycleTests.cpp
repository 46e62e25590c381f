// Capture suspensions on a scripted login session in virtual time: the gap batch of the first
// suspension, the forced sample after the last, the screen-lock reader, and the observers' lifetime.

#include "Capture/Collector/CollectorFixture.hpp"
#include "Capture/Collector/ScreenSession.hpp"
#include "Platform/Session/LoginManagerPeer.hpp"
#include "Platform/Session/LogindSession.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace {

using Capture::CaptureBatch;
using Capture::CaptureGap;
using Capture::CollectorProbe;
using CaptureTest::CollectorFixture;
using CaptureTest::event;
using CaptureTest::isCaptureError;
using CaptureTest::SessionParts;
using ruvuzavoreduvoz::CaptureError;
using ruvuzavoreduvoz::EventType;
using ruvuzavoreduvoz::GapCause;
namespace Name = Platform::SessionNotification;
namespace Key = Platform::SessionKey;

std::vector<CaptureGap> gapAt(GapCause cause, Platform::Instant at) { return {CaptureGap{.cause = cause, .at = at}}; }

// A collector observing a scripted session, started, with its first walk answered at t0.
struct Suspensions {
    explicit Suspensions(bool lockReader = false, std::int64_t capacity = 32)
        : f(SessionParts{.session = session,
                         .readScreenLock = lockReader ? Capture::ScreenSession::reader(session) : nullptr},
            capacity) {
        session->setDictionary(unlocked());
        f.start();
        consumer = f.consume(f.collector->batches());
        t0 = f.at();
        f.releaseSnapshot(t0);
    }

    static Platform::SessionDictionary unlocked() {
        return Platform::SessionDictionary::value_type{{std::string(Key::onConsole), true},
                                                       {std::string(Key::loginDone), true},
                                                       {std::string(Key::screenIsLocked), false}};
    }

    void postLifecycle(std::string_view name) {
        session->lifecycle.post(name);
        f.executor.drain();
    }
    void postScreen(std::string_view name) {
        session->screen.post(name);
        f.executor.drain();
    }
    std::size_t walks() const { return f.recorder->snapshotConfigs.size(); }
    const std::vector<CaptureBatch>& batches() const { return consumer->batches; }

    std::shared_ptr<Platform::ScriptedSession> session = std::make_shared<Platform::ScriptedSession>();
    CollectorFixture f;
    std::shared_ptr<CaptureTest::Consumer> consumer;
    Platform::Instant t0;
};

TEST(CollectorLifecycle, WillSleepDeliversTheEventsUpToItThenOneSleepGapAndDidWakeSamplesAtOnce) {
    Suspensions s;
    ASSERT_EQ(s.batches().size(), 1u);
    auto before = event(EventType::click, (s.t0 + 1).secondsSinceReference, "org.example.Mail", "Inbox", "7");
    auto after = event(EventType::click, (s.t0 + 2.5).secondsSinceReference, "org.example.Mail", "Inbox", "7");
    s.f.feed(before);
    s.f.feed(after);
    s.f.clock->advance(2);
    const Platform::Instant sleptAt = s.f.at();

    s.postLifecycle(Name::willSleep);
    ASSERT_EQ(s.batches().size(), 3u);
    ASSERT_EQ(s.batches()[1].events.size(), 1u);
    EXPECT_EQ(s.batches()[1].events[0].eventID, before.eventID);
    EXPECT_EQ(s.batches()[2].gaps, gapAt(GapCause::sleep, sleptAt));
    EXPECT_EQ(s.batches()[2].capturedAt, sleptAt);
    EXPECT_EQ(s.batches()[2].validThrough, sleptAt);
    EXPECT_TRUE(s.batches()[2].events.empty());
    EXPECT_FALSE(s.batches()[2].snapshot);
    ASSERT_EQ(CollectorProbe::inputs(*s.f.collector).size(), 1u);

    // A second will-sleep, events and the loop's turns while asleep: nothing.
    s.postLifecycle(Name::willSleep);
    s.f.feed(event(EventType::click, (s.f.at(1)).secondsSinceReference));
    s.f.clock->advance(30);
    EXPECT_EQ(s.batches().size(), 3u);
    EXPECT_EQ(s.walks(), 1u);
    EXPECT_EQ(CollectorProbe::inputs(*s.f.collector).size(), 1u);

    s.postLifecycle(Name::didWake);
    EXPECT_EQ(s.walks(), 2u);
    s.f.releaseSnapshot(s.f.at());
    // The event of another window kept through the sleep goes first; the record lapsed while
    // asleep, but the sleep gap already says so.
    ASSERT_EQ(s.batches().size(), 5u);
    ASSERT_EQ(s.batches()[3].events.size(), 1u);
    EXPECT_EQ(s.batches()[3].events[0].eventID, after.eventID);
    EXPECT_TRUE(s.batches()[4].snapshot);
    EXPECT_TRUE(s.batches()[4].gaps.empty());
}

TEST(CollectorLifecycle, ResignThenBecomeActiveGiveALockGapThenAForcedSample) {
    Suspensions s;
    s.f.clock->advance(1);
    const Platform::Instant resigned = s.f.at();
    s.postLifecycle(Name::sessionDidResignActive);
    ASSERT_EQ(s.batches().size(), 2u);
    EXPECT_EQ(s.batches()[1].gaps, gapAt(GapCause::lock, resigned));

    s.f.clock->advance(0.05);
    s.postLifecycle(Name::sessionDidBecomeActive);
    // Forced: the budget's minimum interval since the first walk has not passed.
    EXPECT_EQ(s.walks(), 2u);
    s.f.releaseSnapshot(s.f.at());
    ASSERT_EQ(s.batches().size(), 3u);
    EXPECT_TRUE(s.batches()[2].snapshot);
}

TEST(CollectorLifecycle, AScreenLockedDuringSleepAddsNoBatchAndHoldsCaptureAfterWakeUntilTheUnlock) {
    Suspensions s;
    s.postLifecycle(Name::willSleep);
    s.postScreen(Name::screenIsLocked);
    ASSERT_EQ(s.batches().size(), 2u);
    EXPECT_EQ(s.batches()[1].gaps, gapAt(GapCause::sleep, s.t0));

    s.postLifecycle(Name::didWake);
    s.f.clock->advance(10);
    EXPECT_EQ(s.walks(), 1u);
    EXPECT_EQ(s.batches().size(), 2u);

    s.postScreen(Name::screenIsUnlocked);
    EXPECT_EQ(s.walks(), 2u);
    s.f.releaseSnapshot(s.f.at());
    ASSERT_EQ(s.batches().size(), 3u);
    EXPECT_TRUE(s.batches()[2].snapshot);
}

TEST(CollectorLifecycle, ResumingWhatIsNotSuspendedAndNotificationsWhileStoppedDoNothing) {
    Suspensions s;
    s.postLifecycle(Name::didWake);
    s.postLifecycle(Name::sessionDidBecomeActive);
    s.postScreen(Name::screenIsUnlocked);
    EXPECT_EQ(s.walks(), 1u);
    EXPECT_EQ(s.batches().size(), 1u);

    s.f.stop();
    for (auto name : {Name::willSleep, Name::sessionDidResignActive, Name::didWake}) s.postLifecycle(name);
    s.postScreen(Name::screenIsLocked);
    EXPECT_EQ(s.batches().size(), 1u);
    EXPECT_TRUE(s.consumer->ended);
    EXPECT_EQ(s.consumer->error, nullptr);
}

TEST(CollectorLifecycle, ASampleInFlightWhenCaptureIsSuspendedDeliversNothing) {
    Suspensions s;
    s.f.clock->advance(3);
    ASSERT_EQ(s.walks(), 2u);
    s.postLifecycle(Name::willSleep);
    s.f.releaseSnapshot(s.f.at());
    ASSERT_EQ(s.batches().size(), 2u);
    EXPECT_EQ(s.batches()[1].gaps, gapAt(GapCause::sleep, s.f.at()));
}

TEST(CollectorLifecycle, TheSuspensionsGapBatchRefusedEndsTheStreamWithOverflow) {
    Suspensions s(false, 1);
    ASSERT_EQ(s.batches().size(), 1u);  // pending, never acknowledged
    s.postLifecycle(Name::willSleep);
    EXPECT_TRUE(s.consumer->ended);
    EXPECT_TRUE(isCaptureError(s.consumer->error, CaptureError::Kind::overflow));
    EXPECT_FALSE(CollectorProbe::running(*s.f.collector));
}

TEST(CollectorLifecycle, ALockFoundByTheCheckRecordsTheLockGapAndRefusesAndItsLiftingWalksRegardlessOfTheBudget) {
    Suspensions s(true);
    ASSERT_EQ(s.batches().size(), 1u);
    auto dropped = event(EventType::click, s.f.at(0.5).secondsSinceReference);

    // The lock notification never came; the next capture step finds the screen locked.
    s.f.clock->advance(0.05);
    const Platform::Instant lockedAt = s.f.at();
    s.session->setDictionary(std::nullopt);
    ASSERT_EQ(s.f.run(CollectorProbe::sample(s.f.collector, false)), nullptr);
    ASSERT_EQ(s.batches().size(), 2u);
    EXPECT_EQ(s.batches()[1].gaps, gapAt(GapCause::lock, lockedAt));
    EXPECT_EQ(s.walks(), 1u);
    s.f.feed(dropped);
    EXPECT_TRUE(CollectorProbe::inputs(*s.f.collector).empty());

    // Unlocked: nothing at once; the next sample walks although the budget's minimum interval since
    // the first walk has not passed.
    s.session->setDictionary(Suspensions::unlocked());
    s.f.executor.drain();
    EXPECT_EQ(s.walks(), 1u);
    auto walking = s.f.launch(CollectorProbe::sample(s.f.collector, false));
    ASSERT_EQ(s.walks(), 2u);
    s.f.releaseSnapshot(s.f.at());
    EXPECT_TRUE(walking.isDone());
    ASSERT_EQ(s.batches().size(), 3u);
    EXPECT_TRUE(s.batches()[2].snapshot);

    // Once running unlocked, the budget holds an unforced sample back again.
    ASSERT_EQ(s.f.run(CollectorProbe::sample(s.f.collector, false)), nullptr);
    EXPECT_EQ(s.walks(), 2u);
}

// A login session whose centers note every registration and removal, in one list.
class NotingCenter final : public Platform::NotificationCenter {
public:
    NotingCenter(std::string label, std::vector<std::string>& log) : label_(std::move(label)), log_(log) {}
    Token add(std::string_view name, std::function<void()> callback) override {
        const Token token = inner_.add(name, std::move(callback));
        names_[token] = std::string(name);
        log_.push_back("add " + label_ + " " + std::string(name));
        return token;
    }
    void remove(Token token) override {
        log_.push_back("remove " + label_ + " " + names_[token]);
        inner_.remove(token);
    }
    std::size_t observers(std::string_view name) const { return inner_.observers(name); }

private:
    std::string label_;
    std::vector<std::string>& log_;
    Platform::LocalNotificationCenter inner_;
    std::map<Token, std::string> names_;
};

class NotingSession final : public Platform::LoginSession {
public:
    bool available() const override { return true; }
    Platform::SessionDictionary dictionary() override { return std::nullopt; }
    Platform::NotificationCenter& lifecycleCenter() override { return lifecycle; }
    Platform::NotificationCenter& screenCenter() override { return screen; }
    std::vector<std::string> log;
    NotingCenter lifecycle{"lifecycle", log};
    NotingCenter screen{"screen", log};
};

TEST(CollectorLifecycle, TheSixObserversAreAddedAtStartInOrderAndRemovedAtHalt) {
    auto session = std::make_shared<NotingSession>();
    CollectorFixture f(SessionParts{.session = session});
    EXPECT_TRUE(session->log.empty());
    f.start();
    const std::vector<std::string> added = {
        "add lifecycle NSWorkspaceDidWakeNotification",
        "add lifecycle NSWorkspaceSessionDidBecomeActiveNotification",
        "add lifecycle NSWorkspaceWillSleepNotification",
        "add lifecycle NSWorkspaceSessionDidResignActiveNotification",
        "add screen com.apple.screenIsLocked",
        "add screen com.apple.screenIsUnlocked",
    };
    EXPECT_EQ(session->log, added);

    f.stop();
    ASSERT_EQ(session->log.size(), 12u);
    std::vector<std::string> removed(session->log.begin() + 6, session->log.end());
    std::sort(removed.begin(), removed.end());
    std::vector<std::string> expected;
    for (const auto& line : added) expected.push_back("remove" + line.substr(3));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(removed, expected);
    for (auto name : {Name::didWake, Name::sessionDidBecomeActive, Name::willSleep, Name::sessionDidResignActive})
        EXPECT_EQ(session->lifecycle.observers(name), 0u);

    // A restart adds them again, once each.
    f.start();
    EXPECT_EQ(session->log.size(), 18u);
    EXPECT_EQ(session->screen.observers(Name::screenIsLocked), 1u);
}

}  // namespace

namespace {

// Sets an environment variable for the scope and restores what was there.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) previous_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnvironment() {
        if (previous_) {
            ::setenv(name_, previous_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }

private:
    const char* name_;
    std::optional<std::string> previous_;
};

TEST(CollectorLoginSession, WithoutALoginManagerOnTheSystemBusTheDefaultCollectorHasNoLockReaderAndStillCaptures) {
    Testing::PrivateBus bus;  // nobody owns the login manager's name on it
    ScopedEnvironment system("DBUS_SYSTEM_BUS_ADDRESS", bus.address());

    CollectorFixture f;
    Capture::Collector::Parameters parameters{.recorder = f.recorder,
                                              .clock = f.clock,
                                              .local = CaptureTest::pinnedContext(&f.wallClock),
                                              .executor = f.executor.executor()};
    Capture::Collector::attachLoginSession(parameters, Platform::LogindSession::connect());
    EXPECT_EQ(parameters.session, nullptr);
    EXPECT_FALSE(parameters.readScreenLock);

    // No dictionary can be read, yet capture goes on: the first sample walks.
    f.collector = Capture::Collector::make(std::move(parameters));
    f.start();
    auto consumer = f.consume(f.collector->batches());
    ASSERT_EQ(f.recorder->snapshotConfigs.size(), 1u);
    f.releaseSnapshot(f.at());
    ASSERT_EQ(consumer->batches.size(), 1u);
    EXPECT_TRUE(consumer->batches[0].snapshot);
}

TEST(CollectorLoginSession, WithALoginManagerTheLockReaderFollowsTheSessionAndItsSleepSuspendsCapture) {
    Testing::PrivateBus bus;
    Testing::LoginManagerPeer peer(bus.address(), {});
    ScopedEnvironment system("DBUS_SYSTEM_BUS_ADDRESS", bus.address());

    CollectorFixture f;
    Capture::Collector::Parameters parameters{.recorder = f.recorder,
                                              .clock = f.clock,
                                              .local = CaptureTest::pinnedContext(&f.wallClock),
                                              .executor = f.executor.executor()};
    Capture::Collector::attachLoginSession(parameters, Platform::LogindSession::connect());
    ASSERT_NE(parameters.session, nullptr);
    ASSERT_TRUE(parameters.readScreenLock);
    const auto locked = parameters.readScreenLock;
    peer.sync();
    EXPECT_FALSE(locked());

    // The collector's observers come first; ours tells when the bus thread has passed them.
    const auto session = parameters.session;
    f.collector = Capture::Collector::make(std::move(parameters));
    f.start();
    auto consumer = f.consume(f.collector->batches());
    f.releaseSnapshot(f.at());
    ASSERT_EQ(consumer->batches.size(), 1u);
    std::mutex mutex;
    std::condition_variable posted;
    bool slept = false;
    const auto token = session->lifecycleCenter().add(Platform::SessionNotification::willSleep, [&] {
        std::lock_guard lock(mutex);
        slept = true;
        posted.notify_all();
    });
    peer.prepareForSleep(true);
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(posted.wait_for(lock, std::chrono::seconds(30), [&] { return slept; }));
    }
    f.executor.drain();
    ASSERT_EQ(consumer->batches.size(), 2u);
    EXPECT_EQ(consumer->batches[1].gaps, gapAt(GapCause::sleep, f.at()));
    session->lifecycleCenter().remove(token);

    // The reader follows the session; the lock, while asleep, adds nothing.
    peer.setLockedHint(true);
    peer.sync();
    EXPECT_TRUE(locked());
    f.executor.drain();
    EXPECT_EQ(consumer->batches.size(), 2u);
}

}  // namespace
