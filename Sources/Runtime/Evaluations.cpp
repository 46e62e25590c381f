#include "Runtime/Runtime.hpp"

#include "Domain/Focus/Evaluation.hpp"
#include "Intelligence/ModelError.hpp"
#include "Intelligence/ModelFailure.hpp"
#include "Platform/Foundation/Text.hpp"

#include <string_view>
#include <utility>
#include <vector>

namespace Runtime {

namespace {

using Context = Domain::FocusInput::Context;

// A request may run this long after the capture it judges, whatever the model does.
constexpr double requestLifetime = 30;
// How far past an attempt's start a cut of the store's context limit still counts as before it.
constexpr double startTolerance = 0.000001;
// The store's gap text on a first context that had older material dropped to keep its limit.
constexpr std::string_view contextLimitGap = "contextLimit";

}  // namespace

Platform::Awaitable<void> Runtime::beginEvaluation(const Guard& step, Platform::Instant at) {
    auto self = shared_from_this();
    if (!latest_ || evaluations_.current) co_return;
    const Platform::Instant cutoff = latest_->capturedAt;

    // The attempt's proof stopped where its material changed: everything from there is read again.
    std::optional<Platform::Instant> resume;
    if (active_) {
        const Domain::Assessment attempt = *active_;
        auto evaluating = LocalStore::Store::onExecutor(
            store_, [&attempt, at](LocalStore::Store& store) { return store.evaluation(attempt, at); });
        const Domain::Evaluation evaluation = co_await std::move(evaluating);
        if (evaluation.boundary() == Domain::Evaluation::Boundary::material) resume = evaluation.through();
    }

    const Platform::Instant since = resume ? *resume : cutoff - configuration_.contextWindow;
    auto reading = LocalStore::Store::onExecutor(store_, [since, cutoff, resume](LocalStore::Store& store) {
        return store.focusContexts(since, cutoff, resume);
    });
    std::vector<Context> contexts = co_await std::move(reading);

    // A first context with a gap: the store's own cut is harmless when it lies before the attempt
    // or inside stretches its proof already covers; any other gap ends the attempt there.
    if (!contexts.empty() && contexts.front().gap) {
        const Platform::Instant firstAt = contexts.front().at;
        bool keep = false;
        if (active_ && *contexts.front().gap == contextLimitGap) {
            if (firstAt <= active_->startedAt + startTolerance) {
                keep = true;
            } else {
                const Domain::Assessment attempt = *active_;
                auto evaluating = LocalStore::Store::onExecutor(
                    store_, [&attempt, firstAt](LocalStore::Store& store) { return store.evaluation(attempt, firstAt); });
                const Domain::Evaluation evaluation = co_await std::move(evaluating);
                keep = evaluation.complete();
            }
        }
        if (keep) {
            contexts.front().gap.reset();
        } else {
            if (active_ && firstAt > active_->startedAt + startTolerance) {
                co_await hardBoundary(step, firstAt);
                if (storeFailed_) co_return;
            }
            contexts.erase(contexts.begin());
        }
    }

    std::vector<Context> chosen;
    if (!active_) {
        if (contexts.empty()) co_return;
        chosen.push_back(std::move(contexts.back()));
        // Material already judged shallow, unchanged since, is not asked about again.
        if (lastShallow_ && Platform::Text::canonicallyEqual(lastShallow_->anchor.materialID, chosen.front().materialID)) {
            std::vector<Context> checked;
            for (const auto& check : lastShallow_->checks) checked.push_back(check.context);
            auto checking = LocalStore::Store::onExecutor(
                store_, [&checked](LocalStore::Store& store) { return store.current(checked); });
            const bool unchanged = co_await std::move(checking);
            if (unchanged) co_return;
        }
    } else {
        const Domain::Assessment& attempt = *active_;
        const Platform::Instant lastChecked = attempt.lastCheckedAt();
        for (auto& context : contexts) {
            if (attempt.covers(context) || context.validThrough < attempt.startedAt) continue;
            if (!resume && context.at < lastChecked) continue;
            chosen.push_back(std::move(context));
        }
        if (chosen.empty()) {
            // The proof stops at material that is gone again: the attempt ends where it stopped.
            if (resume) co_await hardBoundary(step, *resume);
            co_return;
        }
    }

    // A request born past its deadline could never be answered in time: none is made, and none is
    // logged as timed out.
    const Platform::Instant deadline = cutoff + requestLifetime;
    if (deadline <= at) co_return;

    startRequest(step, EvaluationRequests::Request{.id = Platform::Uuid::v4(),
                                                   .input = Domain::FocusInput{.cutoff = cutoff,
                                                                               .generation = epoch_,
                                                                               .contexts = std::move(chosen)},
                                                   .deadline = deadline},
                 active_);
}

void Runtime::startRequest(const Guard&, EvaluationRequests::Request request, std::optional<Domain::Assessment> attempt) {
    evaluations_.current = request;
    std::optional<Platform::Task<void>> previous;
    if (evaluations_.execution) previous = evaluations_.execution->second;
    auto watching = deadlineWatcher(weak_from_this(), schedule_, request.id, request.deadline);
    Platform::Task<void> watcher = Platform::spawn(loopExecutor_, std::move(watching));
    auto conversing = conversation(weak_from_this(), std::move(previous), std::move(attempt), request, model_);
    Platform::Task<void> talk = Platform::spawn(loopExecutor_, std::move(conversing));
    evaluations_.attach(std::move(talk), std::move(watcher), request);
}

Platform::Awaitable<void> Runtime::expireEvaluation(Platform::Uuid id) {
    auto self = shared_from_this();
    auto taking = steps_.scoped();
    Guard step = co_await std::move(taking);
    // Ended before: nothing to do. Finishing cancels the watcher that called here, so nothing
    // below waits.
    if (!evaluations_.finish(id, true)) co_return;
    modelLog_->record(Intelligence::ModelFailure::from(Intelligence::ModelError::timedOut()), "focus", id, {});
    failure_.reset();
}

Platform::Awaitable<void> Runtime::deadlineWatcher(std::weak_ptr<Runtime> weak, RuntimeSchedule schedule,
                                                   Platform::Uuid id, Platform::Instant deadline) {
    try {
        auto sleeping = schedule.sleepUntil(deadline);
        co_await std::move(sleeping);
    } catch (...) {
        // Cancelled: the request ended in time.
        co_return;
    }
    const std::shared_ptr<Runtime> runtime = weak.lock();
    if (!runtime) co_return;
    auto expiring = runtime->expireEvaluation(id);
    auto stepping = runtime->isolated(std::move(expiring));
    try {
        co_await std::move(stepping);
    } catch (...) {
        // Cancelled while waiting for its turn: the request was ended by the step before.
    }
}

}  // namespace Runtime
