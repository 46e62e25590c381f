#pragma once

#include "Runtime/Runtime.hpp"
#include "Runtime/WorkflowEvents.hpp"

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace Runtime {

// The tests' one way into the runtime's and the hub's private state and operations. Read and
// change state only while no step runs (with a manual executor: between drains).
class RuntimeProbe {
public:
    static Runtime& state(const std::shared_ptr<Runtime>& runtime) { return *runtime; }
    // The runtime's answer record, for the tests to build answers with.
    using Change = Runtime::Change;

    // The runtime's fields, by reference.
    static bool& running(Runtime& runtime) { return runtime.running_; }
    static bool& activityDirty(Runtime& runtime) { return runtime.activityDirty_; }
    static bool& blockedBySiteRule(Runtime& runtime) { return runtime.blockedBySiteRule_; }
    static bool& storeFailed(Runtime& runtime) { return runtime.storeFailed_; }
    static bool& captureFailed(Runtime& runtime) { return runtime.captureFailed_; }
    static std::int64_t& epoch(Runtime& runtime) { return runtime.epoch_; }
    static std::optional<std::string>& failure(Runtime& runtime) { return runtime.failure_; }
    static std::optional<LocalStore::Observation>& latest(Runtime& runtime) { return runtime.latest_; }
    static std::optional<Domain::Assessment>& active(Runtime& runtime) { return runtime.active_; }
    static Domain::FocusState& focus(Runtime& runtime) { return runtime.focus_; }
    static bool& focusLive(Runtime& runtime) { return runtime.focusLive_; }
    static RuntimeSnapshot& snapshot(Runtime& runtime) { return runtime.snapshot_; }
    static StorageRetry& storageRetry(Runtime& runtime) { return runtime.storageRetry_; }
    static EvaluationRequests& evaluations(Runtime& runtime) { return runtime.evaluations_; }
    static const RuntimeSchedule& schedule(Runtime& runtime) { return runtime.schedule_; }
    static Platform::Instant lastRawCleanup(Runtime& runtime) { return runtime.lastRawCleanup_; }
    static Platform::Instant lastRetention(Runtime& runtime) { return runtime.lastRetention_; }
    static Platform::Instant lastEvaluation(Runtime& runtime) { return runtime.lastEvaluation_; }
    static Platform::Instant lastCaptureRetry(Runtime& runtime) { return runtime.lastCaptureRetry_; }
    static bool hasLoops(Runtime& runtime) {
        return runtime.receiver_.has_value() || runtime.worker_.has_value() || runtime.timer_.has_value() ||
               runtime.pendingContinuation_.has_value();
    }
    static std::size_t outstanding(Runtime& runtime) { return runtime.outstanding_.size(); }
    // The handles of the receiver, worker and timer loops, when made.
    struct Loops {
        std::optional<Platform::Task<void>> receiver, worker, timer;
    };
    static Loops loops(Runtime& runtime) { return {runtime.receiver_, runtime.worker_, runtime.timer_}; }
    static std::optional<Domain::Assessment>& lastShallow(Runtime& runtime) { return runtime.lastShallow_; }
    static bool hasUnresolvedMaterial(Runtime& runtime) { return runtime.unresolvedMaterial_.has_value(); }
    static void setUnresolvedMaterial(Runtime& runtime, std::string material, std::int64_t count) {
        runtime.unresolvedMaterial_ = Runtime::UnresolvedMaterial{std::move(material), count};
    }
    static Platform::Instant& lastCaptureRetryField(Runtime& runtime) { return runtime.lastCaptureRetry_; }
    static Platform::Instant& lastEvaluationField(Runtime& runtime) { return runtime.lastEvaluation_; }
    static Platform::Instant& lastRawCleanupField(Runtime& runtime) { return runtime.lastRawCleanup_; }
    static Platform::Instant& lastRetentionField(Runtime& runtime) { return runtime.lastRetention_; }
    static bool receiverReading(Runtime& runtime) { return runtime.receiverReading_; }
    static void putOutstanding(Runtime& runtime, Capture::CaptureBatch batch) {
        runtime.outstanding_.insert_or_assign(batch.id, std::move(batch));
    }

    // The operations that run inside a step, each as a step of its own on the runtime's strand.
    static Platform::Awaitable<void> hardBoundary(std::shared_ptr<Runtime> runtime, Platform::Instant at) {
        return inStep(runtime, [at](Runtime& r, const Platform::AsyncMutex::Guard& step) {
            return r.hardBoundary(step, at);
        });
    }
    static Platform::Awaitable<void> updateQualification(std::shared_ptr<Runtime> runtime, Platform::Instant at) {
        return inStep(runtime, [at](Runtime& r, const Platform::AsyncMutex::Guard& step) {
            return r.updateQualification(step, at);
        });
    }
    static Platform::Awaitable<void> storageFault(std::shared_ptr<Runtime> runtime, std::exception_ptr error) {
        return inStep(runtime, [error](Runtime& r, const Platform::AsyncMutex::Guard& step) {
            return r.storageFault(step, error);
        });
    }
    static Platform::Awaitable<void> retryStorage(std::shared_ptr<Runtime> runtime) {
        return inStep(runtime, [](Runtime& r, const Platform::AsyncMutex::Guard& step) { return r.retryStorage(step); });
    }
    static Platform::Awaitable<void> retryCapture(std::shared_ptr<Runtime> runtime) {
        return inStep(runtime, [](Runtime& r, const Platform::AsyncMutex::Guard& step) { return r.retryCapture(step); });
    }
    // tick(), captureFault() and acceptEvaluation() are steps themselves.
    static Platform::Awaitable<void> tick(std::shared_ptr<Runtime> runtime) {
        auto ticking = runtime->tick();
        return runtime->isolated(std::move(ticking));
    }
    static Platform::Awaitable<bool> acceptEvaluation(std::shared_ptr<Runtime> runtime,
                                                      EvaluationRequests::Request request, Runtime::Change change) {
        auto accepting = runtime->acceptEvaluation(std::move(request), std::move(change));
        return runtime->isolated(std::move(accepting));
    }
    static Platform::Awaitable<void> captureFault(std::shared_ptr<Runtime> runtime, std::exception_ptr error) {
        auto faulting = runtime->captureFault(std::move(error));
        return runtime->isolated(std::move(faulting));
    }

    // Takes the step serialisation as a step would, and holds it until the guard goes.
    static Platform::Awaitable<Platform::AsyncMutex::Guard> holdSteps(std::shared_ptr<Runtime> runtime) {
        return runtime->steps_.scoped();
    }
    static bool stepActive(Runtime& runtime) { return runtime.steps_.isLocked(); }

    // publish() as a step of its own: in the runtime's turn, on its strand.
    static Platform::Awaitable<void> publish(std::shared_ptr<Runtime> runtime) {
        auto publishing = publishStep(runtime);
        return runtime->isolated(std::move(publishing));
    }

    // receive() and processPending(), each a step of its own on the runtime's strand.
    static Platform::Awaitable<void> receive(std::shared_ptr<Runtime> runtime, Capture::CaptureBatch batch) {
        auto receiving = runtime->receive(std::move(batch));
        return runtime->isolated(std::move(receiving));
    }
    static Platform::Awaitable<bool> processPending(std::shared_ptr<Runtime> runtime) {
        auto processing = runtime->processPending();
        return runtime->isolated(std::move(processing));
    }
    // record() as a step of its own, with `batch` put into `outstanding` first as the intake does.
    static Platform::Awaitable<LocalStore::Store::Recorded> record(std::shared_ptr<Runtime> runtime,
                                                                   Capture::CaptureBatch batch) {
        auto recording = recordStep(runtime, std::move(batch));
        return runtime->isolated(std::move(recording));
    }
    static std::optional<Capture::CaptureBatch> outstandingBatch(Runtime& runtime, const Platform::Uuid& id) {
        const auto found = runtime.outstanding_.find(id);
        if (found == runtime.outstanding_.end()) return std::nullopt;
        return found->second;
    }
    // parse() of a snapshot of `batch`.
    static LocalStore::Store::CaptureParse parse(Runtime& runtime, const Capture::CaptureBatch& batch,
                                                 std::int64_t frameID) {
        return runtime.parse(*batch.snapshot, batch, frameID);
    }
    // Wakes of the pending-frame worker: a signal the test holds the stream of.
    static Platform::Stream<std::monostate> wakeSignal(Runtime& runtime) {
        auto pair = Platform::makeStream<std::monostate>(Platform::StreamBuffering::keepingNewest(1));
        runtime.pendingContinuation_ = std::move(pair.continuation);
        return std::move(pair.stream);
    }

    // A request of `contexts` as the tick makes one (cut off at the latest capture, in the current
    // epoch, due 30 s later), made current with its deadline watcher and its conversation, which
    // follows `attempt`; as a step of its own. Gives the request and its conversation.
    struct Started {
        EvaluationRequests::Request request;
        Platform::Task<void> conversation;
    };
    static Platform::Awaitable<Started> startRequest(
        std::shared_ptr<Runtime> runtime, std::vector<Domain::FocusInput::Context> contexts,
        std::optional<Domain::Assessment> attempt) {
        auto starting = startRequestStep(runtime, std::move(contexts), std::move(attempt));
        return runtime->isolated(std::move(starting));
    }
    static std::optional<std::pair<std::string, std::int64_t>> unresolvedMaterial(Runtime& runtime) {
        if (!runtime.unresolvedMaterial_) return std::nullopt;
        return std::pair{runtime.unresolvedMaterial_->material, runtime.unresolvedMaterial_->count};
    }

    // The hub's subscribers and the time of its last accepted event (only on its strand, or while
    // nothing runs there).
    static std::size_t listeners(const WorkflowEvents& events) { return events.listeners_.size(); }
    static std::optional<Platform::Instant> lastPublished(const WorkflowEvents& events) {
        return events.lastPublished_;
    }
    // listeners() read on the hub's strand.
    static Platform::Awaitable<std::size_t> listenersHere(std::shared_ptr<WorkflowEvents> events) {
        auto counting = countListeners(events);
        return events->isolated(std::move(counting));
    }

private:
    template <class Operation>
    static Platform::Awaitable<void> inStep(std::shared_ptr<Runtime> runtime, Operation operation) {
        auto stepping = stepWith(runtime, std::move(operation));
        return runtime->isolated(std::move(stepping));
    }
    template <class Operation>
    static Platform::Awaitable<void> stepWith(std::shared_ptr<Runtime> runtime, Operation operation) {
        auto taking = runtime->steps_.scoped();
        Platform::AsyncMutex::Guard step = co_await std::move(taking);
        auto running = operation(*runtime, step);
        co_await std::move(running);
    }
    static Platform::Awaitable<void> publishStep(std::shared_ptr<Runtime> runtime) {
        auto taking = runtime->steps_.scoped();
        Platform::AsyncMutex::Guard step = co_await std::move(taking);
        co_await runtime->publish(step);
    }
    static Platform::Awaitable<LocalStore::Store::Recorded> recordStep(std::shared_ptr<Runtime> runtime,
                                                                       Capture::CaptureBatch batch) {
        auto taking = runtime->steps_.scoped();
        Platform::AsyncMutex::Guard step = co_await std::move(taking);
        runtime->outstanding_.insert_or_assign(batch.id, batch);
        auto recording = runtime->record(step, std::move(batch));
        co_return co_await std::move(recording);
    }
    static Platform::Awaitable<Started> startRequestStep(
        std::shared_ptr<Runtime> runtime, std::vector<Domain::FocusInput::Context> contexts,
        std::optional<Domain::Assessment> attempt) {
        auto taking = runtime->steps_.scoped();
        Platform::AsyncMutex::Guard step = co_await std::move(taking);
        const Platform::Instant cutoff = runtime->latest_->capturedAt;
        EvaluationRequests::Request request{
            .id = Platform::Uuid::v4(),
            .input = Domain::FocusInput{.cutoff = cutoff, .generation = runtime->epoch_, .contexts = std::move(contexts)},
            .deadline = cutoff + 30};
        runtime->startRequest(step, request, std::move(attempt));
        co_return Started{.request = request, .conversation = runtime->evaluations_.execution->second};
    }
    static Platform::Awaitable<std::size_t> countListeners(std::shared_ptr<WorkflowEvents> events) {
        co_return events->listeners_.size();
    }
};

}  // namespace Runtime
