#include "Runtime/FocusAnalysisCache.hpp"

#include "LocalStore/Database/StoreError.hpp"
#include "LocalStore/Focus/FocusTestSupport.hpp"
#include "LocalStore/Store/StoreTestSupport.hpp"
#include "Platform/Concurrency/CancellationError.hpp"
#include "Platform/Concurrency/Suspension.hpp"
#include "Support/FaultVfs.hpp"

#include <asio/thread_pool.hpp>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <future>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

namespace Runtime {
namespace {

using namespace LocalStore::Testing;
using Domain::AnalysisNotReady;
using Domain::FocusAnalysis;
using Domain::TimeRange;
using Platform::CancellationError;
using Platform::Instant;

constexpr double hour = 3600;
constexpr std::uint64_t unlimited = std::numeric_limits<std::uint64_t>::max();
const std::string calendar = "gregorian:Europe/Berlin";

// The store as reader, whose reads may be held back after the store has answered: while the gate
// is closed, each read waits for open() (a cancellation of the read ends that wait unless the gate
// ignores cancellations).
class GatedStore final : public Domain::FocusAnalysisReading {
public:
    explicit GatedStore(std::shared_ptr<LocalStore::Store> store) : store_(std::move(store)) {}

    bool closed = false;
    bool ignoresCancellation = false;

    Platform::Awaitable<FocusAnalysis::Source> analysisSource(TimeRange day, Instant at) override {
        FocusAnalysis::Source source = co_await store_->analysisSource(day, at);
        if (closed) {
            const bool ignoring = ignoresCancellation;
            auto waiting = Platform::suspend<void>([this, ignoring](std::shared_ptr<Platform::Resumer<void>> resumer) {
                if (ignoring) resumer->ignoreCancellation();
                std::lock_guard lock(mutex_);
                waiting_.push_back(std::move(resumer));
            });
            co_await std::move(waiting);
        }
        co_return source;
    }
    // Runs before each version query when set.
    std::function<void()> beforeVersion;

    Platform::Awaitable<FocusAnalysis::Version> analysisVersion() override {
        if (beforeVersion) beforeVersion();
        return store_->analysisVersion();
    }
    Platform::Awaitable<FocusAnalysis::Updates> analysisUpdates() override { return store_->analysisUpdates(); }

    // Lets the held reads go on and leaves the gate open.
    void open() {
        std::vector<std::shared_ptr<Platform::Resumer<void>>> waiting;
        {
            std::lock_guard lock(mutex_);
            waiting.swap(waiting_);
        }
        closed = false;
        for (auto& resumer : waiting) resumer->resume(Platform::Outcome<void>::success());
    }
    std::size_t held() {
        std::lock_guard lock(mutex_);
        return waiting_.size();
    }

private:
    std::shared_ptr<LocalStore::Store> store_;
    std::mutex mutex_;
    std::vector<std::shared_ptr<Platform::Resumer<void>>> waiting_;
};

// A real store with one recorded frame of the day, read through a gate by the cache under test.
class FocusAnalysisCacheTest : public ::testing::Test, protected LocalStore::Testing::FocusFixture {
protected:
    const TimeRange day{at(-hour), at(23 * hour)};
    const TimeRange nextDay{at(23 * hour), at(47 * hour)};
    std::shared_ptr<GatedStore> reader;
    std::shared_ptr<FocusAnalysisCache> cache;

    void SetUp() override {
        material(0, "report", 600);
        reader = std::make_shared<GatedStore>(store);
        makeCache(unlimited);
    }
    void makeCache(std::uint64_t budget) { cache = FocusAnalysisCache::create(reader, budget, executor.executor()); }

    // A load started on the executor, not yet run.
    Platform::Task<FocusAnalysis::Result> start(TimeRange range, Instant instant, bool healthy = true) {
        return Platform::spawn(executor.executor(), cache->load(range, instant, calendar, healthy));
    }
    FocusAnalysis::Result load(TimeRange range, Instant instant, bool healthy = true) {
        return awaited(executor, cache->load(range, instant, calendar, healthy));
    }
    void run(Platform::Awaitable<void> operation) {
        auto task = Platform::spawn(executor.executor(), std::move(operation));
        executor.drain();
        EXPECT_TRUE(task.isDone());
    }
    // What a finished load gave: its result, or its failure thrown again here.
    FocusAnalysis::Result outcome(const Platform::Task<FocusAnalysis::Result>& task) {
        EXPECT_TRUE(task.isDone());
        auto settled = awaited(executor, settle(task));
        return std::move(settled).take();
    }
    static Platform::Awaitable<Platform::Outcome<FocusAnalysis::Result>> settle(
        Platform::Task<FocusAnalysis::Result> task) {
        try {
            co_return Platform::Outcome<FocusAnalysis::Result>::success(co_await task.value());
        } catch (...) {
            co_return Platform::Outcome<FocusAnalysis::Result>::failure(std::current_exception());
        }
    }
    // Records another frame, which changes the analysis version.
    void changeVersion() {
        const FocusAnalysis::Version before = awaited(executor, store->analysisVersion());
        material(1200, "more", 60);
        ASSERT_NE(awaited(executor, store->analysisVersion()), before);
    }
    void expectCounters(std::int64_t builds, std::int64_t hits, std::int64_t evictions, std::int64_t discarded) {
        EXPECT_EQ(cache->builds(), builds);
        EXPECT_EQ(cache->hits(), hits);
        EXPECT_EQ(cache->evictions(), evictions);
        EXPECT_EQ(cache->discarded(), discarded);
    }
};

TEST_F(FocusAnalysisCacheTest, TwoLoadsOfOneDayShareOneRead) {
    auto first = start(day, at(3 * hour));
    auto second = start(day, at(3 * hour));
    executor.drain();
    EXPECT_EQ(outcome(first).day, day);
    EXPECT_EQ(outcome(second).day, day);
    EXPECT_EQ(outcome(second).asOf, at(3 * hour));
    expectCounters(1, 0, 0, 0);
}

TEST_F(FocusAnalysisCacheTest, AHeldSourceIsProjectedAgainWhileTheVersionStands) {
    struct Case {
        const char* name;
        double later;
        bool healthy;
        std::int64_t builds;
        std::int64_t hits;
        double asOf;
    };
    for (const Case& c : {Case{"a later instant", 5 * hour, true, 1, 1, 5 * hour},
                          Case{"not healthy: frozen at the held result", 5 * hour, false, 1, 1, 3 * hour},
                          Case{"an instant before the source", 2 * hour, true, 2, 0, 2 * hour}}) {
        SCOPED_TRACE(c.name);
        makeCache(unlimited);
        const FocusAnalysis::Result held = load(day, at(3 * hour));
        ASSERT_EQ(held.asOf, at(3 * hour));
        const FocusAnalysis::Result result = load(day, at(c.later), c.healthy);
        EXPECT_EQ(result.asOf, at(c.asOf));
        expectCounters(c.builds, c.hits, 0, 0);
    }
}

TEST_F(FocusAnalysisCacheTest, AnotherCalendarIsAnotherKey) {
    load(day, at(3 * hour));
    awaited(executor, cache->load(day, at(4 * hour), "gregorian:UTC", true));
    expectCounters(2, 0, 0, 0);
}

TEST_F(FocusAnalysisCacheTest, ALoadOfAnotherDaySupersedesTheReadInFlight) {
    struct Case {
        const char* name;
        bool readIgnoresCancellation;
        bool dayHeld;
    };
    for (const Case& c : {Case{"the read ends cancelled", false, false},
                          Case{"the read still delivers", true, false},
                          Case{"the read delivers and the day is held", true, true}}) {
        SCOPED_TRACE(c.name);
        makeCache(unlimited);
        if (c.dayHeld) load(day, at(3 * hour));
        reader->closed = true;
        reader->ignoresCancellation = c.readIgnoresCancellation;
        // Before the held source's instant: a miss.
        auto first = start(day, at(2 * hour));
        executor.drain();
        ASSERT_EQ(reader->held(), 1u);
        auto second = start(nextDay, at(30 * hour));
        executor.drain();
        reader->open();
        executor.drain();
        EXPECT_EQ(outcome(second).day, nextDay);
        if (!c.readIgnoresCancellation) {
            EXPECT_THROW(outcome(first), CancellationError);
            expectCounters(2, 0, 0, 0);
        } else if (!c.dayHeld) {
            EXPECT_THROW(outcome(first), AnalysisNotReady);
            expectCounters(2, 0, 0, 1);
        } else {
            const FocusAnalysis::Result result = outcome(first);
            EXPECT_EQ(result.day, day);
            EXPECT_EQ(result.asOf, at(2 * hour)) << "the held source at the instant asked for";
            expectCounters(3, 0, 0, 1);
        }
    }
}

TEST_F(FocusAnalysisCacheTest, AVersionChangedDuringTheReadIsRefusedAndTheNextLoadReadsAgain) {
    reader->closed = true;
    auto first = start(day, at(3 * hour));
    executor.drain();
    changeVersion();
    reader->open();
    executor.drain();
    EXPECT_THROW(outcome(first), AnalysisNotReady);
    expectCounters(1, 0, 0, 1);
    EXPECT_EQ(load(day, at(3 * hour)).day, day);
    expectCounters(2, 0, 0, 1);
}

TEST_F(FocusAnalysisCacheTest, AVersionChangedDuringAHitIsRefusedAndKeepsTheHeldDay) {
    const FocusAnalysis::Result held = load(day, at(3 * hour));
    int queries = 0;
    reader->beforeVersion = [&] {
        // The second query of the hit, after its projection.
        if (++queries == 2) material(1200, "more", 60);
    };
    auto hit = start(day, at(5 * hour));
    executor.drain();
    EXPECT_THROW(outcome(hit), AnalysisNotReady);
    expectCounters(1, 1, 0, 1);
    reader->beforeVersion = nullptr;
    const FocusAnalysis::Result next = load(day, at(5 * hour));
    EXPECT_NE(next.version, held.version);
    expectCounters(2, 1, 0, 1);
}

TEST_F(FocusAnalysisCacheTest, AHitAcrossAVersionChangeIsNotAHit) {
    load(day, at(3 * hour));
    changeVersion();
    load(day, at(4 * hour));
    expectCounters(2, 0, 0, 0);
}

TEST_F(FocusAnalysisCacheTest, ASourceIsHeldOnlyWithinTheBudget) {
    const std::uint64_t bytes = awaited(executor, store->analysisSource(day, at(3 * hour))).estimatedBytes();
    struct Case {
        std::uint64_t budget;
        std::int64_t builds;
        std::int64_t hits;
        std::int64_t evictions;
    };
    for (const Case& c : {Case{bytes - 1, 2, 0, 2}, Case{bytes, 1, 1, 0}}) {
        SCOPED_TRACE(c.budget);
        makeCache(c.budget);
        EXPECT_EQ(load(day, at(3 * hour)).asOf, at(3 * hour));
        const FocusAnalysis::Result later = load(day, at(4 * hour));
        EXPECT_EQ(later.asOf, at(4 * hour));
        expectCounters(c.builds, c.hits, c.evictions, 0);
    }
}

TEST_F(FocusAnalysisCacheTest, AReclaimCountsAlwaysAndAReadInFlightFillsTheCacheAgain) {
    run(cache->reclaim());
    expectCounters(0, 0, 1, 0);

    load(day, at(3 * hour));
    run(cache->reclaim());
    load(day, at(4 * hour));
    expectCounters(1 + 1, 0, 2, 0);

    reader->closed = true;
    auto reading = start(day, at(2 * hour));
    executor.drain();
    run(cache->reclaim());
    reader->open();
    executor.drain();
    EXPECT_EQ(outcome(reading).asOf, at(2 * hour));
    load(day, at(5 * hour));
    expectCounters(3, 1, 3, 0);
}

TEST_F(FocusAnalysisCacheTest, CancelEndsBothWaitersAndALaterLoadReadsAgain) {
    for (const bool readIgnoresCancellation : {false, true}) {
        SCOPED_TRACE(readIgnoresCancellation);
        makeCache(unlimited);
        reader->closed = true;
        reader->ignoresCancellation = readIgnoresCancellation;
        auto first = start(day, at(3 * hour));
        auto second = start(day, at(3 * hour));
        executor.drain();
        run(cache->cancel());
        reader->open();
        executor.drain();
        if (readIgnoresCancellation) {
            EXPECT_THROW(outcome(first), AnalysisNotReady);
            EXPECT_THROW(outcome(second), AnalysisNotReady);
            expectCounters(1, 0, 0, 2);
        } else {
            EXPECT_THROW(outcome(first), CancellationError);
            EXPECT_THROW(outcome(second), CancellationError);
            expectCounters(1, 0, 0, 0);
        }
        EXPECT_EQ(load(day, at(3 * hour)).day, day);
        EXPECT_EQ(cache->builds(), 2);
    }
}

TEST_F(FocusAnalysisCacheTest, AFailingReadAnswersWithTheCurrentHeldResultOfItsDay) {
    struct Case {
        const char* name;
        std::uint64_t budget;
        bool healthy;
    };
    for (const Case& c : {Case{"the held source projected again", unlimited, true},
                          Case{"the held source, not healthy", unlimited, false},
                          Case{"the held result", 0, true},
                          Case{"the held result, suspended", 0, false}}) {
        SCOPED_TRACE(c.name);
        makeCache(c.budget);
        const FocusAnalysis::Result held = load(day, at(3 * hour));
        FocusAnalysis::Result result;
        {
            ::Testing::FaultVfs::Scope faults({::Testing::FaultVfs::Operation::lock, SQLITE_IOERR_LOCK, 0, {}});
            // Before the held source's instant, so that the load reads.
            result = load(day, at(2 * hour), c.healthy);
        }
        if (c.budget == 0) {
            EXPECT_EQ(result, c.healthy ? held : held.suspended());
        } else {
            const FocusAnalysis::Source source = awaited(executor, store->analysisSource(day, at(3 * hour)));
            EXPECT_EQ(result, FocusAnalysis::project(source, c.healthy ? at(2 * hour) : held.asOf, c.healthy));
        }
        EXPECT_EQ(cache->builds(), 2);
    }
}

TEST_F(FocusAnalysisCacheTest, AFailingReadIsPassedOnWithoutAHeldResultOfItsDay) {
    load(nextDay, at(30 * hour));
    {
        ::Testing::FaultVfs::Scope faults({::Testing::FaultVfs::Operation::lock, SQLITE_IOERR_LOCK, 0, {}});
        auto failing = start(day, at(3 * hour));
        executor.drain();
        EXPECT_THROW(outcome(failing), LocalStore::StoreError);
    }
    EXPECT_EQ(load(day, at(3 * hour)).day, day) << "the failed read is not joined again";
    expectCounters(3, 0, 0, 0);
}

TEST_F(FocusAnalysisCacheTest, ACancelledCallerLeavesTheReadToTheOtherWaiter) {
    reader->closed = true;
    auto first = start(day, at(3 * hour));
    auto second = start(day, at(3 * hour));
    executor.drain();
    first.cancel();
    executor.drain();
    reader->open();
    executor.drain();
    EXPECT_THROW(outcome(first), CancellationError);
    EXPECT_EQ(outcome(second).day, day);
    expectCounters(1, 0, 0, 0);
}

TEST_F(FocusAnalysisCacheTest, UpdatesAreTheStoresVersions) {
    const FocusAnalysis::Updates updates = awaited(executor, cache->updates());
    EXPECT_EQ(updates.version, awaited(executor, store->analysisVersion()));
    Consumer<FocusAnalysis::Version> changes(executor, updates.changes);
    changeVersion();
    executor.drain();
    EXPECT_EQ(changes.taken(), std::vector<FocusAnalysis::Version>{awaited(executor, store->analysisVersion())});
}

Platform::Awaitable<void> loadInto(std::shared_ptr<FocusAnalysisCache> cache, TimeRange day, Instant at,
                                   std::promise<FocusAnalysis::Result>* result) {
    try {
        result->set_value(co_await cache->load(day, at, calendar, true));
    } catch (...) {
        result->set_exception(std::current_exception());
    }
}

// Loads from two threads while the store and the reads run on a pool: each gets the day's analysis.
TEST(FocusAnalysisCacheThreads, LoadsFromTwoThreadsShareTheCache) {
    TemporaryDirectory directory;
    asio::thread_pool pool(2);
    auto clock = std::make_shared<Platform::VirtualClock>(Platform::VirtualClock::Parameters{.now = at(0)});
    auto store = LocalStore::Store::open({.url = directory / "activity.sqlite",
                                          .registry = {},
                                          .executor = asio::make_strand(pool.get_executor()),
                                          .clock = clock});
    auto cache = FocusAnalysisCache::create(store, unlimited, pool.get_executor());
    const TimeRange day{at(-hour), at(23 * hour)};
    std::vector<std::promise<FocusAnalysis::Result>> results(2 * 3);
    std::vector<std::future<FocusAnalysis::Result>> futures;
    for (auto& result : results) futures.push_back(result.get_future());
    std::vector<std::thread> threads;
    for (int thread = 0; thread < 2; ++thread) {
        threads.emplace_back([&, thread] {
            for (int round = 0; round < 3; ++round) {
                const auto index = static_cast<std::size_t>(thread * 3 + round);
                Platform::spawn(pool.get_executor(), loadInto(cache, day, at(hour * (1 + round)), &results[index]));
                futures[index].wait();
            }
        });
    }
    for (auto& thread : threads) thread.join();
    // One key and an unchanged store: a load whose read was replaced answers from the held day.
    for (auto& future : futures) EXPECT_EQ(future.get().day, day);
    pool.join();
}

}  // namespace
}  // namespace Runtime
