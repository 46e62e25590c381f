// The runtime's receiver, pending-frame worker and timer loops over the real collector and recorder
// on the scripted accessibility service, workspace and login session, recording into the real
// store, in virtual time. The recorder reads the desktop on a thread of its own, so the tests run
// the executor until what they wait for has happened.

#include "Runtime/Runtime.hpp"
#include "Runtime/Support/RuntimeHarness.hpp"

#include "Capture/Collector/Collector.hpp"
#include "Capture/Collector/CollectorFixture.hpp"
#include "LocalStore/Database/StoreError.hpp"
#include "LocalStore/Frames/CaptureBatchTestSupport.hpp"
#include "Platform/Accessibility/ScriptedAccessibility.hpp"
#include "Platform/Concurrency/MainThread.hpp"
#include "Platform/Session/LoginSession.hpp"
#include "Platform/Workspace/ScriptedWorkspace.hpp"
#include "ruvuzavoreduvoz/Recorder/UiRecorder.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace Runtime::Testing {
namespace {

using Platform::Instant;
using Attributes = Platform::ScriptedAccessibility::Attributes;

// The collector, seen from the runtime's side: every call passes through; the receipts it was
// given are kept in order.
class ObservedCapture final : public Capture::Capturing {
public:
    explicit ObservedCapture(std::shared_ptr<Capture::Collector> inner) : inner_(std::move(inner)) {}

    Platform::Awaitable<void> start() override { return inner_->start(); }
    Platform::Awaitable<void> stop() override { return inner_->stop(); }
    Platform::Stream<Capture::DeliveredBatch> batches() const override { return inner_->batches(); }
    Platform::Awaitable<void> acknowledge(Capture::CaptureReceipt receipt) override {
        {
            std::lock_guard lock(mutex_);
            receipts_.push_back(receipt);
        }
        return inner_->acknowledge(receipt);
    }

    std::vector<Capture::CaptureReceipt> receipts() const {
        std::lock_guard lock(mutex_);
        return receipts_;
    }

private:
    std::shared_ptr<Capture::Collector> inner_;
    mutable std::mutex mutex_;
    std::vector<Capture::CaptureReceipt> receipts_;
};

// Whether every other thread of this process is blocked: none is running or waiting for a core. A
// thread of the test's own (the recorder's, the store's) that a busy machine keeps off its core is
// still in the middle of its work.
bool othersBlocked() {
    const std::string self = std::to_string(::gettid());
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
        if (task.path().filename() == self) continue;
        std::ifstream stat(task.path() / "stat");
        std::string line;
        if (!std::getline(stat, line)) continue;  // the thread has ended
        // "tid (name) state ...": the name may hold spaces and parentheses.
        const std::size_t close = line.rfind(')');
        if (close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'R') return false;
    }
    return true;
}

Attributes placed(Attributes attributes, double x, double y, double width, double height) {
    attributes.insert_or_assign("AXPosition", Platform::AccessibilityPoint{x, y});
    attributes.insert_or_assign("AXSize", Platform::AccessibilitySize{width, height});
    return attributes;
}

// "Mail" in front with its window "Inbox", which holds a label; a collector over a recorder of that
// desktop; a runtime over the collector.
class LoopsTest : public ::testing::Test {
protected:
    LoopsTest() {
        mail = ax->addApplication(100, "Mail");
        inbox = ax->addElement(mail, placed({{"AXRole", std::string("AXWindow")}, {"AXTitle", std::string("Inbox")}},
                                            100, 50, 800, 600));
        ax->addElement(inbox, placed({{"AXRole", std::string("AXStaticText")}, {"AXValue", std::string("Hello")}},
                                     110, 60, 100, 20));
        ax->setFocusedWindow(mail, inbox);
        workspace->launch({.pid = 100, .id = "org.example.Mail", .localizedName = "Mail", .version = "2.1",
                           .executableName = "mail"});
        workspace->activate(100);
        harness.executor.drain();
        recorder = ruvuzavoreduvoz::UiRecorder::make({.config = {},
                                                      .accessibility = ax,
                                                      .workspace = workspace,
                                                      .mainThread = mainThread,
                                                      .clock = harness.clock,
                                                      .executor = harness.executor.executor(),
                                                      .processID = 1});
        collector = Capture::Collector::make({.recorder = recorder,
                                              .clock = harness.clock,
                                              .local = local(),
                                              .executor = harness.executor.executor(),
                                              .session = session});
        capture = std::make_shared<ObservedCapture>(collector);
    }

    ~LoopsTest() override {
        if (runtime) settle(runtime->stop());
        runtime.reset();
        if (collector) settle(collector->stop());
        // A walk may still run on the recorder's thread: the executor and time go on until it has
        // answered and the recorder is released, so nothing it holds outlives the test.
        const std::weak_ptr<ruvuzavoreduvoz::UiRecorder> released = recorder;
        capture.reset();
        collector.reset();
        recorder.reset();
        until([&] { return released.expired(); }, "the recorder's release");
        harness.executor.drain();
    }

    Capture::LocalContext local() const {
        return Capture::LocalContext{.now = [clock = harness.clock] { return clock->now(); },
                                     .utcOffsetSeconds = [](Instant) { return 0; },
                                     .localeIdentifier = [] { return std::string("en_US"); }};
    }

    std::shared_ptr<Runtime> makeRuntime(bool automaticTicks = true) {
        RuntimeSchedule schedule = RuntimeSchedule::live(harness.clock);
        schedule.automaticTicks = automaticTicks;
        return Runtime::create({.capture = capture,
                                .store = harness.store,
                                .model = harness.model,
                                .registry = semantic::ParserRegistry::builtins(),
                                .modelLog = harness.modelLog,
                                .events = harness.events,
                                .clock = harness.clock,
                                .schedule = std::move(schedule),
                                .executor = harness.executor.executor(),
                                .local = local()});
    }

    // Runs the executor until `done`, letting the recorder's thread answer meanwhile. Once nothing is
    // ready to run and no other thread is at work, time moves on by one polling pause, as it would on
    // a desktop: how much of the test's time passes never depends on how fast a loaded machine gets
    // through the waiting, and a walk never takes longer in it because its thread was kept off a core.
    void until(const std::function<bool()>& done, const char* what) {
        long idle = 0;
        for (long i = 0; i < 20'000'000; ++i) {
            if (harness.executor.drain() > 0) idle = 0;
            if (done()) return;
            // The threads are looked at once every 50 idle spins, not on every spin while they work.
            if (++idle >= 50) {
                idle = 0;
                if (othersBlocked()) harness.clock->advance(ruvuzavoreduvoz::UiRecorder::pollInterval);
            }
            std::this_thread::yield();
        }
        FAIL() << "never happened: " << what;
    }
    void settle(Platform::Awaitable<void> operation) {
        auto task = Platform::spawn(harness.executor.executor(), std::move(operation));
        until([&] { return task.isDone(); }, "the operation's end");
    }
    std::size_t received() const { return capture->receipts().size(); }
    // Moves time on until the collector has handed out one more batch than `count` receipts.
    void sampleOnce() {
        const std::size_t before = received();
        harness.clock->advance(Capture::Collector::idleInterval);
        until([&] { return received() > before; }, "one more batch recorded");
    }

    // The frames of the store that came from the capture: all but the runtime's restart and
    // shutdown batches and, never acknowledged, its read-failure gap batches (counted in `ownGaps`).
    std::vector<LocalStore::Observation> capturedFrames(std::size_t* ownGaps = nullptr) {
        std::set<std::int64_t> acknowledged;
        for (const auto& receipt : capture->receipts()) acknowledged.insert(receipt.frameID);
        std::vector<LocalStore::Observation> result;
        for (std::int64_t id = 1;; ++id) {
            std::optional<LocalStore::Observation> found = harness.store->observation(id);
            if (!found) break;
            const std::vector<std::string>& gaps = found->gaps;
            if (gaps == std::vector<std::string>{"restart"} || gaps == std::vector<std::string>{"shutdown"}) continue;
            if (gaps == std::vector<std::string>{"read_failure"} && !acknowledged.contains(id)) {
                if (ownGaps) ++*ownGaps;
                continue;
            }
            result.push_back(std::move(*found));
        }
        return result;
    }

    // Each receipt names a batch once, its frames come in delivery order, every captured frame of
    // the store has its receipt, and the runtime wrote `ownGaps` gap batches of its own.
    void expectEachBatchRecordedOnceInOrder(std::size_t ownGaps = 0) {
        // Everything the collector handed out is recorded and acknowledged first: one more batch may
        // have arrived with the last one awaited (a read failure the recorder reported meanwhile), and
        // recorded but not yet acknowledged it would count as one of the runtime's own.
        until(
            [&] {
                return Capture::CollectorProbe::pendingCount(*collector) == 0 &&
                       RuntimeProbe::outstanding(RuntimeProbe::state(runtime)) == 0;
            },
            "every batch handed out acknowledged");
        const std::vector<Capture::CaptureReceipt> receipts = capture->receipts();
        std::set<Platform::Uuid> batches;
        for (std::size_t i = 0; i < receipts.size(); ++i) {
            EXPECT_TRUE(batches.insert(receipts[i].batchID).second) << "batch acknowledged twice: " << i;
            if (i > 0) {
                EXPECT_GT(receipts[i].frameID, receipts[i - 1].frameID) << i;
            }
        }
        std::size_t gaps = 0;
        const std::vector<LocalStore::Observation> frames = capturedFrames(&gaps);
        EXPECT_EQ(gaps, ownGaps) << "the runtime's failure: "
                                 << RuntimeProbe::failure(RuntimeProbe::state(runtime)).value_or("none");
        ASSERT_EQ(frames.size(), receipts.size());
        for (std::size_t i = 0; i < frames.size(); ++i) EXPECT_EQ(frames[i].frameID, receipts[i].frameID) << i;
        // The snapshots come in the order they were taken. An event-only batch (valid only at its
        // instant) may not: it carries the time of its last event, and an event the recorder read just
        // before a walk can reach the collector after that walk's batch went out.
        const LocalStore::Observation* previous = nullptr;
        for (const LocalStore::Observation& frame : frames) {
            if (frame.validThrough <= frame.capturedAt) continue;
            if (previous) {
                EXPECT_GE(frame.capturedAt, previous->capturedAt)
                    << "frame " << frame.frameID << " after frame " << previous->frameID;
            }
            previous = &frame;
        }
    }

    RuntimeHarness harness{LocalStore::Testing::capturedAt};
    std::shared_ptr<Platform::MainThread> mainThread =
        std::make_shared<Platform::ExecutorMainThread>(harness.executor.executor());
    std::shared_ptr<Platform::ScriptedAccessibility> ax = std::make_shared<Platform::ScriptedAccessibility>();
    std::shared_ptr<Platform::ScriptedWorkspace> workspace = std::make_shared<Platform::ScriptedWorkspace>(mainThread);
    std::shared_ptr<Platform::ScriptedSession> session = std::make_shared<Platform::ScriptedSession>();
    Platform::AccessibilityElement mail{"", ""};
    Platform::AccessibilityElement inbox{"", ""};
    std::shared_ptr<ruvuzavoreduvoz::UiRecorder> recorder;
    std::shared_ptr<Capture::Collector> collector;
    std::shared_ptr<ObservedCapture> capture;
    std::shared_ptr<Runtime> runtime;
};

// Without the timer's ticks: the waits below let time run on while the recorder's thread answers,
// and a tick would then record a lapse of the latest frame's validity as a gap of the runtime's own.
TEST_F(LoopsTest, SampledBatchesAreRecordedInDeliveryOrderAndAcknowledgedOnceEach) {
    runtime = makeRuntime(false);
    settle(runtime->start());
    until([&] { return received() >= 1; }, "the first batch recorded");
    sampleOnce();
    sampleOnce();

    expectEachBatchRecordedOnceInOrder();
    EXPECT_EQ(Capture::CollectorProbe::pendingCount(*collector), 0u);
    EXPECT_EQ(RuntimeProbe::outstanding(RuntimeProbe::state(runtime)), 0u);
    const std::optional<LocalStore::Observation> latest = RuntimeProbe::latest(RuntimeProbe::state(runtime));
    ASSERT_TRUE(latest);
    EXPECT_EQ(latest->frameID, capture->receipts().back().frameID);
}

TEST_F(LoopsTest, ABatchLeftUnacknowledgedByAStopIsRecordedOnceAfterTheNextStart) {
    runtime = makeRuntime(false);
    settle(runtime->start());
    until([&] { return received() >= 1; }, "the first batch recorded");

    // The stop asks for its turn first; the batch sampled meanwhile waits behind it. Batches handed
    // out before the steps were held (the recorder's thread may answer right after the first) may
    // still be received ahead of the stop.
    Platform::AsyncMutex::Guard held = harness.run(RuntimeProbe::holdSteps(runtime));
    const std::size_t before = received();
    const std::size_t queued = Capture::CollectorProbe::pendingCount(*collector);
    auto stopping = Platform::spawn(harness.executor.executor(), runtime->stop());
    harness.executor.drain();
    harness.clock->advance(Capture::Collector::idleInterval);
    until([&] { return Capture::CollectorProbe::pendingCount(*collector) > queued; }, "a batch handed out");
    held.release();
    until([&] { return stopping.isDone(); }, "the stop");

    const std::size_t stopped = received();
    EXPECT_LE(stopped, before + queued) << "the stop left the batches with the capture";
    const std::size_t handedOut = Capture::CollectorProbe::pendingCount(*collector);
    EXPECT_GE(handedOut, 1u);

    settle(runtime->start());
    until([&] { return received() >= stopped + handedOut; }, "the batches replayed");
    expectEachBatchRecordedOnceInOrder();
    EXPECT_EQ(Capture::CollectorProbe::pendingCount(*collector), 0u);
}

TEST_F(LoopsTest, WithoutAutomaticTicksStartMakesTheReceiverAndTheWorkerButNoTimer) {
    runtime = makeRuntime(false);
    settle(runtime->start());
    const RuntimeProbe::Loops loops = RuntimeProbe::loops(RuntimeProbe::state(runtime));
    ASSERT_TRUE(loops.receiver && loops.worker);
    EXPECT_FALSE(loops.receiver->isDone());
    EXPECT_FALSE(loops.worker->isDone());
    EXPECT_FALSE(loops.timer);
    until([&] { return received() >= 1; }, "the first batch recorded");
    expectEachBatchRecordedOnceInOrder();
}

TEST_F(LoopsTest, AReleasedRuntimesLoopsEndAndTheCollectorKeepsItsBatches) {
    runtime = makeRuntime();
    settle(runtime->start());
    until([&] { return received() >= 1; }, "the first batch recorded");
    const std::size_t before = received();
    const RuntimeProbe::Loops loops = RuntimeProbe::loops(RuntimeProbe::state(runtime));
    ASSERT_TRUE(loops.receiver && loops.worker && loops.timer);

    std::weak_ptr<Runtime> gone = runtime;
    runtime.reset();
    until([&] { return gone.expired(); }, "the runtime released");
    until([&] { return loops.receiver->isDone() && loops.worker->isDone() && loops.timer->isDone(); },
          "the loops' end");

    harness.clock->advance(Capture::Collector::idleInterval);
    until([&] { return Capture::CollectorProbe::pendingCount(*collector) >= 1; }, "a batch handed out");
    harness.clock->advance(Capture::Collector::idleInterval);
    harness.executor.drain();
    EXPECT_EQ(received(), before);
    EXPECT_GE(Capture::CollectorProbe::pendingCount(*collector), 1u);
}

TEST_F(LoopsTest, AfterTrustIsWithdrawnAndAStorageFaultBothRetriesLeaveOneReaderThatStoresEachBatchOnce) {
    runtime = makeRuntime(false);
    Runtime& state = RuntimeProbe::state(runtime);
    settle(runtime->start());
    until([&] { return received() >= 1; }, "the first batch recorded");

    // The stream ends with the permission error: a capture fault.
    ax->setTrusted(false);
    until([&] { return RuntimeProbe::captureFailed(state); }, "the capture fault");
    ASSERT_TRUE(RuntimeProbe::loops(state).receiver->isDone());

    settle(RuntimeProbe::storageFault(runtime, std::make_exception_ptr(LocalStore::StoreError::detected(10, "disk"))));
    ASSERT_TRUE(RuntimeProbe::storeFailed(state));

    // Storage first: it restarts the capture with a receiver of its own.
    ax->setTrusted(true);
    settle(RuntimeProbe::retryStorage(runtime));
    ASSERT_FALSE(RuntimeProbe::storeFailed(state));
    ASSERT_TRUE(RuntimeProbe::captureFailed(state));
    const Platform::Task<void> reader = *RuntimeProbe::loops(state).receiver;
    ASSERT_FALSE(reader.isDone());

    // The capture retry finds the capture running and keeps that receiver.
    settle(RuntimeProbe::retryCapture(runtime));
    EXPECT_FALSE(RuntimeProbe::captureFailed(state));
    EXPECT_EQ(RuntimeProbe::failure(state), std::nullopt);

    const std::size_t before = received();
    until([&] { return received() > before; }, "a batch after the retries");
    sampleOnce();
    sampleOnce();
    EXPECT_FALSE(reader.isDone()) << "the one reader still reads";
    EXPECT_FALSE(RuntimeProbe::captureFailed(state)) << "no second reader failed on the stream";
    EXPECT_EQ(RuntimeProbe::failure(state), std::nullopt);
    // The capture fault's gap and the storage retry's.
    expectEachBatchRecordedOnceInOrder(2);
}

}  // namespace
}  // namespace Runtime::Testing
