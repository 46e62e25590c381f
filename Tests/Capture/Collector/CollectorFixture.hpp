#pragma once

// A collector over a fake recorder, on a manual executor and a virtual clock: nothing runs until
// the test drains the executor or advances the clock, and the recorder answers only what the test
// scripts or releases.

#include "Capture/CaptureTestSupport.hpp"
#include "Capture/Collector/Collector.hpp"

#include "Platform/Concurrency/ManualExecutor.hpp"
#include "Platform/Concurrency/Suspension.hpp"
#include "Platform/Concurrency/VirtualClock.hpp"
#include "ruvuzavoreduvoz/Capture/CaptureError.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Capture {

// Reaches the collector's internal delivery, for tests of what happens to batches on the way.
struct CollectorProbe {
    static Platform::Awaitable<void> deliver(std::shared_ptr<Collector> collector, CaptureBatch batch) {
        return collector->isolated(deliverOn(collector, std::move(batch)));
    }
    // What a producer does when delivery failed: halt and end the stream with the error.
    static Platform::Awaitable<void> fail(std::shared_ptr<Collector> collector, std::exception_ptr error) {
        return collector->isolated(Collector::failOn(collector, std::move(error)));
    }
    // One sampling attempt, as the loop (unforced) or an application switch (forced) asks for it.
    static Platform::Awaitable<void> sample(std::shared_ptr<Collector> collector, bool force) {
        return collector->isolated(Collector::sampleOn(collector, force));
    }
    // One playback pass, as the playback loop runs it.
    static Platform::Awaitable<void> samplePlayback(std::shared_ptr<Collector> collector) {
        return collector->isolated(Collector::samplePlaybackOn(collector));
    }
    static std::size_t pendingCount(const Collector& collector) { return collector.pending_.size(); }
    static bool running(const Collector& collector) { return collector.running_; }
    static double nextWalkAt(const Collector& collector) { return collector.nextWalkAt_; }
    static const ruvuzavoreduvoz::AppWalkBudget& walkBudget(const Collector& collector) { return collector.walkBudget_; }
    static const std::vector<ruvuzavoreduvoz::UiEvent>& inputs(const Collector& collector) { return collector.inputs_; }
    static bool tracksPlayback(const Collector& collector) { return !collector.playback_.empty(); }

private:
    static Platform::Awaitable<void> deliverOn(std::shared_ptr<Collector> collector, CaptureBatch batch) {
        collector->deliver(std::move(batch));
        co_return;
    }
};

}  // namespace Capture

namespace CaptureTest {

// A recorder whose answers the test scripts: starts that succeed or fail, an event stream it feeds
// or ends, and, when held, answers it releases.
class FakeRecorder final : public ruvuzavoreduvoz::UiRecording {
public:
    // The next start fails with this error.
    std::exception_ptr startFailure;
    int starts = 0;
    int stops = 0;
    std::shared_ptr<ruvuzavoreduvoz::ActivityFeed> feed = std::make_shared<ruvuzavoreduvoz::ActivityFeed>();

    // The producing end of the latest recording's events.
    Platform::Continuation<ruvuzavoreduvoz::UiEvent> events;

    Platform::Awaitable<ruvuzavoreduvoz::StartedRecording> startWithActivityFeed() override {
        ++starts;
        if (auto failure = std::exchange(startFailure, nullptr)) std::rethrow_exception(failure);
        auto pair = Platform::makeStream<ruvuzavoreduvoz::UiEvent>(Platform::StreamBuffering::keepingOldest(10000));
        events = pair.continuation;
        co_return ruvuzavoreduvoz::StartedRecording{
            ruvuzavoreduvoz::RecordingHandle(pair.stream, [this, c = pair.continuation] { return stopRecording(this, c); }),
            feed};
    }

    // Answered at once from `application` unless `holdApplications`; then the test releases it.
    std::optional<ruvuzavoreduvoz::UiApplication> application =
        ruvuzavoreduvoz::UiApplication{.id = "org.example.Editor", .name = "Editor"};
    bool holdApplications = false;
    std::deque<std::shared_ptr<Platform::Resumer<std::optional<ruvuzavoreduvoz::UiApplication>>>> heldApplications;
    int applicationAsks = 0;

    Platform::Awaitable<std::optional<ruvuzavoreduvoz::UiApplication>> currentApplication() override {
        ++applicationAsks;
        if (!holdApplications) co_return application;
        auto waiting = Platform::suspend<std::optional<ruvuzavoreduvoz::UiApplication>>(
            [this](auto resumer) { heldApplications.push_back(resumer); });
        co_return co_await std::move(waiting);
    }

    // Snapshots wait until the test answers them with releaseSnapshot or failSnapshot.
    std::deque<std::shared_ptr<Platform::Resumer<ruvuzavoreduvoz::TreeSnapshot>>> heldSnapshots;
    std::vector<ruvuzavoreduvoz::TreeWalkerConfig> snapshotConfigs;

    Platform::Awaitable<ruvuzavoreduvoz::TreeSnapshot> snapshot(ruvuzavoreduvoz::TreeWalkerConfig config) override {
        snapshotConfigs.push_back(config);
        auto waiting = Platform::suspend<ruvuzavoreduvoz::TreeSnapshot>(
            [this](auto resumer) { heldSnapshots.push_back(resumer); });
        co_return co_await std::move(waiting);
    }

    void releaseSnapshot(ruvuzavoreduvoz::TreeSnapshot snapshot) {
        ASSERT_FALSE(heldSnapshots.empty()) << "no snapshot is being taken";
        auto resumer = heldSnapshots.front();
        heldSnapshots.pop_front();
        resumer->resume(Platform::Outcome<ruvuzavoreduvoz::TreeSnapshot>::success(std::move(snapshot)));
    }
    void failSnapshot(std::exception_ptr error) {
        ASSERT_FALSE(heldSnapshots.empty()) << "no snapshot is being taken";
        auto resumer = heldSnapshots.front();
        heldSnapshots.pop_front();
        resumer->fail(std::move(error));
    }
    // Playback snapshots: answered at once by `playback` (which may throw) unless `holdPlayback`;
    // then the test answers with answerPlayback.
    std::function<std::vector<ruvuzavoreduvoz::TreeSnapshot>()> playback = [] {
        return std::vector<ruvuzavoreduvoz::TreeSnapshot>{};
    };
    bool holdPlayback = false;
    int playbackAsks = 0;
    std::deque<std::shared_ptr<Platform::Resumer<std::vector<ruvuzavoreduvoz::TreeSnapshot>>>> heldPlayback;

    Platform::Awaitable<std::vector<ruvuzavoreduvoz::TreeSnapshot>> playbackSnapshots() override {
        ++playbackAsks;
        if (!holdPlayback) co_return playback();
        auto waiting = Platform::suspend<std::vector<ruvuzavoreduvoz::TreeSnapshot>>(
            [this](auto resumer) { heldPlayback.push_back(resumer); });
        co_return co_await std::move(waiting);
    }
    void answerPlayback(std::vector<ruvuzavoreduvoz::TreeSnapshot> answer) {
        ASSERT_FALSE(heldPlayback.empty()) << "nobody asks for playback snapshots";
        auto resumer = heldPlayback.front();
        heldPlayback.pop_front();
        resumer->resume(Platform::Outcome<std::vector<ruvuzavoreduvoz::TreeSnapshot>>::success(std::move(answer)));
    }

    void releaseApplication(std::optional<ruvuzavoreduvoz::UiApplication> answer) {
        ASSERT_FALSE(heldApplications.empty()) << "nobody asks for the application";
        auto resumer = heldApplications.front();
        heldApplications.pop_front();
        resumer->resume(Platform::Outcome<std::optional<ruvuzavoreduvoz::UiApplication>>::success(std::move(answer)));
    }

private:
    static Platform::Awaitable<void> stopRecording(FakeRecorder* self,
                                                   Platform::Continuation<ruvuzavoreduvoz::UiEvent> events) {
        ++self->stops;
        events.finish();
        co_return;
    }
};

// What a consumer took from a batch stream: the batches in order, and how the stream ended.
struct Consumer {
    std::vector<Capture::CaptureBatch> batches;
    bool ended = false;
    std::exception_ptr error;  // the error it ended with
    Platform::Task<void> task;
};

// The login session a collector observes and its screen-lock reader; neither by default.
struct SessionParts {
    std::shared_ptr<Platform::LoginSession> session = nullptr;
    std::function<bool()> readScreenLock = nullptr;
};

struct CollectorFixture {
    explicit CollectorFixture(std::int64_t capacity = 32, std::int64_t inputCapacity = 10000)
        : CollectorFixture(SessionParts{}, capacity, inputCapacity) {}

    explicit CollectorFixture(SessionParts sessionParts, std::int64_t capacity = 32, std::int64_t inputCapacity = 10000) {
        collector = Capture::Collector::make({.recorder = recorder,
                                              .capacity = capacity,
                                              .inputCapacity = inputCapacity,
                                              .clock = clock,
                                              .local = pinnedContext(&wallClock),
                                              .executor = executor.executor(),
                                              .session = std::move(sessionParts.session),
                                              .readScreenLock = std::move(sessionParts.readScreenLock)});
    }

    // Ends what still runs: the consumers, the collector's loops and the recording.
    ~CollectorFixture() {
        for (auto& consumer : consumers) consumer->task.cancel();
        executor.drain();
        if (collector) {
            auto stopping = Platform::spawn(executor.executor(), collector->stop());
            executor.drain();
            collector.reset();
        }
        executor.drain();
    }

    // Runs `operation` to its end on the executor; gives its error, if any.
    std::exception_ptr run(Platform::Awaitable<void> operation) {
        auto task = Platform::spawn(executor.executor(), std::move(operation));
        executor.drain();
        EXPECT_TRUE(task.isDone()) << "the operation waits";
        std::exception_ptr error;
        auto outcome = [](Platform::Task<void> task, std::exception_ptr* error) -> Platform::Awaitable<void> {
            try {
                co_await task.value();
            } catch (...) {
                *error = std::current_exception();
            }
        };
        Platform::spawn(executor.executor(), outcome(task, &error));
        executor.drain();
        return error;
    }

    // Starts `operation` and runs what is ready; the operation may go on waiting.
    Platform::Task<void> launch(Platform::Awaitable<void> operation) {
        auto task = Platform::spawn(executor.executor(), std::move(operation));
        executor.drain();
        return task;
    }

    // Hands `event` to the collector through the recording's stream.
    void feed(ruvuzavoreduvoz::UiEvent event) {
        ASSERT_EQ(recorder->events.yield(std::move(event)), Platform::YieldResult::enqueued);
        executor.drain();
    }

    // The virtual wall clock, now, plus `seconds`.
    Platform::Instant at(double seconds = 0) const { return clock->now() + seconds; }

    // Answers the walk in progress with a snapshot of the editor's window taken at `taken`.
    void releaseSnapshot(Platform::Instant taken, double walkMS = 12.5, std::string appID = "org.example.Editor") {
        auto taken_ = CaptureTest::snapshot(taken.secondsSinceReference, std::move(appID));
        taken_.walkDurationMS = walkMS;
        recorder->releaseSnapshot(std::move(taken_));
        executor.drain();
    }

    void start() { ASSERT_EQ(run(collector->start()), nullptr); }
    void stop() { ASSERT_EQ(run(collector->stop()), nullptr); }
    void acknowledge(const Platform::Uuid& id) {
        ASSERT_EQ(run(collector->acknowledge({.batchID = id, .frameID = 1})), nullptr);
    }
    std::exception_ptr deliver(Capture::CaptureBatch batch) {
        return run(Capture::CollectorProbe::deliver(collector, std::move(batch)));
    }

    // Starts a consumer that takes every batch of `stream` until it ends, as the runtime does.
    std::shared_ptr<Consumer> consume(Platform::Stream<Capture::DeliveredBatch> stream) {
        auto consumer = std::make_shared<Consumer>();
        auto loop = [](Platform::Stream<Capture::DeliveredBatch> stream, Consumer* consumer) -> Platform::Awaitable<void> {
            try {
                for (;;) {
                    auto next = stream.next();
                    auto batch = co_await std::move(next);
                    if (!batch) break;
                    consumer->batches.push_back(**batch);
                }
            } catch (...) {
                consumer->error = std::current_exception();
            }
            consumer->ended = true;
        };
        consumer->task = Platform::spawn(executor.executor(), loop(std::move(stream), consumer.get()));
        consumers.push_back(consumer);
        executor.drain();
        return consumer;
    }

    // A batch as the collector's producers make one.
    Capture::CaptureBatch batch(double at) {
        return Capture::CaptureBatch({.capturedAt = Platform::Instant(at),
                                      .validThrough = Platform::Instant(at),
                                      .localeHint = "en_US"},
                                     pinnedContext(&wallClock));
    }

    Platform::Instant wallClock{700000000};
    Platform::ManualExecutor executor;
    std::shared_ptr<Platform::VirtualClock> clock =
        std::make_shared<Platform::VirtualClock>(Platform::VirtualClock::Parameters{
            .now = Platform::Instant(700000000), .uptime = 1000, .continuous = 1000, .executor = &executor});
    std::shared_ptr<FakeRecorder> recorder = std::make_shared<FakeRecorder>();
    std::shared_ptr<Capture::Collector> collector;
    std::vector<std::shared_ptr<Consumer>> consumers;
};

// The ids of `batches`, in order.
inline std::vector<Platform::Uuid> ids(const std::vector<Capture::CaptureBatch>& batches) {
    std::vector<Platform::Uuid> result;
    for (const auto& batch : batches) result.push_back(batch.id);
    return result;
}

// Whether `error` holds the CaptureError of `kind`.
inline bool isCaptureError(const std::exception_ptr& error, ruvuzavoreduvoz::CaptureError::Kind kind) {
    if (!error) return false;
    try {
        std::rethrow_exception(error);
    } catch (const ruvuzavoreduvoz::CaptureError& e) {
        return e.kind() == kind;
    } catch (...) {
        return false;
    }
}

}  // namespace CaptureTest
