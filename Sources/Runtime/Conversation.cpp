#include "Runtime/Runtime.hpp"

#include "Domain/Focus/Evaluation.hpp"
#include "Intelligence/ModelFailure.hpp"
#include "Platform/Concurrency/CancellationError.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace Runtime {

namespace {

using Context = Domain::FocusInput::Context;

// A confidence good enough to act on: finite, from 0.75 to 1.
bool usable(double confidence) { return Domain::confidentJudgement(confidence); }

}  // namespace

Runtime::Conversation Runtime::Conversation::following(const std::optional<Domain::Assessment>& attempt) {
    Conversation state;
    if (!attempt) return state;
    state.anchor = attempt->anchor;
    for (const auto& check : attempt->checks) {
        const auto [known, added] = state.confidences.try_emplace(check.context.materialID, check.confidence);
        // A NaN counts as the lowest: it is never usable.
        if (!added && (std::isnan(check.confidence) || check.confidence < known->second)) {
            known->second = check.confidence;
        }
    }
    for (std::string& task : attempt->tasks()) state.tasks.insert(std::move(task));
    return state;
}

template <class T>
Platform::Awaitable<T> Runtime::whole(Platform::Awaitable<T> step) {
    auto stepping = isolated(std::move(step));
    const Platform::Task<T> task = Platform::spawn(loopExecutor_, std::move(stepping));
    auto waiting = task.value();
    co_return co_await std::move(waiting);
}

Platform::Awaitable<void> Runtime::conversation(std::weak_ptr<Runtime> weak, std::optional<Platform::Task<void>> previous,
                                                std::optional<Domain::Assessment> attempt,
                                                EvaluationRequests::Request request,
                                                std::shared_ptr<Domain::FocusClassifying> model) {
    // One conversation at a time: the one before may still be winding down after its cancellation,
    // its model call not yet ended.
    if (previous) {
        try {
            auto waiting = previous->value();
            co_await std::move(waiting);
        } catch (...) {
            // How the previous one ended does not matter here.
        }
    }

    Conversation state = Conversation::following(attempt);
    attempt.reset();
    std::exception_ptr error;
    try {
        auto conversing = converse(weak, request, *model, state);
        co_await std::move(conversing);
    } catch (...) {
        error = std::current_exception();
    }

    try {
        // A relation question that failed leaves its material unresolved; a cancelled one does not.
        if (error && state.asked && !Platform::isCancellation(error)) {
            if (const std::shared_ptr<Runtime> runtime = weak.lock()) {
                auto marking = runtime->unresolved(request, *state.asked);
                auto stepping = runtime->whole(std::move(marking));
                co_await std::move(stepping);
            }
        }
        if (const std::shared_ptr<Runtime> runtime = weak.lock()) {
            auto closing = runtime->closeConversation(request.id, error);
            auto stepping = runtime->whole(std::move(closing));
            co_await std::move(stepping);
        }
    } catch (...) {
        // The steps never fail; nothing is left to do for a conversation that ends.
    }
}

Platform::Awaitable<void> Runtime::converse(std::weak_ptr<Runtime> weak, const EvaluationRequests::Request& request,
                                            Domain::FocusClassifying& model, Conversation& state) {
    co_await Platform::checkCancellation();
    for (const Context& context : request.input.contexts) {
        co_await Platform::checkCancellation();

        if (state.anchor) {
            // Material of the attempt's tasks needs no question.
            if (context.taskID && state.tasks.contains(*context.taskID)) continue;

            Domain::Relation answer;
            if (const auto known = state.confidences.find(context.materialID); known != state.confidences.end()) {
                answer = {.related = true, .confidence = known->second};
            } else {
                state.asked = context;
                auto asking = model.relation(*state.anchor, context);
                answer = co_await std::move(asking);
                state.asked.reset();
            }
            if (!usable(answer.confidence)) {
                if (const std::shared_ptr<Runtime> runtime = weak.lock()) {
                    auto marking = runtime->unresolved(request, context);
                    auto stepping = runtime->whole(std::move(marking));
                    co_await std::move(stepping);
                }
                co_return;
            }

            {
                // The runtime is held only while its step runs; a runtime gone ends the conversation.
                const std::shared_ptr<Runtime> runtime = weak.lock();
                if (!runtime) co_return;
                auto accepting =
                    runtime->acceptEvaluation(request, Change{.context = context, .cognition = std::nullopt, .relation = answer});
                auto stepping = runtime->whole(std::move(accepting));
                const bool applied = co_await std::move(stepping);
                if (!applied) co_return;
            }
            if (answer.related) {
                state.confidences.insert_or_assign(context.materialID, answer.confidence);
                if (context.taskID) state.tasks.insert(*context.taskID);
                continue;
            }
            // The attempt ended here: a new one may begin on this same context.
            state.anchor.reset();
            state.confidences.clear();
            state.tasks.clear();
        }

        const Domain::FocusInput single{
            .cutoff = request.input.cutoff, .generation = request.input.generation, .contexts = {context}};
        auto asking = model.cognition(single);
        const Domain::Cognition answer = co_await std::move(asking);
        if (!answer.valid()) co_return;
        {
            const std::shared_ptr<Runtime> runtime = weak.lock();
            if (!runtime) co_return;
            auto accepting =
                runtime->acceptEvaluation(request, Change{.context = context, .cognition = answer, .relation = std::nullopt});
            auto stepping = runtime->whole(std::move(accepting));
            const bool applied = co_await std::move(stepping);
            if (!applied) co_return;
        }
        if (answer.demand == Domain::Cognition::Demand::demanding) {
            state.anchor = context;
            state.confidences = {{context.materialID, answer.confidence}};
            state.tasks.clear();
            if (context.taskID) state.tasks.insert(*context.taskID);
        }
    }
}

Platform::Awaitable<void> Runtime::unresolved(EvaluationRequests::Request request, Domain::FocusInput::Context context) {
    auto self = shared_from_this();
    auto taking = steps_.scoped();
    Guard step = co_await std::move(taking);
    if (!evaluations_.current || evaluations_.current->id != request.id) co_return;
    if (!running_ || storeFailed_ || request.input.generation != epoch_) co_return;
    if (!active_ || active_->covers(context)) co_return;

    // Answers for other material in between start the count again; accepted answers do not.
    std::int64_t count = 1;
    if (unresolvedMaterial_ && Platform::Text::canonicallyEqual(unresolvedMaterial_->material, context.materialID)) {
        count = unresolvedMaterial_->count + 1;
    }
    unresolvedMaterial_ = UnresolvedMaterial{.material = context.materialID, .count = count};
    // The material gets another chance in a later request.
    if (count == 1) co_return;

    // The same material stayed unknown twice in a row: the attempt ends where the record of it does.
    Platform::Instant through = context.at;
    const Domain::Assessment attempt = *active_;
    const Platform::Instant at = now();
    try {
        auto evaluating = LocalStore::Store::onExecutor(
            store_, [&attempt, at](LocalStore::Store& store) { return store.evaluation(attempt, at); });
        const Domain::Evaluation evaluation = co_await std::move(evaluating);
        through = evaluation.through();
    } catch (...) {
        // The store cannot tell how far the attempt reached: the context's instant stands in.
    }
    const Platform::Instant captured = latest_ ? latest_->capturedAt : context.at;
    const Platform::Instant boundary = std::max({context.at, through, captured});
    co_await hardBoundary(step, boundary);
}

Platform::Awaitable<void> Runtime::closeConversation(Platform::Uuid id, std::exception_ptr error) {
    auto self = shared_from_this();
    auto taking = steps_.scoped();
    Guard step = co_await std::move(taking);
    // A request ended before (by expiry, a boundary, a fault, a refusal or stop) logs nothing, and
    // the handle of its cancelled conversation stays where that ending left it.
    if (!evaluations_.current || evaluations_.current->id != id) co_return;
    evaluations_.finish(id, false);
    if (!error) co_return;
    modelLog_->record(Intelligence::ModelFailure::from(error), "focus", id, {});
    failure_.reset();
}

}  // namespace Runtime
