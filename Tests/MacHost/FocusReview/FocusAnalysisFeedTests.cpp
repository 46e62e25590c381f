// The popover's feed on a manual executor with a virtual clock. Pacing, versions and the ordering of
// late results run against a scripted cache whose loads the test holds, answers or fails and whose
// versions it announces; the lifecycle runs the runtime's cache over a real store in a temporary
// folder, whose reads stay in flight until the test runs the store's executor.
#include "MacHost/FocusReview/FocusAnalysisFeed.hpp"

#include "LocalStore/Focus/FocusTestSupport.hpp"
#include "LocalStore/Store/StoreTestSupport.hpp"
#include "MacHost/PageKit/TodayActivity.hpp"
#include "Platform/Concurrency/ManualExecutor.hpp"
#include "Platform/Concurrency/Stream.hpp"
#include "Platform/Concurrency/Suspension.hpp"
#include "Platform/Concurrency/VirtualClock.hpp"
#include "Support/FaultVfs.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace MacHost {
namespace {

using Domain::AnalysisNotReady;
using Domain::FocusAnalysis;
using Domain::TimeRange;
using Platform::Instant;
using Result = FocusAnalysisFeed::Result;
using Version = FocusAnalysisFeed::Version;

constexpr double focusAnalysisFeedHour = 3600;
const Platform::Uuid storeA = Platform::Uuid::v4();
const Platform::Uuid storeB = Platform::Uuid::v4();

// A cache whose loads wait until the test answers or fails them, and whose version stream the test
// feeds. A cancelled load ends with CancellationError.
class ScriptedCache final : public FocusAnalysisFeed::Cache {
public:
    struct Load {
        TimeRange day{};
        Instant at{};
        std::string calendar{};
        bool healthy = false;
        std::shared_ptr<Platform::Resumer<Result>> resumer{};
    };

    Version version{storeA, 1};
    std::vector<Load> loads;
    int reclaims = 0;
    int cancels = 0;

    Platform::Awaitable<FocusAnalysis::Updates> updates() override {
        auto pair = Platform::makeStream<Version>(Platform::StreamBuffering::keepingOldest(64));
        subscribers_.push_back(pair.continuation);
        co_return FocusAnalysis::Updates{version, pair.stream};
    }
    Platform::Awaitable<Result> load(TimeRange day, Instant at, std::string calendar, bool healthy) override {
        auto waiting = Platform::suspend<Result>(
            [this, day, at, calendar, healthy](std::shared_ptr<Platform::Resumer<Result>> resumer) {
                loads.push_back(Load{day, at, calendar, healthy, std::move(resumer)});
            });
        co_return co_await std::move(waiting);
    }
    Platform::Awaitable<void> reclaim() override {
        ++reclaims;
        co_return;
    }
    Platform::Awaitable<void> cancel() override {
        ++cancels;
        co_return;
    }

    // The store announces `next` to every subscriber.
    void announce(Version next) {
        version = next;
        for (const auto& subscriber : subscribers_) subscriber.yield(next);
    }
    bool held(std::size_t index) const { return !loads.at(index).resumer->resolved(); }
    void answer(std::size_t index, Result result) {
        loads.at(index).resumer->resume(Platform::Outcome<Result>::success(std::move(result)));
    }
    void fail(std::size_t index, std::exception_ptr error) { loads.at(index).resumer->fail(std::move(error)); }

private:
    std::vector<Platform::Continuation<Version>> subscribers_;
};

// The feed over a scripted cache, at noon of a Berlin day.
class ScriptedRig {
public:
    explicit ScriptedRig(bool automatic = true)
        : feed(FocusAnalysisFeed::make(
              {.main = main.executor(), .clock = clock, .calendar = calendar, .automatic = automatic})) {}
    ~ScriptedRig() {
        feed.reset();
        main.drain();
    }

    Platform::FixedCurrentTimeZone zone{"Europe/Berlin"};
    Platform::Calendar calendar{"Europe/Berlin"};
    Platform::ManualExecutor main;
    std::shared_ptr<Platform::VirtualClock> clock = std::make_shared<Platform::VirtualClock>(
        Platform::VirtualClock::Parameters{
            .now = Platform::Calendar("Europe/Berlin").startOfDay(Instant(7.26e8)) + 12 * focusAnalysisFeedHour,
            .continuous = 5000,
            .executor = &main});
    std::shared_ptr<ScriptedCache> cache = std::make_shared<ScriptedCache>();
    std::shared_ptr<FocusAnalysisFeed> feed;

    TimeRange today() const { return TodayActivity::day(clock->now(), calendar); }
    // Attaches the cache and opens the popover; the first read is then in flight.
    void open() {
        feed->attach(cache);
        feed->popoverShown();
        main.drain();
    }
    // A result of today with a running attempt, so that its suspended form differs from it.
    Result result(Version version) const {
        Result made;
        made.day = today();
        made.asOf = clock->now();
        made.version = version;
        made.attempts = {FocusAnalysis::Attempt{.id = "a", .startedAt = clock->now() - 600, .app = "Editor",
                                                .title = "Report", .seconds = 600,
                                                .outcome = FocusAnalysis::Attempt::Outcome::pending, .running = true}};
        made.nextChange = clock->now() + 60;
        return made;
    }
    void answer(std::size_t index, Version version) {
        cache->answer(index, result(version));
        main.drain();
    }
    void fail(std::size_t index, std::exception_ptr error) {
        cache->fail(index, std::move(error));
        main.drain();
    }
    void announce(Version version) {
        cache->announce(version);
        main.drain();
    }
    // Opens and has the first read accepted at `version`.
    Result shown(Version version = {storeA, 1}) {
        open();
        answer(0, version);
        EXPECT_TRUE(feed->value->has_value());
        return **feed->value;
    }
    std::size_t loads() const { return cache->loads.size(); }
};

std::exception_ptr ordinaryError() { return std::make_exception_ptr(std::runtime_error("disk")); }
std::exception_ptr notReady() { return std::make_exception_ptr(AnalysisNotReady()); }

TEST(FocusAnalysisFeedFlagsTests, EachSituationShowsItsFlags) {
    enum class Shown { none, result, suspended };
    struct Case {
        const char* name;
        std::function<void(ScriptedRig&)> situation;
        Shown value;
        bool loading;
        bool failed;
        bool stale;
    };
    const Case cases[] = {
        {"before the first result of the day", [](ScriptedRig& rig) { rig.open(); }, Shown::none, true, false, false},
        {"before the first result, after a failure",
         [](ScriptedRig& rig) {
             rig.open();
             rig.fail(0, ordinaryError());
             rig.feed->schedule(true);
             rig.main.drain();
         },
         Shown::none, true, true, false},
        {"re-reading while today's result is shown",
         [](ScriptedRig& rig) {
             rig.shown();
             rig.feed->schedule(true);
             rig.main.drain();
         },
         Shown::result, false, false, true},
        {"after an accepted result", [](ScriptedRig& rig) { rig.shown(); }, Shown::result, false, false, false},
        {"after a failed read",
         [](ScriptedRig& rig) {
             rig.shown();
             rig.feed->schedule(true);
             rig.main.drain();
             rig.fail(1, ordinaryError());
         },
         Shown::suspended, false, true, true},
        {"after a not-ready read",
         [](ScriptedRig& rig) {
             rig.shown();
             rig.feed->schedule(true);
             rig.main.drain();
             rig.fail(1, notReady());
         },
         Shown::suspended, false, false, true},
        {"after a not-ready first read", [](ScriptedRig& rig) {
             rig.open();
             rig.fail(0, notReady());
         },
         Shown::none, true, false, false},
        {"after the popover closed",
         [](ScriptedRig& rig) {
             rig.shown();
             rig.feed->popoverClosed();
             rig.main.drain();
         },
         Shown::suspended, false, false, true},
        {"after the health changed",
         [](ScriptedRig& rig) {
             rig.shown();
             rig.feed->setHealthy(true);
         },
         Shown::suspended, false, false, true},
        {"after store preparation failed",
         [](ScriptedRig& rig) {
             rig.shown();
             rig.feed->loadingFailed();
         },
         Shown::suspended, false, true, true},
        {"after store preparation failed, nothing shown", [](ScriptedRig& rig) { rig.feed->loadingFailed(); },
         Shown::none, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedRig rig;
        c.situation(rig);
        const Result accepted = rig.result({storeA, 1});
        switch (c.value) {
            case Shown::none: EXPECT_FALSE(rig.feed->value->has_value()); break;
            case Shown::result: EXPECT_EQ(*rig.feed->value, accepted); break;
            case Shown::suspended: EXPECT_EQ(*rig.feed->value, accepted.suspended()); break;
        }
        EXPECT_EQ(*rig.feed->loading, c.loading);
        EXPECT_EQ(*rig.feed->failed, c.failed);
        EXPECT_EQ(*rig.feed->stale, c.stale);
    }
}

TEST(FocusAnalysisFeedTests, PublishedFieldsTellTheirObserversOnEveryAssignment) {
    ScriptedRig rig;
    std::vector<bool> loading;
    std::vector<bool> stale;
    int values = 0;
    rig.feed->loading.observe([&](const bool& flag) { loading.push_back(flag); });
    rig.feed->stale.observe([&](const bool& flag) { stale.push_back(flag); });
    rig.feed->value.observe([&](const auto&) { ++values; });
    rig.open();
    // The read cleared the absent value and set loading and stale, though none of them changed.
    EXPECT_EQ(loading, (std::vector<bool>{true}));
    EXPECT_EQ(stale, (std::vector<bool>{false}));
    EXPECT_EQ(values, 1);
    rig.answer(0, {storeA, 1});
    EXPECT_EQ(loading, (std::vector<bool>{true, false}));
    EXPECT_EQ(stale, (std::vector<bool>{false, false}));
    EXPECT_EQ(values, 2);
}

TEST(FocusAnalysisFeedTests, ReadsTodayWithTheCalendarKeyAndTheHealth) {
    ScriptedRig rig;
    rig.feed->setHealthy(true);
    rig.open();
    ASSERT_EQ(rig.loads(), 1u);
    const auto& load = rig.cache->loads[0];
    EXPECT_EQ(load.day, rig.today());
    EXPECT_EQ(load.at, rig.clock->now());
    EXPECT_EQ(load.calendar, "gregorian:Europe/Berlin");
    EXPECT_TRUE(load.healthy);
    EXPECT_EQ(rig.feed->lastRead(), rig.clock->continuous());
    EXPECT_EQ(FocusAnalysisFeed::calendarKey(Platform::Calendar("UTC")), "gregorian:UTC");
}

TEST(FocusAnalysisFeedTests, AnUpdateWaitsOutTheSpacingFromTheStartOfTheLastRead) {
    ScriptedRig rig;
    rig.shown();
    rig.clock->advance(10);
    rig.announce({storeA, 2});
    EXPECT_TRUE(rig.feed->pending());
    EXPECT_EQ(rig.loads(), 1u);
    rig.clock->advance(5);
    rig.announce({storeA, 3});
    rig.clock->advance(14.5);
    EXPECT_EQ(rig.loads(), 1u) << "the second update did not move the pending read";
    rig.clock->advance(0.5);
    ASSERT_EQ(rig.loads(), 2u);
    EXPECT_EQ(rig.cache->loads[1].at, rig.clock->now());
    EXPECT_EQ(*rig.feed->latest(), (Version{storeA, 3}));
}

TEST(FocusAnalysisFeedTests, AnImmediateRequestReplacesThePendingRead) {
    ScriptedRig rig;
    rig.shown();
    rig.clock->advance(10);
    rig.announce({storeA, 2});
    ASSERT_TRUE(rig.feed->pending());
    rig.feed->schedule(true);
    rig.main.drain();
    EXPECT_EQ(rig.loads(), 2u);
    rig.answer(1, {storeA, 2});
    rig.clock->advance(20);
    EXPECT_EQ(rig.loads(), 2u) << "the replaced read never starts";
}

TEST(FocusAnalysisFeedTests, UpdatesDuringAReadFoldIntoOneFollowUpThirtySecondsAfterItBegan) {
    ScriptedRig rig;
    rig.shown();
    rig.clock->advance(40);
    rig.feed->schedule(true);
    rig.main.drain();
    ASSERT_EQ(rig.loads(), 2u);
    const double began = *rig.feed->lastRead();
    for (std::int64_t revision : {2, 3, 4}) {
        rig.clock->advance(2);
        rig.announce({storeA, revision});
    }
    EXPECT_EQ(*rig.feed->latest(), (Version{storeA, 4}));
    EXPECT_TRUE(rig.feed->dirty());
    // The read was made from revision 4: it is shown.
    rig.answer(1, {storeA, 4});
    EXPECT_EQ((*rig.feed->value)->version, (Version{storeA, 4}));
    EXPECT_TRUE(rig.feed->pending());
    rig.clock->advance(began + 30 - rig.clock->continuous() - 0.25);
    EXPECT_EQ(rig.loads(), 2u);
    rig.clock->advance(0.25);
    EXPECT_EQ(rig.loads(), 3u);
}

TEST(FocusAnalysisFeedTests, AResultOlderThanTheLatestVersionOfItsStoreIsNotShown) {
    struct Case {
        const char* name;
        Version answered;
        bool shown;
    };
    for (const Case& c : {Case{"a lower revision of the same store", {storeA, 2}, false},
                          Case{"the latest revision", {storeA, 5}, true},
                          Case{"another store, lower revision", {storeB, 1}, true}}) {
        SCOPED_TRACE(c.name);
        ScriptedRig rig;
        const Result first = rig.shown({storeA, 1});
        rig.clock->advance(40);
        rig.feed->schedule(true);
        rig.main.drain();
        const double began = *rig.feed->lastRead();
        rig.announce({storeA, 5});
        rig.answer(1, c.answered);
        if (c.shown) {
            EXPECT_EQ((*rig.feed->value)->version, c.answered);
            EXPECT_EQ(*rig.feed->latest(), c.answered);
            EXPECT_FALSE(*rig.feed->stale);
        } else {
            EXPECT_EQ(*rig.feed->value, first);
            EXPECT_TRUE(*rig.feed->stale);
            EXPECT_EQ(*rig.feed->latest(), (Version{storeA, 5}));
        }
        // Either way one follow-up, spaced from the start of the finished read.
        EXPECT_FALSE(rig.feed->reading());
        EXPECT_TRUE(rig.feed->pending());
        rig.clock->advance(began + 30 - rig.clock->continuous());
        EXPECT_EQ(rig.loads(), 3u);
    }
}

TEST(FocusAnalysisFeedTests, AResultThatArrivesAfterItsDayIsDroppedAndTheNewDayIsReadAtOnce) {
    ScriptedRig rig;
    rig.open();
    const TimeRange first = rig.today();
    const Result late = rig.result({storeA, 1});
    rig.clock->advance(first.end - rig.clock->now() + 60);
    rig.cache->answer(0, late);
    rig.main.drain();
    EXPECT_FALSE(rig.feed->value->has_value());
    ASSERT_EQ(rig.loads(), 2u);
    EXPECT_EQ(rig.cache->loads[1].day, rig.today());
    EXPECT_NE(rig.today(), first);
    EXPECT_TRUE(*rig.feed->loading);
}

TEST(FocusAnalysisFeedTests, ANotReadyReadKeepsTheFailureFlagAndReadsAgainUnderTheSpacing) {
    for (bool failedBefore : {false, true}) {
        SCOPED_TRACE(failedBefore ? "failed before" : "not failed before");
        ScriptedRig rig;
        const Result first = rig.shown();
        if (failedBefore) rig.feed->loadingFailed();
        rig.clock->advance(40);
        rig.feed->schedule(true);
        rig.main.drain();
        const double began = *rig.feed->lastRead();
        rig.clock->advance(3);
        rig.fail(1, notReady());
        EXPECT_EQ(*rig.feed->failed, failedBefore);
        EXPECT_EQ(*rig.feed->value, first.suspended());
        EXPECT_TRUE(*rig.feed->stale);
        rig.clock->advance(began + 30 - rig.clock->continuous() - 0.5);
        EXPECT_EQ(rig.loads(), 2u);
        rig.clock->advance(0.5);
        EXPECT_EQ(rig.loads(), 3u);
    }
}

TEST(FocusAnalysisFeedTests, AnOrdinaryErrorSetsFailedUntilTheNextAcceptedResult) {
    ScriptedRig rig;
    rig.open();
    rig.fail(0, ordinaryError());
    EXPECT_TRUE(*rig.feed->failed);
    EXPECT_FALSE(*rig.feed->loading);
    // No retry of its own.
    rig.clock->advance(29);
    EXPECT_EQ(rig.loads(), 1u);
    rig.feed->schedule(true);
    rig.main.drain();
    EXPECT_TRUE(*rig.feed->failed) << "a retry keeps the failure up while it reads";
    rig.answer(1, {storeA, 1});
    EXPECT_FALSE(*rig.feed->failed);
    EXPECT_FALSE(*rig.feed->loading);
}

TEST(FocusAnalysisFeedTests, ThePollReadsEveryThirtySecondsOnlyWhenAutomatic) {
    ScriptedRig rig;
    rig.shown();
    EXPECT_TRUE(rig.feed->polling());
    rig.clock->advance(30);
    EXPECT_EQ(rig.loads(), 2u);
    rig.answer(1, {storeA, 1});
    rig.clock->advance(30);
    EXPECT_EQ(rig.loads(), 3u);
    rig.answer(2, {storeA, 1});
    rig.feed->popoverClosed();
    rig.main.drain();
    rig.clock->advance(300);
    EXPECT_EQ(rig.loads(), 3u) << "nothing reads while hidden";
    EXPECT_EQ(rig.clock->pendingTimers(), 0u);
}

TEST(FocusAnalysisFeedTests, WithoutAutomaticEveryUpdateReadsAtOnceAndNothingPolls) {
    ScriptedRig rig(false);
    rig.shown();
    EXPECT_FALSE(rig.feed->polling());
    rig.clock->advance(1);
    rig.announce({storeA, 2});
    EXPECT_EQ(rig.loads(), 2u);
    rig.answer(1, {storeA, 2});
    rig.clock->advance(1);
    rig.announce({storeA, 3});
    EXPECT_EQ(rig.loads(), 3u);
    rig.answer(2, {storeA, 3});
    rig.clock->advance(600);
    EXPECT_EQ(rig.loads(), 3u);
    EXPECT_EQ(rig.clock->pendingTimers(), 0u);
}

TEST(FocusAnalysisFeedTests, AnAnnouncedVersionEqualToTheLatestIsIgnored) {
    ScriptedRig rig;
    rig.shown({storeA, 1});
    rig.clock->advance(5);
    rig.announce({storeA, 1});
    EXPECT_FALSE(rig.feed->pending());
    EXPECT_EQ(rig.loads(), 1u);
}

TEST(FocusAnalysisFeedTests, StartingDuringAReadDropsItAndLaterUpdatesStillRead) {
    ScriptedRig rig;
    rig.open();
    ASSERT_TRUE(rig.feed->reading());
    // The cache is attached again while the popover is open and the first read runs.
    rig.feed->attach(rig.cache);
    rig.main.drain();
    ASSERT_EQ(rig.loads(), 2u);
    EXPECT_FALSE(rig.cache->held(0)) << "the earlier read was cancelled";
    rig.answer(1, {storeA, 1});
    EXPECT_TRUE(rig.feed->value->has_value());
    EXPECT_FALSE(rig.feed->reading());
    rig.announce({storeA, 2});
    EXPECT_TRUE(rig.feed->pending()) << "an update after the restart schedules a read";
    rig.clock->advance(30);
    EXPECT_EQ(rig.loads(), 3u);
}

TEST(FocusAnalysisFeedTests, AttachingAnotherCacheReadsThroughItWithoutCancellingTheEarlierOne) {
    ScriptedRig rig;
    rig.shown();
    auto second = std::make_shared<ScriptedCache>();
    rig.feed->attach(second);
    rig.main.drain();
    ASSERT_EQ(second->loads.size(), 1u);
    EXPECT_EQ(rig.loads(), 1u);
    second->answer(0, rig.result({storeA, 1}));
    rig.main.drain();
    EXPECT_FALSE(*rig.feed->stale);
    EXPECT_EQ(rig.cache->cancels, 0);
    rig.feed->memoryPressure();
    rig.main.drain();
    EXPECT_EQ(second->reclaims, 1);
    EXPECT_EQ(rig.cache->reclaims, 0);
}

TEST(FocusAnalysisFeedTests, ShutdownStopsEverythingAndCancelsTheCache) {
    ScriptedRig rig;
    rig.shown();
    rig.feed->schedule(true);
    rig.main.drain();
    rig.feed->shutdown();
    rig.main.drain();
    EXPECT_FALSE(rig.feed->visible());
    EXPECT_FALSE(rig.feed->hasCache());
    EXPECT_EQ(rig.cache->cancels, 1);
    EXPECT_FALSE(rig.cache->held(1));
    EXPECT_EQ(*rig.feed->value, rig.result({storeA, 1}).suspended());
    rig.feed->popoverShown();
    rig.main.drain();
    EXPECT_EQ(rig.loads(), 2u) << "without a cache nothing reads";
}

TEST(FocusAnalysisFeedTests, ADestroyedFeedLetsItsTasksEndWithoutEffect) {
    ScriptedRig rig;
    rig.open();
    std::weak_ptr<FocusAnalysisFeed> weak = rig.feed;
    rig.feed.reset();
    EXPECT_TRUE(weak.expired());
    rig.main.drain();
    rig.clock->advance(120);
    EXPECT_EQ(rig.loads(), 1u);
}

// The feed over the runtime's cache and a real store, whose reads finish only when the test runs
// the store's executor. Not automatic, so that moving the clock starts nothing by itself.
class FocusAnalysisFeedStoreTest : public ::testing::Test, protected LocalStore::Testing::FocusFixture {
protected:
    FocusAnalysisFeedStoreTest() {
        feed = FocusAnalysisFeed::make(
            {.main = main.executor(), .clock = mainClock, .calendar = calendar, .automatic = false});
        feed->setHealthy(true);
    }
    ~FocusAnalysisFeedStoreTest() override {
        feed.reset();
        settle();
    }

    // Runs both executors until neither has anything ready: every read started completes.
    void settle() {
        while (executor.drain() + main.drain() > 0) {
        }
    }
    // Lets the feed start what it asked for without letting the store answer.
    void startReads() { main.drain(); }
    void attach() { feed->attach(FocusAnalysisFeed::cacheOver(store, executor.executor())); }
    TimeRange today() const { return TodayActivity::day(mainClock->now(), calendar); }
    Version storeVersion() { return LocalStore::Testing::awaited(executor, store->analysisVersion()); }

    Platform::FixedCurrentTimeZone zone{"Europe/Berlin"};
    Platform::Calendar calendar{"Europe/Berlin"};
    Platform::ManualExecutor main;
    std::shared_ptr<Platform::VirtualClock> mainClock = std::make_shared<Platform::VirtualClock>(
        Platform::VirtualClock::Parameters{
            .now = LocalStore::Testing::at(2 * focusAnalysisFeedHour), .continuous = 100, .executor = &main});
    std::shared_ptr<FocusAnalysisFeed> feed;
};

TEST_F(FocusAnalysisFeedStoreTest, OpeningBeforeTheCacheReadsNothingAndAttachingWhileOpenReadsAtOnce) {
    material(0, "report", 600);
    feed->popoverShown();
    settle();
    EXPECT_FALSE(feed->reading());
    EXPECT_FALSE(feed->value->has_value());
    EXPECT_TRUE(*feed->loading);
    attach();
    startReads();
    EXPECT_TRUE(feed->reading());
    settle();
    ASSERT_TRUE(feed->value->has_value());
    EXPECT_EQ((*feed->value)->day, today());
    EXPECT_EQ((*feed->value)->version, storeVersion());
    EXPECT_FALSE(*feed->loading);
    EXPECT_FALSE(*feed->stale);
}

TEST_F(FocusAnalysisFeedStoreTest, OpeningAgainWithTodaysResultReReadsWithTheValueShownAsStale) {
    attach();
    feed->popoverShown();
    settle();
    feed->popoverClosed();
    ASSERT_TRUE(*feed->stale);
    mainClock->advance(5);
    feed->popoverShown();
    startReads();
    EXPECT_TRUE(feed->reading());
    EXPECT_TRUE(feed->value->has_value());
    EXPECT_FALSE(*feed->loading);
    EXPECT_TRUE(*feed->stale);
    settle();
    EXPECT_FALSE(*feed->stale);
    EXPECT_EQ((*feed->value)->asOf, mainClock->now());
}

TEST_F(FocusAnalysisFeedStoreTest, OpeningAfterMidnightClearsYesterdaysValueBeforeReading) {
    attach();
    feed->popoverShown();
    settle();
    feed->popoverClosed();
    const TimeRange yesterday = today();
    mainClock->advance(yesterday.end - mainClock->now() + focusAnalysisFeedHour);
    std::vector<bool> hadValueWhenLoading;
    feed->loading.observe([&](const bool&) { hadValueWhenLoading.push_back(feed->value->has_value()); });
    feed->popoverShown();
    startReads();
    EXPECT_FALSE(feed->value->has_value());
    EXPECT_TRUE(*feed->loading);
    EXPECT_FALSE(*feed->stale);
    EXPECT_EQ(hadValueWhenLoading, (std::vector<bool>{false}));
    settle();
    ASSERT_TRUE(feed->value->has_value());
    EXPECT_EQ((*feed->value)->day, today());
}

TEST_F(FocusAnalysisFeedStoreTest, ClosingDuringAReadKeepsTheValueSuspendedAndDropsTheResult) {
    material(0, "report", 600);
    attach();
    feed->popoverShown();
    settle();
    const Result first = **feed->value;
    mainClock->advance(60);
    feed->schedule(true);
    startReads();
    ASSERT_TRUE(feed->reading());
    feed->popoverClosed();
    settle();
    EXPECT_EQ(*feed->value, first.suspended());
    EXPECT_TRUE(*feed->stale);
    EXPECT_FALSE(feed->reading());
}

TEST_F(FocusAnalysisFeedStoreTest, AHealthChangeDuringAReadReadsAgainAtOnceWithTheNewHealth) {
    material(0, "report", 600);
    attach();
    feed->popoverShown();
    settle();
    for (bool healthy : {false, true}) {
        SCOPED_TRACE(healthy ? "becomes healthy" : "becomes unhealthy");
        const Result shown = **feed->value;
        mainClock->advance(60);
        feed->schedule(true);
        startReads();
        ASSERT_TRUE(feed->reading());
        const std::uint64_t generation = feed->generation();
        feed->setHealthy(healthy);
        EXPECT_EQ(feed->generation(), generation + 1);
        EXPECT_EQ(*feed->value, shown.suspended());
        EXPECT_TRUE(*feed->stale);
        EXPECT_FALSE(feed->reading()) << "the read was cancelled";
        startReads();
        EXPECT_TRUE(feed->reading()) << "a new read started at once";
        settle();
        ASSERT_TRUE(feed->value->has_value());
        // Read healthy, the day runs to now; read unhealthy, it stays where it was last shown.
        if (healthy) {
            EXPECT_EQ((*feed->value)->asOf, mainClock->now());
        } else {
            EXPECT_EQ((*feed->value)->asOf, shown.asOf);
        }
        EXPECT_FALSE(*feed->stale);
    }
}

TEST_F(FocusAnalysisFeedStoreTest, AFailingStoreSetsFailedAndTheNextAcceptedReadClearsIt) {
    attach();
    {
        ::Testing::FaultVfs::Scope faults({::Testing::FaultVfs::Operation::lock, SQLITE_IOERR_LOCK, 0, {}});
        feed->popoverShown();
        settle();
    }
    EXPECT_TRUE(*feed->failed);
    EXPECT_FALSE(*feed->loading);
    EXPECT_FALSE(feed->value->has_value());
    feed->schedule(true);
    settle();
    EXPECT_FALSE(*feed->failed);
    EXPECT_TRUE(feed->value->has_value());
}

TEST_F(FocusAnalysisFeedStoreTest, MemoryPressureDropsTheValueOnlyWhileClosed) {
    attach();
    feed->popoverShown();
    settle();
    feed->memoryPressure();
    settle();
    EXPECT_TRUE(feed->value->has_value());
    EXPECT_FALSE(*feed->loading);
    feed->popoverClosed();
    feed->memoryPressure();
    settle();
    EXPECT_FALSE(feed->value->has_value());
    EXPECT_TRUE(*feed->loading);
}

TEST_F(FocusAnalysisFeedStoreTest, ACalendarChangeDropsTheRunningReadAndReadsTheNewDayAtOnce) {
    attach();
    feed->popoverShown();
    settle();
    mainClock->advance(5);
    feed->schedule(true);
    startReads();
    ASSERT_TRUE(feed->reading());
    const std::uint64_t generation = feed->generation();
    {
        Platform::FixedCurrentTimeZone moved("Asia/Tokyo");
        feed->calendarChanged();
    }
    const Platform::Calendar tokyo("Asia/Tokyo");
    EXPECT_EQ(feed->calendar(), tokyo);
    EXPECT_EQ(feed->generation(), generation + 1);
    EXPECT_FALSE(feed->reading());
    // Without a last read, the next read an update asks for starts at once.
    EXPECT_FALSE(feed->lastRead());
    EXPECT_FALSE(feed->latest());
    EXPECT_FALSE(feed->value->has_value());
    EXPECT_TRUE(*feed->loading);
    settle();
    ASSERT_TRUE(feed->value->has_value());
    EXPECT_EQ((*feed->value)->day, TodayActivity::day(mainClock->now(), tokyo));
    EXPECT_EQ(*feed->latest(), storeVersion());
}

TEST_F(FocusAnalysisFeedStoreTest, ARecordedBatchIsReadThroughTheUpdateStream) {
    attach();
    feed->popoverShown();
    settle();
    const Version before = storeVersion();
    material(10, "more", 60);
    ASSERT_NE(storeVersion(), before);
    settle();
    EXPECT_EQ(*feed->latest(), storeVersion());
    EXPECT_EQ((*feed->value)->version, storeVersion());
}

}  // namespace
}  // namespace MacHost
