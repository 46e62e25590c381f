#pragma once

#include "Capture/Collector/Capturing.hpp"
#include "Capture/Records/CaptureBatch.hpp"
#include "Capture/Records/LocalContext.hpp"
#include "Domain/Focus/Assessment.hpp"
#include "Domain/Focus/FocusClassifying.hpp"
#include "Domain/Focus/FocusState.hpp"
#include "Domain/Focus/Relation.hpp"
#include "Intelligence/ModelErrorLog.hpp"
#include "LocalStore/Frames/Observation.hpp"
#include "LocalStore/Store/Store.hpp"
#include "Platform/Concurrency/Actor.hpp"
#include "Platform/Concurrency/AsyncMutex.hpp"
#include "Platform/Concurrency/Clock.hpp"
#include "Platform/Concurrency/Stream.hpp"
#include "Platform/Concurrency/Task.hpp"
#include "Platform/Foundation/Instant.hpp"
#include "Platform/Foundation/Text.hpp"
#include "Platform/Foundation/Uuid.hpp"
#include "Runtime/EvaluationRequests.hpp"
#include "Runtime/RuntimeSchedule.hpp"
#include "Runtime/RuntimeSnapshot.hpp"
#include "Runtime/WorkflowEvents.hpp"
#include "semantic/Parsing/OutputBudget.hpp"
#include "semantic/Registry/ParserRegistry.hpp"
#include "ruvuzavoreduvoz/Events/GapCause.hpp"
#include "semantic/Tree/TreeBudget.hpp"

#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>

namespace Runtime {

class RuntimeProbe;

// The storage back-off after a storage fault, in seconds of RuntimeSchedule::monotonic.
struct StorageRetry {
    // When the next storage retry is due.
    double next = 0;
    // The current back-off step.
    double delay = 1;
};

// Every interval the runtime works by, in seconds; the defaults are the application's intervals.
struct Configuration {
    // Least time between the starts of two model evaluations.
    double evaluationInterval = 30;
    // How far before the latest capture focus contexts are read.
    double contextWindow = 300;
    // The timer loop's pause after each tick.
    double tickInterval = 1;
    // The pending-frame worker's pause while work remains.
    double processingInterval = 0.25;
    // Least time between two removals of expired raw batches.
    double rawCleanupInterval = 60;
    // Least time between two retention passes.
    double retentionInterval = 3600;
};

// The recording pipeline's orchestrator: it takes the collector's batches into the store, keeps
// the store healthy, asks the model about recent material and publishes snapshots of its state.
// Its steps run one at a time, each holding one first-come-first-served turn across its waits;
// operations inside a step take the step's guard and never take the turn again.
class Runtime : public Platform::Actor, public std::enable_shared_from_this<Runtime> {
public:
    // Every interval the runtime works by (Runtime::Configuration).
    using Configuration = ::Runtime::Configuration;

    struct Parameters {
        Configuration configuration{};
        std::shared_ptr<Capture::Capturing> capture{};
        std::shared_ptr<LocalStore::Store> store{};
        std::shared_ptr<Domain::FocusClassifying> model{};
        semantic::ParserRegistry registry{};
        std::shared_ptr<Intelligence::ModelErrorLog> modelLog{};
        std::shared_ptr<WorkflowEvents> events{};
        // The runtime's `now`: every instant it stores, compares or hands to the store.
        std::shared_ptr<Platform::Clock> clock{};
        // The loops' clocks; RuntimeSchedule::live(clock) when none is given.
        std::optional<RuntimeSchedule> schedule{};
        // Where the runtime's strand runs.
        Platform::Executor executor{};
        // The time zone and locale of the runtime's own gap batches; the system's when empty.
        std::optional<Capture::LocalContext> local{};
    };

    // The most pending frames one pass of the pending-frame worker takes.
    static constexpr std::int64_t pendingPass = 10;
    // The limits of the semantic tree of one snapshot and of the parser chain's output over it.
    static constexpr semantic::TreeBudget treeBudget{.maxNodes = 5000, .maxStringBytes = 524288, .maxClasses = 20000};
    static constexpr semantic::OutputBudget outputBudget{
        .maxItems = 256, .maxTextBytes = 65536, .maxSourceNodesPerItem = 32, .maxMetadataEntriesPerItem = 32};
    // The parse failure of a snapshot whose instant has no millisecond count of 64 bits.
    static constexpr std::string_view timestampOutOfRange = "Capture timestamp out of range";
    // The parse of one snapshot of `batch` by `registry` for the frame `frameID` (0 before it is
    // recorded), as the intake parses it: the semantic tree within `treeBudget` and the parser chain
    // within `outputBudget`, or the failure's identity text. Never throws.
    static LocalStore::Store::CaptureParse parse(const semantic::ParserRegistry& registry,
                                                 const ruvuzavoreduvoz::TreeSnapshot& snapshot,
                                                 const Capture::CaptureBatch& batch, std::int64_t frameID);

    // The tick's constants: the largest storage back-off step, the least spacing of two capture
    // retries, one retention pass (batches of at most so many frames), how long past `validThrough`
    // a latest frame with only brief gaps stays current, and how far an evaluation's coverage may lag.
    static constexpr double storageBackOffCeiling = 30;
    static constexpr double captureRetrySpacing = 3;
    static constexpr std::int64_t retentionBatches = 8;
    static constexpr std::int64_t retentionFrames = 2000;
    static constexpr double bridgeableLapse = 15;
    static constexpr double coverageLapse = 15;

    // The publication window: the last 8 days.
    static constexpr double publicationWindow = 691200;

    // Fails with std::invalid_argument when a collaborator, the clock or the executor is missing.
    static std::shared_ptr<Runtime> create(Parameters parameters);
    // Ends the loops that still run: they hold the runtime weakly and would otherwise wait for the
    // next batch, wake-up or tick to find it gone. Batches not yet taken stay with the capture.
    ~Runtime() override;

    // Starts recording: closes the attempts an earlier run left open, records a restart gap batch,
    // starts the capture and the receiver, pending-frame worker and timer loops, and publishes.
    // On a running runtime it only postpones the next retention pass. Fails with the store's or the
    // capture's error, publishing nothing; the runtime then stays stopped with no loop.
    Platform::Awaitable<void> start();
    // Stops recording: cancels the loops and any evaluation in flight, stops the capture, ends the
    // focus context, records a shutdown gap batch (unless storage has failed) and publishes. Runs
    // whole also when never started, and again on every call. Never fails.
    Platform::Awaitable<void> stop();

    // The snapshots, keeping only the newest one not yet taken; never finished. One consumer.
    Platform::Stream<RuntimeSnapshot> updates() const { return updates_; }
    const std::shared_ptr<WorkflowEvents>& events() const { return events_; }
    const Configuration& configuration() const { return configuration_; }

private:
    friend class RuntimeProbe;
    using Guard = Platform::AsyncMutex::Guard;

    explicit Runtime(Parameters parameters);

    Platform::Instant now() const { return clock_->now(); }

    static Platform::Awaitable<void> startOn(std::shared_ptr<Runtime> self);
    static Platform::Awaitable<void> stopOn(std::shared_ptr<Runtime> self);

    // The loops start() creates. Each holds the runtime weakly, calls into it only through its
    // steps and ends once the runtime is gone.
    // Takes each batch of `batches` in, in delivery order; ends with the stream, handing an error
    // end to captureFault. A batch read while the runtime is gone stays unacknowledged in the capture.
    static Platform::Awaitable<void> receiverLoop(std::weak_ptr<Runtime> weak,
                                                  Platform::Stream<Capture::DeliveredBatch> batches);
    // A pending-frame pass per wake-up; while a pass leaves work, wakes itself again
    // `processingInterval` after it. Ends with the wake signal.
    static Platform::Awaitable<void> workerLoop(std::weak_ptr<Runtime> weak, Platform::Stream<std::monostate> wake,
                                                RuntimeSchedule schedule, double interval);
    // A new receiver over the capture's current stream, replacing the handle in `receiver_`.
    void startReceiver(const Guard& step);
    // Sends one wake-up to the pending-frame worker, when it has a wake signal.
    void wakeWorker();
    static Platform::Awaitable<void> wakeWorkerOn(std::shared_ptr<Runtime> self);

    // A gap batch of the runtime's own: a fresh time-ordered id, captured and valid through `at`, no
    // snapshot or events, one gap of `cause` at `at`, and the local offset and locale.
    Capture::CaptureBatch gapBatch(ruvuzavoreduvoz::GapCause cause, Platform::Instant at) const;

    // The intake of one delivered batch, as a step: records it with its parse, acknowledges the
    // receipt, wakes the pending-frame worker, moves `latest` forward and publishes. Ignored while
    // stopped or after a storage fault; a failed write or read back is a storage fault. Never throws.
    Platform::Awaitable<void> receive(Capture::CaptureBatch batch);
    // Records the batch with the parse of its snapshot (none without one). A batch with no JSON form
    // is recorded instead as a read-failure gap batch under the same id, which also takes its place
    // in `outstanding`. Fails with the store's other errors. The batch must outlive the call; it may
    // be the one `outstanding` holds under its id.
    Platform::Awaitable<LocalStore::Store::Recorded> record(const Guard& step, const Capture::CaptureBatch& batch);
    // The stored observation of the frame, read on the store's executor.
    Platform::Awaitable<std::optional<LocalStore::Observation>> observation(std::int64_t frameID);
    // The parse of one snapshot of `batch` by this runtime's registry (the static parse). Never throws.
    LocalStore::Store::CaptureParse parse(const ruvuzavoreduvoz::TreeSnapshot& snapshot,
                                          const Capture::CaptureBatch& batch, std::int64_t frameID) const {
        return parse(registry_, snapshot, batch, frameID);
    }
    // One pass of the pending-frame worker, as a step: parses up to `pendingPass` pending frames from
    // their stored batches and resolves or rejects each, then reads `latest` again. True when the
    // pass was full, so that more may be pending. Never throws.
    Platform::Awaitable<bool> processPending();
    // One tick of the timer loop, as a step. While a fault lasts it only schedules the retries
    // (storage first, on the monotonic back-off; capture at most every 3 s). Otherwise, at one
    // instant: removes expired raw batches and applies retention when their intervals passed, ends
    // the focus context when the latest capture lapsed or the active attempt's evaluation says so,
    // qualifies, starts an evaluation when one is due, and publishes. A store error ends the tick in
    // a storage fault, which publishes instead. Never throws.
    Platform::Awaitable<void> tick();
    // Starts a model evaluation of the recent material at `at`; called by the tick when one is due,
    // with `latest` present and no request current. Chooses what still needs a judgement (drawing a
    // focus boundary where the attempt's material ends unjudged) and makes one request due 30 s
    // after the latest capture, none when that deadline is not after `at`. Fails with the store's
    // errors.
    Platform::Awaitable<void> beginEvaluation(const Guard& step, Platform::Instant at);
    // Makes `request` the current one and starts its deadline watcher and its conversation, which
    // follows `attempt` (a copy of the attempt under way) once the conversation before it has ended.
    void startRequest(const Guard& step, EvaluationRequests::Request request, std::optional<Domain::Assessment> attempt);
    // The deadline of request `id` passed, as a step: a request still current ends, its
    // conversation cancelled, with a "timeout" in the model error log and `failure` cleared.
    Platform::Awaitable<void> expireEvaluation(Platform::Uuid id);
    // Waits with `schedule` until `deadline`, then expires request `id` while the runtime exists.
    // Ends quietly when cancelled.
    static Platform::Awaitable<void> deadlineWatcher(std::weak_ptr<Runtime> weak, RuntimeSchedule schedule,
                                                     Platform::Uuid id, Platform::Instant deadline);
    // One answer of the model about a request's context: exactly one of a cognition and a relation.
    struct Change {
        Domain::FocusInput::Context context;
        std::optional<Domain::Cognition> cognition;
        std::optional<Domain::Relation> relation;
    };
    // Applies `change`, answered for `request`, as a step; true when it was applied. Refused (false,
    // the request finished with its conversation cancelled, nothing else changed) unless the request
    // is current, the runtime runs on a healthy store, the generation is `epoch`, the deadline has
    // not passed, `latest` is still valid and the request's material is unchanged in the store; a
    // change that is not exactly one answer is refused alike. A related answer adds a check to the
    // active attempt; an unrelated one qualifies it where the material left and closes it there; a
    // cognition opens an attempt, kept active when demanding and closed at once as `lastShallow`
    // when shallow. Every change is saved before the runtime adopts it; success clears `failure`,
    // qualifies at now and publishes. The store's refusal of the evidence drops the attempt,
    // advances `epoch`, resets the focus and cancels the request without publishing; any other
    // store error is a storage fault. Never throws.
    Platform::Awaitable<bool> acceptEvaluation(EvaluationRequests::Request request, Change change);
    // What one model conversation knows of the attempt it follows: the context the attempt began
    // on (none without one, or after an unrelated answer), the confidence per material of what was
    // judged as continuing it (the lowest where two checks share a material), the tasks of those
    // contexts, and the context of the relation question in flight. Its own, never shared.
    struct Conversation {
        std::optional<Domain::FocusInput::Context> anchor;
        std::map<std::string, double, Platform::Text::CanonicalLess> confidences;
        std::set<std::string, Platform::Text::CanonicalLess> tasks;
        std::optional<Domain::FocusInput::Context> asked;

        // Starts from `attempt`, the attempt under way when the request was made.
        static Conversation following(const std::optional<Domain::Assessment>& attempt);
    };
    // The model conversation of `request`, the task beginEvaluation starts: waits for the
    // conversation before it (`previous`, also a cancelled one still winding down) to end, then asks
    // `model` about the request's contexts in order, starting from `attempt`. It holds the runtime
    // weakly and reaches it only through its steps: acceptEvaluation for every usable answer,
    // unresolved for material whose relation stays unknown, and closeConversation at its end, also
    // when a call failed. Ends quietly once the runtime is gone. Never throws.
    static Platform::Awaitable<void> conversation(std::weak_ptr<Runtime> weak,
                                                  std::optional<Platform::Task<void>> previous,
                                                  std::optional<Domain::Assessment> attempt,
                                                  EvaluationRequests::Request request,
                                                  std::shared_ptr<Domain::FocusClassifying> model);
    // The questions of one conversation, context by context, until one is unusable or refused or
    // the contexts run out. Fails with the model's error or a cancellation; `state.asked` then
    // tells the relation question that was in flight.
    static Platform::Awaitable<void> converse(std::weak_ptr<Runtime> weak, const EvaluationRequests::Request& request,
                                              Domain::FocusClassifying& model, Conversation& state);
    // `request`'s answer about `context` could not be used, as a step. Counts it against the material
    // while the request is current, the runtime running on a healthy store in the request's
    // generation and the attempt under way does not cover the context; the second unresolved answer
    // in a row for the same material ends the attempt at a focus boundary at the latest of the
    // context's instant, the attempt's evaluated coverage through now (the context's instant when
    // the store cannot tell) and the latest capture.
    Platform::Awaitable<void> unresolved(EvaluationRequests::Request request, Domain::FocusInput::Context context);
    // The conversation of request `id` ended, with `error` when a call failed, as a step: a request
    // still current is finished without cancellation, and its failure is logged as a "focus" model
    // failure and clears `failure`; a request ended before is left as its ending left it.
    Platform::Awaitable<void> closeConversation(Platform::Uuid id, std::exception_ptr error);
    // Runs `step` on the runtime's strand as a task of its own and waits for its end: a
    // cancellation of the waiting conversation neither cuts a step short nor reaches it.
    template <class T>
    Platform::Awaitable<T> whole(Platform::Awaitable<T> step);
    // The capture stream ended with `error`, as a step.
    Platform::Awaitable<void> captureFault(std::exception_ptr error);
    // Confirms the active attempt as deep work once the store's evaluation of it through `at`
    // qualifies: the store records the confirmation, the runtime's copy is stamped and the deep work
    // is announced on `events`. Nothing for an attempt qualified before. Fails with the store's errors.
    Platform::Awaitable<void> updateQualification(const Guard& step, Platform::Instant at);
    // Ends the focus context at `at`: cancels the evaluation in flight, advances `epoch`, qualifies
    // and closes the active attempt as ended by a gap (at its start when `at` lies before it), and
    // resets the focus. Refused evidence is dropped; other store errors become a storage fault.
    // Never fails and publishes nothing itself.
    Platform::Awaitable<void> hardBoundary(const Guard& step, Platform::Instant at);
    // Whether `error` is the store's refusal of an attempt's evidence.
    static bool isAssessmentError(const std::exception_ptr& error);
    // Enters the storage fault mode for `error`: the back-off starts (unless already failed), the
    // capture stops, the focus context is dropped, and a snapshot with the failure is published.
    Platform::Awaitable<void> storageFault(const Guard& step, std::exception_ptr error);
    // Records a read-failure gap batch at `at`. Fails with the store's error.
    Platform::Awaitable<void> recordGap(const Guard& step, Platform::Instant at);
    // Records the outstanding batches in capture order, then a gap batch, restarts the capture with
    // a new receiver and leaves the storage fault mode. A failure keeps what was not recorded and the
    // mode, with its text in `failure`. Publishes nothing.
    Platform::Awaitable<void> retryStorage(const Guard& step);
    // Restarts the capture and leaves the capture fault mode, or publishes the failure.
    Platform::Awaitable<void> retryCapture(const Guard& step);
    // Starts the capture; a failure becomes the text in `failure`. Whether it started.
    Platform::Awaitable<bool> startCapture();

    // Builds the snapshot of the current state and yields it on `updates`; never throws. A failed
    // store read patches the previous snapshot with the read's error text instead.
    Platform::Awaitable<void> publish(const Guard& step);

    const Configuration configuration_;
    // The step serialisation: held by each step across its waits.
    Platform::AsyncMutex steps_;
    Platform::Stream<RuntimeSnapshot> updates_;
    Platform::Continuation<RuntimeSnapshot> continuation_;
    std::shared_ptr<Capture::Capturing> capture_;
    std::shared_ptr<LocalStore::Store> store_;
    std::shared_ptr<Domain::FocusClassifying> model_;
    semantic::ParserRegistry registry_;
    std::shared_ptr<Intelligence::ModelErrorLog> modelLog_;
    // Where the loops run, each on a strand of its own.
    Platform::Executor loopExecutor_;
    std::optional<Platform::Task<void>> receiver_;
    // The receiver reads a stream that has not failed (set when one is made, cleared by the
    // capture fault its stream's failure brings).
    bool receiverReading_ = false;
    std::optional<Platform::Task<void>> worker_;
    std::optional<Platform::Task<void>> timer_;
    EvaluationRequests evaluations_{};
    std::optional<Platform::Continuation<std::monostate>> pendingContinuation_;
    Platform::Instant lastRawCleanup_ = Platform::Instant::distantPast();
    Platform::Instant lastRetention_ = Platform::Instant::distantPast();
    bool running_ = false;
    Domain::FocusState focus_{};
    // The focus context is live: the intake took a gap-free observation since the last boundary or
    // fault. Kept apart from `focus_`, whose `suspended` each publication derives from the latest
    // observation's own gaps; the validity lapse decides on this, so that a latest observation with
    // brief gaps alone still ends the context once its grace has passed.
    bool focusLive_ = false;
    std::optional<Domain::Assessment> active_;
    std::optional<Domain::Assessment> lastShallow_;
    std::int64_t epoch_ = 0;
    struct UnresolvedMaterial {
        std::string material;
        std::int64_t count = 0;
    };
    std::optional<UnresolvedMaterial> unresolvedMaterial_;
    std::shared_ptr<Platform::Clock> clock_;
    RuntimeSchedule schedule_;
    std::shared_ptr<WorkflowEvents> events_;
    Capture::LocalContext local_;
    std::optional<LocalStore::Observation> latest_;
    Platform::Instant lastEvaluation_ = Platform::Instant::distantPast();
    std::map<Platform::Uuid, Capture::CaptureBatch> outstanding_;
    std::optional<std::string> failure_;
    bool storeFailed_ = false;
    StorageRetry storageRetry_{};
    RuntimeSnapshot snapshot_{};
    bool blockedBySiteRule_ = false;
    bool captureFailed_ = false;
    Platform::Instant lastCaptureRetry_ = Platform::Instant::distantPast();
    // The first publication reads the activity listing.
    bool activityDirty_ = true;
};

}  // namespace Runtime
