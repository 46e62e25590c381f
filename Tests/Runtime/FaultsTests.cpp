// Storage and capture faults and their retries on a scripted capture side and a real store whose
// file operations fail on purpose: what each fault keeps and drops, the order in which a storage
// retry replays what the store missed, and what each retry restores.

#include "Runtime/Support/FocusRuntime.hpp"

#include "Domain/ErrorIdentity.hpp"
#include "LocalStore/Database/StoreError.hpp"
#include "LocalStore/Frames/CaptureBatchTestSupport.hpp"
#include "LocalStore/Store/CrashTestSupport.hpp"
#include "LocalStore/Store/StoreTestSupport.hpp"
#include "Support/FaultVfs.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <optional>
#include <sys/resource.h>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace Runtime::Testing {
namespace {

using Domain::Assessment;
using LocalStore::Testing::at;
using Platform::Instant;
using ::Testing::FaultVfs;

// The failure text of `error`.
std::string textOf(const std::exception_ptr& error) {
    return Domain::ErrorIdentity::text(Domain::ErrorIdentity::chain(error));
}

std::exception_ptr storeError(std::int32_t code) {
    return std::make_exception_ptr(LocalStore::StoreError::detected(code, "disk I/O error"));
}

// Lock requests of the store fail from the `after`-th one on, for the life of the scope.
FaultVfs::Arming locksFailingAfter(std::int64_t after) {
    return FaultVfs::Arming{FaultVfs::Operation::lock, SQLITE_IOERR_LOCK, after, {}};
}

// A batch with a snapshot of the report, captured `offset` seconds after the test's instant.
Capture::CaptureBatch reportBatch(double offset) {
    Capture::CaptureBatch batch = LocalStore::Testing::snapshotBatch(
        {LocalStore::Testing::nodeOf("AXWindow", "Report"),
         LocalStore::Testing::nodeOf("AXStaticText", "line " + std::to_string(offset))},
        at(offset));
    batch.validThrough = batch.capturedAt + 6;
    return batch;
}

struct FaultsScene : FocusRuntime {
    // Started through start(), so that the loops run.
    void started() {
        run(runtime->start());
        ASSERT_TRUE(RuntimeProbe::running(state));
    }
    // Ends the timer loop, so that the test alone calls the retries the ticks would schedule.
    void withoutTicks() {
        RuntimeProbe::loops(state).timer->cancel();
        executor.drain();
    }
    void follow(const Assessment& attempt) {
        store->saveAssessment(attempt);
        RuntimeProbe::active(state) = attempt;
        Domain::FocusState focus;
        focus.verdict = Domain::FocusVerdict::deepWork;
        focus.openedAt = attempt.startedAt;
        focus.sessionID = attempt.id;
        focus.suspended = false;
        RuntimeProbe::focus(state) = focus;
    }
    // Batches a test arranged, for its checks.
    std::vector<Capture::CaptureBatch> given;

    std::vector<Instant> capturedOfFrames() {
        std::vector<Instant> result;
        for (const auto& frame : frames()) result.push_back(frame.capturedAt);
        return result;
    }
};

// Runs `act` in fresh scenes with the store's lock requests failing from the k-th on, for k = 0, 1, ...
// until `found` says the scene shows the failure looked for; fails the test when no k does.
void untilFailureLandsWhere(const std::function<void(FaultsScene&)>& arrange, const std::function<void(FaultsScene&)>& act,
                            const std::function<bool(FaultsScene&)>& found, const std::function<void(FaultsScene&)>& check) {
    for (std::int64_t after = 0; after < 60; ++after) {
        FaultsScene scene;
        arrange(scene);
        {
            FaultVfs::Scope faults(locksFailingAfter(after));
            act(scene);
        }
        if (found(scene)) {
            SCOPED_TRACE("lock requests failing from " + std::to_string(after));
            check(scene);
            return;
        }
    }
    ADD_FAILURE() << "no failing lock request gave the situation looked for";
}

TEST(StorageFaultTest, AFaultStopsCaptureDropsTheAttemptAndPublishesAndASecondKeepsTheBackOff) {
    FaultsScene t;
    t.started();
    t.follow(t.attempt("a", t.material(0, "part 0"), 0));
    const std::size_t publications = t.published().size();
    const std::int64_t epoch = RuntimeProbe::epoch(t.state);
    const double m = RuntimeProbe::schedule(t.state).monotonic();
    const RuntimeProbe::Loops loops = RuntimeProbe::loops(t.state);

    t.run(RuntimeProbe::storageFault(t.runtime, storeError(10)));

    EXPECT_EQ(RuntimeProbe::storageRetry(t.state).next, m + 1);
    EXPECT_EQ(RuntimeProbe::storageRetry(t.state).delay, 1);
    EXPECT_TRUE(RuntimeProbe::storeFailed(t.state));
    EXPECT_EQ(RuntimeProbe::failure(t.state), std::optional<std::string>("LocalStore.StoreError 1"));
    EXPECT_FALSE(t.capture->running());
    EXPECT_TRUE(loops.receiver->isDone()) << "the finished stream ends the receiver";
    EXPECT_FALSE(RuntimeProbe::captureFailed(t.state)) << "a normal end is no capture fault";
    EXPECT_EQ(RuntimeProbe::active(t.state), std::nullopt);
    EXPECT_EQ(t.store->assessment("a")->closedAt, std::nullopt) << "closed by the next start, not here";
    EXPECT_EQ(RuntimeProbe::epoch(t.state), epoch + 1);
    EXPECT_TRUE(RuntimeProbe::focus(t.state).suspended);
    ASSERT_EQ(t.published().size(), publications + 1);
    EXPECT_EQ(t.published().back().failure, std::optional<std::string>("LocalStore.StoreError 1"));

    // Again while failed: a new text, the back-off as it was.
    RuntimeProbe::storageRetry(t.state) = StorageRetry{.next = m + 7, .delay = 4};
    t.run(RuntimeProbe::storageFault(t.runtime, std::make_exception_ptr(std::runtime_error("other"))));
    EXPECT_EQ(RuntimeProbe::storageRetry(t.state).next, m + 7);
    EXPECT_EQ(RuntimeProbe::storageRetry(t.state).delay, 4);
    EXPECT_NE(RuntimeProbe::failure(t.state), std::optional<std::string>("LocalStore.StoreError 1"));
    EXPECT_EQ(t.published().size(), publications + 2);
}

TEST(StorageFaultTest, EveryStoreFailureOfAStepBecomesAStorageFault) {
    // The batch the store did not take stays outstanding and with the capture.
    untilFailureLandsWhere(
        [](FaultsScene& t) { t.running(); },
        [](FaultsScene& t) {
            const Capture::CaptureBatch batch = reportBatch(1);
            t.capture->deliver(batch);
            t.run(RuntimeProbe::receive(t.runtime, batch));
        },
        [](FaultsScene& t) { return RuntimeProbe::storeFailed(t.state); },
        [](FaultsScene& t) {
            EXPECT_TRUE(t.frames().empty()) << "the record failed";
            EXPECT_EQ(RuntimeProbe::outstanding(t.state), 1u);
            EXPECT_TRUE(t.capture->acknowledged().empty());
        });
    // The record went through and was acknowledged; reading it back failed.
    untilFailureLandsWhere(
        [](FaultsScene& t) { t.running(); },
        [](FaultsScene& t) {
            const Capture::CaptureBatch batch = reportBatch(1);
            t.capture->deliver(batch);
            t.run(RuntimeProbe::receive(t.runtime, batch));
        },
        [](FaultsScene& t) { return RuntimeProbe::storeFailed(t.state) && !t.frames().empty(); },
        [](FaultsScene& t) {
            EXPECT_EQ(t.capture->acknowledged().size(), 1u);
            EXPECT_EQ(RuntimeProbe::outstanding(t.state), 0u);
            EXPECT_EQ(RuntimeProbe::latest(t.state), std::nullopt);
        });
    // Of three pending frames the first was resolved, the second failed.
    untilFailureLandsWhere(
        [](FaultsScene& t) {
            t.running();
            for (int i = 0; i < 3; ++i) t.store->record(reportBatch(i), std::nullopt);
        },
        [](FaultsScene& t) { t.run(RuntimeProbe::processPending(t.runtime)); },
        [](FaultsScene& t) {
            return RuntimeProbe::storeFailed(t.state) && t.frames().front().status != LocalStore::ParseStatus::pending;
        },
        [](FaultsScene& t) {
            std::vector<LocalStore::ParseStatus> statuses;
            for (const auto& frame : t.frames()) statuses.push_back(frame.status);
            ASSERT_EQ(statuses.size(), 3u);
            EXPECT_NE(statuses[0], LocalStore::ParseStatus::pending);
            EXPECT_EQ(statuses[1], LocalStore::ParseStatus::pending);
            EXPECT_EQ(statuses[2], LocalStore::ParseStatus::pending);
        });
    // Stop's shutdown batch: stop still publishes, with the failure.
    {
        FaultsScene t;
        t.started();
        const std::size_t frames = t.frames().size();
        {
            FaultVfs::Scope faults(locksFailingAfter(0));
            t.run(t.runtime->stop());
        }
        EXPECT_TRUE(RuntimeProbe::storeFailed(t.state));
        EXPECT_EQ(t.frames().size(), frames);
        ASSERT_FALSE(t.published().empty());
        EXPECT_FALSE(t.published().back().running);
        EXPECT_TRUE(t.published().back().failure);
    }
}

TEST(StorageRetryTest, OutstandingBatchesAreRecordedInCaptureOrderThenAGapAndTheCaptureRestarts) {
    FaultsScene t;
    t.started();
    t.withoutTicks();
    t.run(RuntimeProbe::storageFault(t.runtime, storeError(10)));
    std::vector<Capture::CaptureBatch> batches{reportBatch(3), reportBatch(1), reportBatch(2)};
    for (const auto& batch : batches) {
        RuntimeProbe::putOutstanding(t.state, batch);
        t.capture->deliver(batch);
    }
    RuntimeProbe::latest(t.state) = LocalStore::Observation{};
    RuntimeProbe::blockedBySiteRule(t.state) = true;
    const RuntimeProbe::Loops before = RuntimeProbe::loops(t.state);
    Platform::Stream<std::monostate> wakes = RuntimeProbe::wakeSignal(t.state);
    const std::size_t publications = t.published().size();
    const int starts = t.capture->starts();
    t.clock->advance(20);

    t.run(RuntimeProbe::retryStorage(t.runtime));

    const std::vector<LocalStore::Observation> stored = t.frames();
    // The restart batch of start, then the three in capture order, then the gap.
    ASSERT_EQ(stored.size(), 5u);
    EXPECT_EQ(stored[1].capturedAt, at(1));
    EXPECT_EQ(stored[2].capturedAt, at(2));
    EXPECT_EQ(stored[3].capturedAt, at(3));
    EXPECT_EQ(stored[4].gaps, std::vector<std::string>{"read_failure"});
    EXPECT_EQ(stored[4].capturedAt, t.clock->now());
    const std::vector<Capture::CaptureReceipt> receipts = t.capture->acknowledged();
    ASSERT_EQ(receipts.size(), 3u);
    EXPECT_EQ(receipts[0].batchID, batches[1].id);
    EXPECT_EQ(receipts[1].batchID, batches[2].id);
    EXPECT_EQ(receipts[2].batchID, batches[0].id);
    EXPECT_EQ(RuntimeProbe::outstanding(t.state), 0u);

    EXPECT_EQ(t.capture->starts(), starts + 1);
    EXPECT_TRUE(t.capture->running());
    EXPECT_FALSE(RuntimeProbe::storeFailed(t.state));
    EXPECT_EQ(RuntimeProbe::failure(t.state), std::nullopt);
    EXPECT_EQ(RuntimeProbe::latest(t.state), std::nullopt);
    EXPECT_FALSE(RuntimeProbe::blockedBySiteRule(t.state));
    const RuntimeProbe::Loops after = RuntimeProbe::loops(t.state);
    EXPECT_TRUE(before.receiver->isDone());
    ASSERT_TRUE(after.receiver);
    EXPECT_FALSE(after.receiver->isDone()) << "a new receiver reads the new stream";
    EXPECT_EQ(t.published().size(), publications) << "the retry publishes nothing";

    auto woken = Platform::spawn(t.executor.executor(), wakes.next());
    t.executor.drain();
    EXPECT_TRUE(woken.isDone()) << "one wake-up for the replayed frames";
    auto again = Platform::spawn(t.executor.executor(), wakes.next());
    t.executor.drain();
    EXPECT_FALSE(again.isDone()) << "only one";
    again.cancel();
    t.executor.drain();
}

TEST(StorageRetryTest, AFailureKeepsWhatWasNotRecordedAndTheFaultMode) {
    untilFailureLandsWhere(
        [](FaultsScene& t) {
            t.started();
            t.run(RuntimeProbe::storageFault(t.runtime, storeError(10)));
            for (double offset : {3.0, 1.0, 2.0}) {
                const Capture::CaptureBatch batch = reportBatch(offset);
                RuntimeProbe::putOutstanding(t.state, batch);
                t.capture->deliver(batch);
                t.given.push_back(batch);
            }
            RuntimeProbe::failure(t.state).reset();
        },
        [](FaultsScene& t) { t.run(RuntimeProbe::retryStorage(t.runtime)); },
        [](FaultsScene& t) { return t.capture->acknowledged().size() == 1u; },
        [](FaultsScene& t) {
            // Captured at 3, 1 and 2 s: the one at 1 s went first.
            EXPECT_EQ(t.capture->acknowledged().front().batchID, t.given[1].id);
            EXPECT_EQ(t.capturedOfFrames().back(), at(1));
            EXPECT_EQ(RuntimeProbe::outstanding(t.state), 2u);
            EXPECT_TRUE(RuntimeProbe::outstandingBatch(t.state, t.given[0].id));
            EXPECT_TRUE(RuntimeProbe::outstandingBatch(t.state, t.given[2].id));
            EXPECT_EQ(t.capture->pending().size(), 2u);
            EXPECT_TRUE(RuntimeProbe::storeFailed(t.state));
            EXPECT_TRUE(RuntimeProbe::failure(t.state));
            EXPECT_FALSE(t.capture->running());
        });
}

TEST(StorageRetryTest, WithNothingOutstandingItWritesOnlyTheGapAndACaptureStartThatFailsKeepsTheMode) {
    FaultsScene t;
    t.started();
    t.run(RuntimeProbe::storageFault(t.runtime, storeError(10)));
    const std::exception_ptr refused = storeError(14);
    t.capture->failNextStart(std::make_exception_ptr(std::logic_error("no recorder")));

    t.run(RuntimeProbe::retryStorage(t.runtime));
    EXPECT_EQ(t.gapsOfFrames(), (std::vector<std::vector<std::string>>{{"restart"}, {"read_failure"}}));
    EXPECT_TRUE(RuntimeProbe::storeFailed(t.state));
    EXPECT_EQ(RuntimeProbe::failure(t.state), textOf(std::make_exception_ptr(std::logic_error("no recorder"))));
    EXPECT_NE(RuntimeProbe::failure(t.state), textOf(refused));
    EXPECT_FALSE(t.capture->running());

    t.run(RuntimeProbe::retryStorage(t.runtime));
    EXPECT_EQ(t.gapsOfFrames(),
              (std::vector<std::vector<std::string>>{{"restart"}, {"read_failure"}, {"read_failure"}}));
    EXPECT_FALSE(RuntimeProbe::storeFailed(t.state));
    EXPECT_TRUE(t.capture->running());
}

// What the child of the full-disk test found wrong, as its exit status.
enum FullDiskStep {
    fullDiskPassed = 0,
    fullDiskNoLimit = 20,
    fullDiskRecordedPastTheLimit,
    fullDiskLostTheBatch,
    fullDiskTookLaterBatches,
    fullDiskRetryFailed,
    fullDiskLeftBatches,
};

// In a child process: a runtime records one batch, then the log file may not grow; the next batch
// fails and the capture stops, two more stay with the capture; with the limit raised again one
// storage retry takes all three.
int fullDiskChild(const std::filesystem::path& directory) {
    Platform::ManualExecutor executor;
    auto clock = std::make_shared<Platform::VirtualClock>(
        Platform::VirtualClock::Parameters{.now = LocalStore::Testing::capturedAt, .uptime = 1000, .continuous = 1000});
    auto store = LocalStore::Store::open({.url = directory / "activity.sqlite",
                                          .registry = semantic::ParserRegistry::builtins(),
                                          .executor = executor.executor(),
                                          .clock = clock});
    auto capture = std::make_shared<ScriptedCapture>();
    RuntimeSchedule schedule = RuntimeSchedule::live(clock);
    schedule.automaticTicks = false;
    auto runtime = Runtime::create({.capture = capture,
                                    .store = store,
                                    .model = std::make_shared<UnaskedModel>(),
                                    .registry = semantic::ParserRegistry::builtins(),
                                    .modelLog = std::make_shared<Intelligence::ModelErrorLog>(directory / "ModelErrors",
                                                                                              RuntimeHarness::modelLogBytes),
                                    .events = WorkflowEvents::create(executor.executor()),
                                    .clock = clock,
                                    .schedule = std::move(schedule),
                                    .executor = executor.executor()});
    Runtime& state = RuntimeProbe::state(runtime);
    const auto run = [&](Platform::Awaitable<void> operation) {
        Platform::spawn(executor.executor(), std::move(operation));
        executor.drain();
    };

    run(runtime->start());
    capture->deliver(reportBatch(1));
    executor.drain();

    const std::filesystem::path log = directory / "activity.sqlite-wal";
    std::error_code error;
    const auto size = std::filesystem::file_size(log, error);
    rlimit limit{};
    if (error || ::getrlimit(RLIMIT_FSIZE, &limit) != 0) return fullDiskNoLimit;
    const rlim_t hard = limit.rlim_max;
    limit.rlim_cur = static_cast<rlim_t>(size) + 512;
    if (::signal(SIGXFSZ, SIG_IGN) == SIG_ERR || ::setrlimit(RLIMIT_FSIZE, &limit) != 0) return fullDiskNoLimit;

    const Capture::CaptureBatch full = reportBatch(2);
    capture->deliver(full);
    executor.drain();
    if (!RuntimeProbe::storeFailed(state)) return fullDiskRecordedPastTheLimit;
    if (!RuntimeProbe::outstandingBatch(state, full.id)) return fullDiskLostTheBatch;
    // Capture stopped: these stay with it, unacknowledged.
    capture->deliver(reportBatch(3));
    capture->deliver(reportBatch(4));
    executor.drain();
    if (capture->acknowledged().size() != 1 || capture->pending().size() != 3) return fullDiskTookLaterBatches;

    limit.rlim_cur = hard;
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return fullDiskNoLimit;
    clock->advance(10);
    run(RuntimeProbe::retryStorage(runtime));
    if (RuntimeProbe::storeFailed(state)) return fullDiskRetryFailed;
    if (RuntimeProbe::outstanding(state) != 0 || !capture->pending().empty()) return fullDiskLeftBatches;
    run(runtime->stop());
    return fullDiskPassed;
}

TEST(StorageRetryTest, AFullDiskKeepsTheBatchesUntilARetryAfterTheLimitIsRaised) {
    LocalStore::Testing::TemporaryDirectory directory;
    ASSERT_EQ(LocalStore::Testing::inChild([&] { return fullDiskChild(directory.path()); }), fullDiskPassed);

    Platform::ManualExecutor executor;
    auto store = LocalStore::Store::open({.url = directory / "activity.sqlite",
                                          .registry = semantic::ParserRegistry::builtins(),
                                          .executor = executor.executor(),
                                          .clock = std::make_shared<Platform::VirtualClock>()});
    std::vector<std::pair<Instant, std::vector<std::string>>> stored;
    for (const auto& found : LocalStore::Testing::storedFrames(*store)) stored.emplace_back(found.capturedAt, found.gaps);
    // The restart, the batch before the limit, the one that hit it, the retry's gap, the two the
    // capture kept and delivered again, the shutdown: each once, in capture order.
    ASSERT_EQ(stored.size(), 7u);
    EXPECT_EQ(stored[0].second, std::vector<std::string>{"restart"});
    EXPECT_EQ(stored[1].first, at(1));
    EXPECT_EQ(stored[2].first, at(2));
    EXPECT_EQ(stored[3].second, std::vector<std::string>{"read_failure"});
    EXPECT_EQ(stored[3].first, at(10));
    EXPECT_EQ(stored[4].first, at(3));
    EXPECT_EQ(stored[5].first, at(4));
    EXPECT_EQ(stored[6].second, std::vector<std::string>{"shutdown"});
}

TEST(CaptureFaultTest, WhatACaptureFaultDoesInEachMode) {
    struct Case {
        std::string name;
        std::function<void(FaultsScene&)> arrange;
        std::function<void(FaultsScene&, std::int64_t epoch, std::size_t publications)> check;
    };
    const auto stalled = std::make_exception_ptr(std::runtime_error("stream failed"));
    const std::vector<Case> cases{
        {"stopped: nothing",
         [](FaultsScene&) {},
         [](FaultsScene& t, std::int64_t epoch, std::size_t publications) {
             EXPECT_FALSE(RuntimeProbe::captureFailed(t.state));
             EXPECT_EQ(RuntimeProbe::epoch(t.state), epoch);
             EXPECT_TRUE(t.frames().empty());
             EXPECT_EQ(t.published().size(), publications);
             EXPECT_EQ(RuntimeProbe::failure(t.state), std::nullopt);
         }},
        {"running: a boundary, the mode, a gap batch at now and a publication",
         [](FaultsScene& t) {
             t.running();
             t.follow(t.attempt("a", t.material(0, "part 0"), 0));
             t.clock->advance(5);
         },
         [](FaultsScene& t, std::int64_t epoch, std::size_t publications) {
             EXPECT_TRUE(RuntimeProbe::captureFailed(t.state));
             EXPECT_GE(RuntimeProbe::epoch(t.state), epoch + 1);
             EXPECT_EQ(t.store->assessment("a")->closedAt, t.clock->now());
             ASSERT_FALSE(t.frames().empty());
             EXPECT_EQ(t.frames().back().gaps, std::vector<std::string>{"read_failure"});
             EXPECT_EQ(t.frames().back().capturedAt, t.clock->now());
             ASSERT_EQ(t.published().size(), publications + 1);
             EXPECT_TRUE(t.published().back().failure);
             EXPECT_FALSE(RuntimeProbe::storeFailed(t.state));
         }},
        {"storage failed: no gap batch",
         [](FaultsScene& t) {
             t.running();
             RuntimeProbe::storeFailed(t.state) = true;
         },
         [](FaultsScene& t, std::int64_t, std::size_t publications) {
             EXPECT_TRUE(RuntimeProbe::captureFailed(t.state));
             EXPECT_TRUE(t.frames().empty());
             EXPECT_EQ(t.published().size(), publications + 1);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FaultsScene t;
        c.arrange(t);
        const std::int64_t epoch = RuntimeProbe::epoch(t.state);
        const std::size_t publications = t.published().size();
        t.run(RuntimeProbe::captureFault(t.runtime, stalled));
        c.check(t, epoch, publications);
    }

    // Its gap batch failing: both faults.
    FaultsScene t;
    t.running();
    {
        FaultVfs::Scope faults(locksFailingAfter(0));
        t.run(RuntimeProbe::captureFault(t.runtime, stalled));
    }
    EXPECT_TRUE(RuntimeProbe::captureFailed(t.state));
    EXPECT_TRUE(RuntimeProbe::storeFailed(t.state));
    EXPECT_TRUE(t.frames().empty());
}

TEST(CaptureRetryTest, AFailingRetryPublishesItsFailureAndASuccessClearsTheModeSilently) {
    FaultsScene t;
    t.started();
    t.withoutTicks();
    t.capture->endWithError(std::make_exception_ptr(std::runtime_error("stream failed")));
    t.executor.drain();
    ASSERT_TRUE(RuntimeProbe::captureFailed(t.state)) << "the receiver reported the failed stream";
    ASSERT_TRUE(RuntimeProbe::loops(t.state).receiver->isDone());

    t.clock->advance(3);
    const std::exception_ptr refused = storeError(5);
    t.capture->failNextStart(refused);
    std::size_t publications = t.published().size();
    t.run(RuntimeProbe::retryCapture(t.runtime));
    EXPECT_EQ(RuntimeProbe::lastCaptureRetry(t.state), t.clock->now());
    EXPECT_TRUE(RuntimeProbe::captureFailed(t.state));
    ASSERT_EQ(t.published().size(), publications + 1);
    EXPECT_EQ(t.published().back().failure, textOf(refused));

    t.clock->advance(3);
    RuntimeProbe::latest(t.state) = LocalStore::Observation{};
    publications = t.published().size();
    t.run(RuntimeProbe::retryCapture(t.runtime));
    EXPECT_FALSE(RuntimeProbe::captureFailed(t.state));
    EXPECT_EQ(RuntimeProbe::failure(t.state), std::nullopt);
    EXPECT_EQ(RuntimeProbe::latest(t.state), std::nullopt);
    EXPECT_EQ(t.published().size(), publications);
    ASSERT_FALSE(RuntimeProbe::loops(t.state).receiver->isDone()) << "a new receiver";

    // It reads the new stream.
    const Capture::CaptureBatch batch = reportBatch(4);
    t.capture->deliver(batch);
    t.executor.drain();
    ASSERT_EQ(t.capture->acknowledged().size(), 1u);
    EXPECT_EQ(t.capture->acknowledged().front().batchID, batch.id);
}

}  // namespace
}  // namespace Runtime::Testing
