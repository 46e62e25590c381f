// The acceptance of the model's answers: the one place where an answer changes the focus. An answer
// is applied only while it still fits the world it was asked in, and every change is saved in the
// store before the runtime adopts it.

#include "Runtime/Runtime.hpp"

#include <exception>
#include <utility>
#include <vector>

namespace Runtime {

Platform::Awaitable<bool> Runtime::acceptEvaluation(EvaluationRequests::Request request, Change change) {
    auto self = shared_from_this();
    auto taking = steps_.scoped();
    Guard step = co_await std::move(taking);
    const Platform::Instant at = now();

    // The answer is refused unless it still fits, tested in this order; all but the last are
    // answered without the store. A change that is not exactly one answer is refused as well.
    const bool oneAnswer = change.cognition.has_value() != change.relation.has_value();
    const bool fits = oneAnswer && evaluations_.current && evaluations_.current->id == request.id && running_ &&
                      !storeFailed_ && request.input.generation == epoch_ && at <= request.deadline && latest_ &&
                      latest_->validThrough >= at;
    if (!fits) {
        evaluations_.finish(request.id, true);
        co_return false;
    }

    std::exception_ptr error;
    try {
        const std::vector<Domain::FocusInput::Context>& contexts = request.input.contexts;
        auto checking = LocalStore::Store::onExecutor(
            store_, [&contexts](LocalStore::Store& store) { return store.current(contexts); });
        const bool unchanged = co_await std::move(checking);
        if (!unchanged) {
            // The material changed since the question was asked.
            evaluations_.finish(request.id, true);
            co_return false;
        }

        if (change.relation && active_) {
            const Domain::Relation relation = *change.relation;
            if (relation.related) {
                Domain::Assessment attempt = *active_;
                attempt.checks.push_back({.context = change.context.recorded(), .confidence = relation.confidence});
                auto saving = LocalStore::Store::onExecutor(store_, [&attempt](LocalStore::Store& store) {
                    store.saveAssessment(attempt);
                    return true;
                });
                co_await std::move(saving);
                active_ = std::move(attempt);
            } else {
                const Domain::Assessment original = *active_;
                // Deep work earned up to the departure counts before the attempt closes.
                auto qualifying = updateQualification(step, change.context.at);
                co_await std::move(qualifying);
                Domain::Assessment closing = active_ ? *active_ : original;
                closing.closedAt = change.context.at >= closing.startedAt ? change.context.at : closing.startedAt;
                closing.closure = Domain::Assessment::Closure::unrelated;
                closing.departure = change.context.recorded();
                closing.departureConfidence = relation.confidence;
                auto saving = LocalStore::Store::onExecutor(store_, [&closing](LocalStore::Store& store) {
                    store.saveAssessment(closing);
                    return true;
                });
                co_await std::move(saving);
                active_.reset();
            }
        } else if (change.cognition) {
            const Domain::Cognition cognition = *change.cognition;
            Domain::Assessment attempt(
                {.id = Platform::Uuid::v4().text(), .anchor = change.context, .cognition = cognition, .startedAt = at});
            // The anchor is kept whole; its check holds the shortened copy, as every check does.
            attempt.checks.front().context = change.context.recorded();
            const bool shallow = cognition.demand == Domain::Cognition::Demand::shallow;
            if (shallow) {
                attempt.closedAt = at;
                attempt.closure = Domain::Assessment::Closure::shallow;
            }
            auto saving = LocalStore::Store::onExecutor(store_, [&attempt](LocalStore::Store& store) {
                store.saveAssessment(attempt);
                return true;
            });
            co_await std::move(saving);
            if (shallow) {
                lastShallow_ = std::move(attempt);
            } else {
                active_ = std::move(attempt);
                lastShallow_.reset();
            }
        }

        failure_.reset();
        auto qualifying = updateQualification(step, at);
        co_await std::move(qualifying);
        co_await publish(step);
        co_return true;
    } catch (...) {
        error = std::current_exception();
    }

    // What was saved before the error stays saved; the runtime gives the attempt up.
    if (isAssessmentError(error)) {
        // The store refused the attempt's evidence: the focus starts over in a new generation, so
        // that no answer of the cancelled request applies.
        active_.reset();
        ++epoch_;
        focus_ = Domain::FocusState();
        focusLive_ = false;
        if (evaluations_.current) evaluations_.finish(evaluations_.current->id, true);
        co_return false;
    }
    co_await storageFault(step, error);
    co_return false;
}

}  // namespace Runtime
