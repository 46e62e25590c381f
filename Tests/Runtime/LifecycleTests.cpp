// The runtime's start and stop on a scripted capture side and a real store, in virtual time: the
// order of start's work, what a failing start leaves, stop on a runtime never started, and the
// first-come-first-served turns of the steps.

#include "Runtime/Runtime.hpp"
#include "Runtime/Support/RuntimeHarness.hpp"

#include "LocalStore/Focus/FocusTestSupport.hpp"
#include "LocalStore/Store/StoreTestSupport.hpp"
#include "LocalStore/Frames/CaptureBatchTestSupport.hpp"
#include "Support/FaultVfs.hpp"

#include <asio/thread_pool.hpp>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <future>
#include <optional>
#include <set>
#include <thread>
#include <stdexcept>
#include <string>
#include <vector>

namespace Runtime::Testing {
namespace {

using Platform::Instant;

// What the store holds of one frame.
struct Stored {
    std::int64_t frameID = 0;
    Instant capturedAt;
    Instant validThrough;
    std::vector<std::string> gaps;
    LocalStore::ParseStatus status = LocalStore::ParseStatus::pending;
};

class LifecycleTest : public ::testing::Test {
protected:
    RuntimeHarness harness{LocalStore::Testing::capturedAt};
    std::shared_ptr<Runtime> runtime = harness.makeRuntime();
    Runtime& state = RuntimeProbe::state(runtime);

    // Every frame of the store, oldest first.
    std::vector<Stored> frames() {
        std::vector<Stored> result;
        for (const auto& found : LocalStore::Testing::storedFrames(*harness.store)) {
            result.push_back({found.frameID, found.capturedAt, found.validThrough, found.gaps, found.status});
        }
        return result;
    }
    std::vector<std::vector<std::string>> gapsOfFrames() {
        std::vector<std::vector<std::string>> result;
        for (const Stored& frame : frames()) result.push_back(frame.gaps);
        return result;
    }

    // Runs `operation` to its end and gives its error, if any.
    std::exception_ptr attempt(Platform::Awaitable<void> operation) {
        auto task = Platform::spawn(harness.executor.executor(), std::move(operation));
        harness.executor.drain();
        EXPECT_TRUE(task.isDone()) << "the operation still waits";
        std::exception_ptr error;
        auto outcome = [](Platform::Task<void> task, std::exception_ptr* error) -> Platform::Awaitable<void> {
            try {
                co_await task.value();
            } catch (...) {
                *error = std::current_exception();
            }
        };
        Platform::spawn(harness.executor.executor(), outcome(task, &error));
        harness.executor.drain();
        return error;
    }

    // Ends the loops a start made, so that the test leaves nothing running.
    void TearDown() override {
        if (runtime) {
            EXPECT_EQ(attempt(runtime->stop()), nullptr);
        }
    }
};

TEST_F(LifecycleTest, StartWorksInItsOrderAndLeavesTheRestartBatchUnacknowledged) {
    RuntimeProbe::latest(state) = LocalStore::Observation{};
    RuntimeProbe::failure(state) = "LocalStore.StoreError 5";
    RuntimeProbe::storeFailed(state) = true;
    RuntimeProbe::captureFailed(state) = true;
    const std::int64_t epoch = RuntimeProbe::epoch(state);
    const Instant t = harness.clock->now();

    ASSERT_EQ(attempt(runtime->start()), nullptr);

    const std::vector<Stored> stored = frames();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].gaps, std::vector<std::string>{"restart"});
    EXPECT_EQ(stored[0].capturedAt, t);
    EXPECT_EQ(stored[0].validThrough, t);
    EXPECT_TRUE(harness.capture->acknowledged().empty()) << "the capture never delivered the restart batch";

    EXPECT_EQ(harness.capture->starts(), 1);
    EXPECT_TRUE(RuntimeProbe::running(state));
    EXPECT_FALSE(RuntimeProbe::storeFailed(state));
    EXPECT_FALSE(RuntimeProbe::captureFailed(state));
    EXPECT_EQ(RuntimeProbe::failure(state), std::nullopt);
    EXPECT_EQ(RuntimeProbe::latest(state), std::nullopt);
    EXPECT_EQ(RuntimeProbe::lastEvaluation(state), Instant::distantPast());
    EXPECT_EQ(RuntimeProbe::lastRetention(state), t);
    EXPECT_EQ(RuntimeProbe::lastRawCleanup(state), t);
    EXPECT_EQ(RuntimeProbe::epoch(state), epoch + 1);

    const RuntimeProbe::Loops loops = RuntimeProbe::loops(state);
    ASSERT_TRUE(loops.receiver && loops.worker && loops.timer);
    EXPECT_FALSE(loops.receiver->isDone());
    EXPECT_FALSE(loops.worker->isDone());
    EXPECT_FALSE(loops.timer->isDone());

    EXPECT_EQ(RuntimeProbe::snapshot(state).updatedAt, t);
    EXPECT_TRUE(RuntimeProbe::snapshot(state).running);
}

TEST_F(LifecycleTest, StartOnARunningRuntimeOnlyPostponesRetention) {
    ASSERT_EQ(attempt(runtime->start()), nullptr);
    const RuntimeSnapshot published = RuntimeProbe::snapshot(state);
    const std::int64_t epoch = RuntimeProbe::epoch(state);
    const RuntimeProbe::Loops loops = RuntimeProbe::loops(state);

    harness.clock->advance(0.5);
    ASSERT_EQ(attempt(runtime->start()), nullptr);

    EXPECT_EQ(RuntimeProbe::lastRetention(state), harness.clock->now());
    EXPECT_EQ(RuntimeProbe::lastRawCleanup(state), published.updatedAt);
    EXPECT_EQ(RuntimeProbe::epoch(state), epoch);
    EXPECT_EQ(frames().size(), 1u) << "no second restart batch";
    EXPECT_EQ(harness.capture->starts(), 1);
    EXPECT_EQ(RuntimeProbe::snapshot(state).updatedAt, published.updatedAt) << "nothing published";
    EXPECT_FALSE(RuntimeProbe::loops(state).receiver->isDone());
    EXPECT_FALSE(loops.receiver->isDone()) << "the first receiver still reads";
}

TEST_F(LifecycleTest, AFailingCaptureStartLeavesTheRestartBatchStoredAndTheRuntimeStopped) {
    const Instant constructed = RuntimeProbe::snapshot(state).updatedAt;
    const std::int64_t epoch = RuntimeProbe::epoch(state);
    harness.capture->failNextStart(std::make_exception_ptr(std::runtime_error("no recorder")));

    const std::exception_ptr error = attempt(runtime->start());

    ASSERT_NE(error, nullptr);
    try {
        std::rethrow_exception(error);
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "no recorder");
    }
    EXPECT_EQ(gapsOfFrames(), (std::vector<std::vector<std::string>>{{"restart"}}));
    EXPECT_FALSE(RuntimeProbe::running(state));
    EXPECT_FALSE(RuntimeProbe::hasLoops(state));
    EXPECT_EQ(RuntimeProbe::epoch(state), epoch + 1);
    EXPECT_EQ(RuntimeProbe::snapshot(state).updatedAt, constructed) << "nothing published";
    EXPECT_FALSE(RuntimeProbe::stepActive(state));

    // The turn was handed back: the runtime starts on the next try.
    ASSERT_EQ(attempt(runtime->start()), nullptr);
    EXPECT_TRUE(RuntimeProbe::running(state));
}

TEST_F(LifecycleTest, AFailingActivityRecoveryFailsStartBeforeAnythingIsStored) {
    const Instant constructed = RuntimeProbe::snapshot(state).updatedAt;
    std::exception_ptr error;
    {
        ::Testing::FaultVfs::Scope faults({::Testing::FaultVfs::Operation::lock, SQLITE_IOERR_LOCK, 0, {}});
        error = attempt(runtime->start());
    }
    EXPECT_NE(error, nullptr);
    EXPECT_TRUE(frames().empty());
    EXPECT_EQ(harness.capture->starts(), 0);
    EXPECT_FALSE(RuntimeProbe::running(state));
    EXPECT_FALSE(RuntimeProbe::hasLoops(state));
    EXPECT_EQ(RuntimeProbe::snapshot(state).updatedAt, constructed);
    EXPECT_FALSE(RuntimeProbe::stepActive(state));
}

TEST_F(LifecycleTest, StopOnARuntimeNeverStartedStopsTheCaptureRecordsAShutdownAndPublishesEachTime) {
    harness.run(harness.capture->start());
    auto updates = runtime->updates();

    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        harness.clock->advance(1);
        const Instant t = harness.clock->now();
        ASSERT_EQ(attempt(runtime->stop()), nullptr);

        EXPECT_FALSE(harness.capture->running());
        const std::vector<Stored> stored = frames();
        ASSERT_EQ(stored.size(), static_cast<std::size_t>(round));
        EXPECT_EQ(stored.back().gaps, std::vector<std::string>{"shutdown"});
        EXPECT_EQ(stored.back().capturedAt, t);
        EXPECT_EQ(stored.back().validThrough, t);
        const std::optional<RuntimeSnapshot> published = harness.run(updates.next());
        ASSERT_TRUE(published);
        EXPECT_FALSE(published->running);
        EXPECT_EQ(published->updatedAt, t);
    }
    EXPECT_TRUE(harness.capture->acknowledged().empty());
    EXPECT_FALSE(RuntimeProbe::hasLoops(state));
}

TEST_F(LifecycleTest, StopCancelsTheLoopsAndKeepsTheirHandles) {
    ASSERT_EQ(attempt(runtime->start()), nullptr);
    ASSERT_EQ(attempt(runtime->stop()), nullptr);

    const RuntimeProbe::Loops loops = RuntimeProbe::loops(state);
    ASSERT_TRUE(loops.receiver && loops.worker && loops.timer);
    EXPECT_TRUE(loops.receiver->isDone());
    EXPECT_TRUE(loops.worker->isDone());
    EXPECT_TRUE(loops.timer->isDone());
    EXPECT_FALSE(RuntimeProbe::running(state));
    EXPECT_EQ(gapsOfFrames(), (std::vector<std::vector<std::string>>{{"restart"}, {"shutdown"}}));
}

TEST_F(LifecycleTest, StopWhileStorageHasFailedWritesNoShutdownBatchButPublishes) {
    RuntimeProbe::storeFailed(state) = true;
    RuntimeProbe::failure(state) = "LocalStore.StoreError 10";
    ASSERT_EQ(attempt(runtime->stop()), nullptr);

    EXPECT_TRUE(frames().empty());
    const std::optional<RuntimeSnapshot> published = harness.run(runtime->updates().next());
    ASSERT_TRUE(published);
    EXPECT_FALSE(published->running);
    EXPECT_EQ(published->failure, std::optional<std::string>("LocalStore.StoreError 10"));
}

TEST_F(LifecycleTest, StepsWaitingForTheTurnRunInTheOrderTheyAskedEvenWhenOneThrows) {
    Platform::AsyncMutex::Guard held = harness.run(RuntimeProbe::holdSteps(runtime));
    harness.capture->failNextStart(std::make_exception_ptr(std::runtime_error("no recorder")));

    // Each asks only once the one before it waits.
    auto failing = Platform::spawn(harness.executor.executor(), runtime->start());
    harness.executor.drain();
    harness.clock->advance(1);
    auto stopping = Platform::spawn(harness.executor.executor(), runtime->stop());
    harness.executor.drain();
    harness.clock->advance(1);
    auto starting = Platform::spawn(harness.executor.executor(), runtime->start());
    harness.executor.drain();
    EXPECT_TRUE(frames().empty()) << "no step runs while another holds the turn";
    EXPECT_EQ(harness.capture->starts(), 0);

    harness.clock->advance(1);
    const Instant t = harness.clock->now();
    held.release();
    harness.executor.drain();

    ASSERT_TRUE(failing.isDone() && stopping.isDone() && starting.isDone());
    EXPECT_EQ(gapsOfFrames(), (std::vector<std::vector<std::string>>{{"restart"}, {"shutdown"}, {"restart"}}));
    EXPECT_EQ(harness.capture->starts(), 2);
    EXPECT_TRUE(RuntimeProbe::running(state)) << "the last start came last";
    EXPECT_EQ(RuntimeProbe::snapshot(state).updatedAt, t);
    EXPECT_TRUE(RuntimeProbe::loops(state).receiver && !RuntimeProbe::loops(state).receiver->isDone());
}

TEST_F(LifecycleTest, FramesLeftPendingByAnEarlierRunAreParsedRightAfterStart) {
    Capture::CaptureBatch batch = LocalStore::Testing::snapshotBatch(
        {LocalStore::Testing::nodeOf("AXWindow", "Report"), LocalStore::Testing::nodeOf("AXStaticText", "Hello")},
        harness.clock->now() - 60);
    const std::int64_t frameID = harness.store->record(batch, std::nullopt).receipt.frameID;
    ASSERT_EQ(harness.store->observation(frameID)->status, LocalStore::ParseStatus::pending);

    // The scripted capture delivers nothing: only start's own wake-up can have the frame parsed.
    ASSERT_EQ(attempt(runtime->start()), nullptr);

    EXPECT_NE(harness.store->observation(frameID)->status, LocalStore::ParseStatus::pending);
    EXPECT_TRUE(harness.capture->acknowledged().empty());
    EXPECT_TRUE(harness.store->pending(Runtime::pendingPass).empty());
}

TEST_F(LifecycleTest, ASlowReaderGetsTheNewestSnapshotAndTheStreamNeverEnds) {
    ASSERT_EQ(attempt(runtime->start()), nullptr);
    for (int i = 0; i < 3; ++i) {
        harness.clock->advance(1);
        harness.run(RuntimeProbe::publish(runtime));
    }
    ASSERT_EQ(attempt(runtime->stop()), nullptr);
    const Instant stoppedAt = harness.clock->now();
    auto updates = runtime->updates();

    const std::optional<RuntimeSnapshot> newest = harness.run(updates.next());
    ASSERT_TRUE(newest);
    EXPECT_EQ(newest->updatedAt, stoppedAt);
    EXPECT_FALSE(newest->running);

    // Nothing more is published, and the stream stays open for the next start.
    auto waiting = Platform::spawn(harness.executor.executor(), updates.next());
    harness.executor.drain();
    EXPECT_FALSE(waiting.isDone());
    harness.clock->advance(1);
    ASSERT_EQ(attempt(runtime->start()), nullptr);
    ASSERT_TRUE(waiting.isDone());
    const std::optional<RuntimeSnapshot> restarted = harness.run(waiting.value());
    ASSERT_TRUE(restarted);
    EXPECT_TRUE(restarted->running);
    EXPECT_EQ(restarted->updatedAt, harness.clock->now());
}

// Attempts a previous run left open, in a store with recorded material.
class StartClosingTest : public ::testing::Test, protected LocalStore::Testing::FocusFixture {};

TEST_F(StartClosingTest, StartClosesTheAttemptsAnEarlierRunLeftOpenAtItsInstant) {
    const std::int64_t frame = material(0, "part 0");
    const Domain::Assessment open = attempt("open", frame, 0);
    const Domain::Assessment later = attempt("later", frame, 500);
    store->saveAssessment(open);
    store->saveAssessment(later);
    clock->advance(100);
    const Instant t = clock->now();

    auto capture = std::make_shared<ScriptedCapture>();
    auto runtime = Runtime::create({.capture = capture,
                                    .store = store,
                                    .model = std::make_shared<UnaskedModel>(),
                                    .registry = semantic::ParserRegistry::builtins(),
                                    .modelLog = std::make_shared<Intelligence::ModelErrorLog>(directory / "ModelErrors",
                                                                                              RuntimeHarness::modelLogBytes),
                                    .events = WorkflowEvents::create(executor.executor()),
                                    .clock = clock,
                                    .executor = executor.executor()});
    LocalStore::Testing::awaited(executor, [](std::shared_ptr<Runtime> runtime) -> Platform::Awaitable<bool> {
        co_await runtime->start();
        co_await runtime->stop();
        co_return true;
    }(runtime));

    EXPECT_EQ(store->assessment("open")->closedAt, t);
    EXPECT_EQ(store->assessment("open")->closure, Domain::Assessment::Closure::gap);
    EXPECT_EQ(store->assessment("later")->closedAt, LocalStore::Testing::at(500)) << "never before its start";
    EXPECT_EQ(store->assessment("later")->closure, Domain::Assessment::Closure::gap);
}

// The runtime and its loops on a pool of threads, the store on a thread of its own, the capture side
// fed from the test's thread while the runtime records.
TEST(LifecyclePoolTest, StartRecordStopAndStartAgainAcrossThreads) {
    LocalStore::Testing::TemporaryDirectory directory;
    auto clock = std::make_shared<Platform::VirtualClock>(
        Platform::VirtualClock::Parameters{.now = LocalStore::Testing::capturedAt, .uptime = 1000, .continuous = 1000});
    asio::thread_pool storeThread(1);
    asio::thread_pool pool(3);
    auto store = LocalStore::Store::open({.url = directory / "activity.sqlite",
                                          .registry = semantic::ParserRegistry::builtins(),
                                          .executor = storeThread.get_executor(),
                                          .clock = clock});
    auto capture = std::make_shared<ScriptedCapture>();
    auto runtime = Runtime::create({.capture = capture,
                                    .store = store,
                                    .model = std::make_shared<UnaskedModel>(),
                                    .registry = semantic::ParserRegistry::builtins(),
                                    .modelLog = std::make_shared<Intelligence::ModelErrorLog>(directory / "ModelErrors",
                                                                                              RuntimeHarness::modelLogBytes),
                                    .events = WorkflowEvents::create(pool.get_executor()),
                                    .clock = clock,
                                    .executor = pool.get_executor()});
    const auto run = [&](Platform::Awaitable<void> operation) {
        std::promise<void> done;
        auto body = [](Platform::Awaitable<void> operation, std::promise<void>* done) -> Platform::Awaitable<void> {
            try {
                co_await std::move(operation);
                done->set_value();
            } catch (...) {
                done->set_exception(std::current_exception());
            }
        };
        Platform::spawn(pool.get_executor(), body(std::move(operation), &done));
        done.get_future().get();
    };
    const auto waitForReceipts = [&](std::size_t count) {
        for (long i = 0; i < 200'000'000 && capture->acknowledged().size() < count; ++i) std::this_thread::yield();
        ASSERT_EQ(capture->acknowledged().size(), count);
    };

    // A reader of the snapshots on the pool for the whole test.
    std::atomic<int> snapshots{0};
    auto reading = [](Platform::Stream<RuntimeSnapshot> updates, std::atomic<int>* count) -> Platform::Awaitable<void> {
        for (;;) {
            auto next = updates.next();
            if (!co_await std::move(next)) co_return;
            ++*count;
        }
    };
    auto reader = Platform::spawn(pool.get_executor(), reading(runtime->updates(), &snapshots));

    constexpr int batches = 12;
    std::set<Platform::Uuid> delivered;
    run(runtime->start());
    for (int i = 0; i < batches; ++i) {
        Capture::CaptureBatch batch = LocalStore::Testing::snapshotBatch(
            {LocalStore::Testing::nodeOf("AXWindow", "Report"),
             LocalStore::Testing::nodeOf("AXStaticText", "line " + std::to_string(i))},
            LocalStore::Testing::capturedAt + i);
        delivered.insert(batch.id);
        capture->deliver(std::move(batch));
    }
    waitForReceipts(batches);
    run(runtime->stop());
    run(runtime->start());
    run(runtime->stop());

    std::set<Platform::Uuid> acknowledged;
    for (const auto& receipt : capture->acknowledged()) EXPECT_TRUE(acknowledged.insert(receipt.batchID).second);
    EXPECT_EQ(acknowledged, delivered);
    EXPECT_TRUE(capture->pending().empty());

    std::promise<std::vector<std::vector<std::string>>> stored;
    asio::post(storeThread, [&] {
        std::vector<std::vector<std::string>> gaps;
        for (const auto& found : LocalStore::Testing::storedFrames(*store)) {
            if (!found.gaps.empty()) gaps.push_back(found.gaps);
        }
        stored.set_value(gaps);
    });
    EXPECT_EQ(stored.get_future().get(),
              (std::vector<std::vector<std::string>>{{"restart"}, {"shutdown"}, {"restart"}, {"shutdown"}}));

    reader.cancel();
    runtime.reset();
    pool.join();
    storeThread.join();
    EXPECT_GE(snapshots.load(), 1);
}

}  // namespace
}  // namespace Runtime::Testing
