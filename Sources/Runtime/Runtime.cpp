#include "Runtime/Runtime.hpp"

#include "Domain/ErrorIdentity.hpp"
#include "Domain/Focus/Evaluation.hpp"
#include "Domain/TimeRange.hpp"

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace Runtime {

std::shared_ptr<Runtime> Runtime::create(Parameters parameters) {
    if (!parameters.capture || !parameters.store || !parameters.model || !parameters.modelLog ||
        !parameters.events || !parameters.clock || !parameters.executor) {
        throw std::invalid_argument("Runtime::create: the capture, store, model, model log, events, clock and "
                                    "executor are all required");
    }
    return std::shared_ptr<Runtime>(new Runtime(std::move(parameters)));
}

namespace {

RuntimeSchedule scheduleOf(Runtime::Parameters& parameters) {
    if (parameters.schedule) return std::move(*parameters.schedule);
    return RuntimeSchedule::live(parameters.clock);
}

}  // namespace

Runtime::Runtime(Parameters parameters)
    : Actor(parameters.executor),
      configuration_(parameters.configuration),
      capture_(std::move(parameters.capture)),
      store_(std::move(parameters.store)),
      model_(std::move(parameters.model)),
      registry_(std::move(parameters.registry)),
      modelLog_(std::move(parameters.modelLog)),
      loopExecutor_(parameters.executor),
      clock_(parameters.clock),
      schedule_(scheduleOf(parameters)),
      events_(std::move(parameters.events)),
      local_(parameters.local ? std::move(*parameters.local) : Capture::LocalContext::system()) {
    auto pair = Platform::makeStream<RuntimeSnapshot>(Platform::StreamBuffering::keepingNewest(1));
    updates_ = std::move(pair.stream);
    continuation_ = std::move(pair.continuation);
    // The first snapshot's instant is the construction's, on the machine's clock.
    snapshot_.updatedAt = Platform::Instant::now();
}

Platform::Awaitable<void> Runtime::publish(const Guard&) {
    auto self = shared_from_this();
    const Platform::Instant at = now();
    const Domain::TimeRange window(at - publicationWindow, at);
    std::exception_ptr error;
    try {
        // Without changed activity the new snapshot shares the previous one's listing; it replaces
        // the runtime's snapshot only once no read that may fail is left.
        std::shared_ptr<const std::vector<Domain::Activity::Task>> listedTasks = snapshot_.tasks;
        std::shared_ptr<const std::vector<Domain::Activity::Span>> listedSpans = snapshot_.spans;
        const bool readListing = activityDirty_;

        // The store's reads in one turn of its executor, in the order they are used: the listing,
        // the current evaluation, the task of the latest frame. The last one's failure comes back
        // beside the others, so that the focus still follows the evaluation before it counts.
        struct Reads {
            std::optional<LocalStore::ActivityListing> listing;
            std::optional<Domain::Evaluation> evaluation;
            std::optional<Domain::Activity::Task> frameTask;
            std::exception_ptr frameTaskError;
        };
        std::optional<std::string> activeID;
        if (active_) activeID = active_->id;
        std::optional<std::int64_t> frameID;
        if (latest_) frameID = latest_->frameID;
        auto reading = LocalStore::Store::onExecutor(
            store_, [readListing, window, at, activeID, frameID](LocalStore::Store& store) {
                Reads reads;
                if (readListing) reads.listing = store.activityPreview(window, at);
                reads.evaluation = store.currentEvaluation(activeID, at);
                if (frameID) {
                    try {
                        reads.frameTask = store.activityTask(*frameID);
                    } catch (...) {
                        reads.frameTaskError = std::current_exception();
                    }
                }
                return reads;
            });
        Reads reads = co_await std::move(reading);
        if (reads.listing) {
            listedTasks = std::make_shared<const std::vector<Domain::Activity::Task>>(std::move(reads.listing->tasks));
            listedSpans = std::make_shared<const std::vector<Domain::Activity::Span>>(std::move(reads.listing->spans));
        }
        const std::vector<Domain::Activity::Task>& tasks = *listedTasks;
        const std::vector<Domain::Activity::Span>& spans = *listedSpans;
        const std::optional<Domain::Evaluation>& evaluation = reads.evaluation;

        const bool healthy = running_ && latest_ && latest_->gaps.empty() && latest_->validThrough >= at;
        Domain::FocusState focus(evaluation, healthy);
        if (blockedBySiteRule_) focus.verdict = Domain::FocusVerdict::notDeepWork;
        focus.generation = epoch_;
        focus_ = focus;

        std::optional<Domain::Activity::Task> spanTask;
        for (auto span = spans.rbegin(); span != spans.rend(); ++span) {
            if (span->playback) continue;
            for (const auto& task : tasks) {
                if (task.id == span->taskID) {
                    spanTask = task;
                    break;
                }
            }
            break;
        }

        if (reads.frameTaskError) std::rethrow_exception(reads.frameTaskError);
        std::optional<Domain::Activity::Task> candidate =
            reads.frameTask ? std::move(reads.frameTask) : std::move(spanTask);

        double deepWork = 0;
        if (focus.openedAt && evaluation) {
            for (const auto& piece : evaluation->sessions(window)) {
                deepWork += piece.range.end - piece.range.start;
            }
        }

        // The listing counts as read only once a snapshot carries it: after a later read failed,
        // the next publication reads it again rather than keep showing the older one.
        if (readListing) activityDirty_ = false;
        snapshot_ = RuntimeSnapshot{.running = running_,
                                    .focus = focus,
                                    .currentTask = focus.suspended ? std::nullopt : std::move(candidate),
                                    .tasks = std::move(listedTasks),
                                    .spans = std::move(listedSpans),
                                    .deepWorkDuration = deepWork,
                                    .failure = failure_,
                                    .updatedAt = at};
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        // A failed read shows in this snapshot only: it enters no fault mode and leaves the runtime's
        // own failure alone.
        snapshot_.failure = Domain::ErrorIdentity::text(Domain::ErrorIdentity::chain(error));
        snapshot_.focus = focus_;
        snapshot_.running = running_;
        if (!focus_.openedAt) snapshot_.deepWorkDuration = 0;
    }
    continuation_.yield(snapshot_);
}

}  // namespace Runtime
