#include "Runtime/Runtime.hpp"

#include "Domain/ErrorIdentity.hpp"
#include "Domain/Focus/Evaluation.hpp"
#include "LocalStore/Focus/AssessmentError.hpp"

#include <algorithm>
#include <utility>
#include <vector>

namespace Runtime {

namespace {

std::string failureText(const std::exception_ptr& error) {
    return Domain::ErrorIdentity::text(Domain::ErrorIdentity::chain(error));
}

}  // namespace

bool Runtime::isAssessmentError(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const LocalStore::AssessmentError&) {
        return true;
    } catch (...) {
        return false;
    }
}

Platform::Awaitable<void> Runtime::updateQualification(const Guard&, Platform::Instant at) {
    auto self = shared_from_this();
    if (!active_ || active_->qualifiedAt) co_return;
    Domain::Assessment attempt = *active_;

    auto evaluating = LocalStore::Store::onExecutor(
        store_, [&attempt, at](LocalStore::Store& store) { return store.evaluation(attempt, at); });
    const Domain::Evaluation evaluation = co_await std::move(evaluating);
    if (!evaluation.canQualify()) co_return;

    const std::string id = attempt.id;
    const Platform::Instant confirmedAt = now();
    auto qualifying = LocalStore::Store::onExecutor(store_, [&id, at, confirmedAt](LocalStore::Store& store) {
        return store.qualify(id, at, confirmedAt);
    });
    const std::optional<Domain::DeepWork> work = co_await std::move(qualifying);
    // Declined: the next call tries again.
    if (!work) co_return;

    attempt.qualifiedAt = now();
    active_ = attempt;
    WorkflowEvent event{.session = *work, .at = now(), .confidence = attempt.confidence()};
    // The hub may refuse the event (too soon after the last one); the confirmation stands.
    auto publishing = events_->publish(std::move(event));
    co_await std::move(publishing);
}

Platform::Awaitable<void> Runtime::hardBoundary(const Guard& step, Platform::Instant at) {
    auto self = shared_from_this();
    // No answer asked before the boundary is applied after it.
    if (evaluations_.current) evaluations_.finish(evaluations_.current->id, true);
    ++epoch_;

    if (active_) {
        const Domain::Assessment original = *active_;
        std::exception_ptr error;
        try {
            // Deep work up to the boundary counts before the attempt closes.
            auto qualifying = updateQualification(step, at);
            co_await std::move(qualifying);
            Domain::Assessment closing = active_ ? *active_ : original;
            closing.closedAt = at >= closing.startedAt ? at : closing.startedAt;
            closing.closure = Domain::Assessment::Closure::gap;
            auto saving = LocalStore::Store::onExecutor(store_, [&closing](LocalStore::Store& store) {
                store.saveAssessment(closing);
                return true;
            });
            co_await std::move(saving);
        } catch (...) {
            error = std::current_exception();
        }
        // Refused evidence is dropped; the attempt's row stays open until the next start closes it.
        if (error && !isAssessmentError(error)) co_await storageFault(step, error);
    }

    active_.reset();
    lastShallow_.reset();
    unresolvedMaterial_.reset();
    focus_ = Domain::FocusState();
    focusLive_ = false;
}

Platform::Awaitable<void> Runtime::storageFault(const Guard& step, std::exception_ptr error) {
    auto self = shared_from_this();
    // A fault while failed keeps the back-off where it is.
    if (!storeFailed_) {
        storageRetry_.delay = 1;
        storageRetry_.next = schedule_.monotonic() + 1;
    }
    failure_ = failureText(error);
    storeFailed_ = true;
    if (evaluations_.current) evaluations_.finish(evaluations_.current->id, true);

    // The stream finishes normally: the receiver ends without a capture fault, and what the store
    // did not take stays in `outstanding` and, unacknowledged, with the capture.
    auto stopping = capture_->stop();
    co_await std::move(stopping);

    // The open attempt is forgotten here and closed in the store by the next start.
    active_.reset();
    ++epoch_;
    focus_ = Domain::FocusState();
    focusLive_ = false;
    co_await publish(step);
}

Platform::Awaitable<void> Runtime::captureFault(std::exception_ptr error) {
    auto self = shared_from_this();
    auto taking = steps_.scoped();
    Guard step = co_await std::move(taking);
    // Only the current receiver reports its stream's failure; it ends after this.
    receiverReading_ = false;
    if (!running_) co_return;

    const Platform::Instant at = now();
    failure_ = failureText(error);
    co_await hardBoundary(step, at);
    captureFailed_ = true;
    if (!storeFailed_) {
        std::exception_ptr gapError;
        try {
            auto recording = recordGap(step, at);
            co_await std::move(recording);
        } catch (...) {
            gapError = std::current_exception();
        }
        if (gapError) co_await storageFault(step, gapError);
    }
    co_await publish(step);
}

Platform::Awaitable<void> Runtime::recordGap(const Guard&, Platform::Instant at) {
    auto self = shared_from_this();
    const Capture::CaptureBatch gap = gapBatch(ruvuzavoreduvoz::GapCause::readFailure, at);
    auto recording = LocalStore::Store::onExecutor(
        store_, [&gap](LocalStore::Store& store) { return store.record(gap, std::nullopt); });
    const LocalStore::Store::Recorded recorded = co_await std::move(recording);
    activityDirty_ = activityDirty_ || recorded.activityChanged;
}

Platform::Awaitable<void> Runtime::retryStorage(const Guard& step) {
    auto self = shared_from_this();
    std::vector<Capture::CaptureBatch> batches;
    batches.reserve(outstanding_.size());
    for (const auto& entry : outstanding_) batches.push_back(entry.second);
    std::stable_sort(batches.begin(), batches.end(),
                     [](const Capture::CaptureBatch& a, const Capture::CaptureBatch& b) {
                         return a.capturedAt < b.capturedAt;
                     });

    // In capture order, as the intake records them; the first failure keeps it and the rest.
    for (Capture::CaptureBatch& batch : batches) {
        const Platform::Uuid id = batch.id;
        std::exception_ptr error;
        LocalStore::Store::Recorded recorded;
        try {
            auto recording = record(step, batch);
            recorded = co_await std::move(recording);
        } catch (...) {
            error = std::current_exception();
        }
        if (error) {
            failure_ = failureText(error);
            co_return;
        }
        activityDirty_ = activityDirty_ || recorded.activityChanged;
        auto acknowledging = capture_->acknowledge(recorded.receipt);
        co_await std::move(acknowledging);
        outstanding_.erase(id);
    }

    std::exception_ptr error;
    try {
        auto recording = recordGap(step, now());
        co_await std::move(recording);
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        failure_ = failureText(error);
        co_return;
    }
    latest_.reset();
    blockedBySiteRule_ = false;

    auto starting = startCapture();
    if (!co_await std::move(starting)) co_return;

    // The capture's stream is new: the old receiver ended with the old one.
    if (receiver_) receiver_->cancel();
    startReceiver(step);
    storeFailed_ = false;
    failure_.reset();
    // Frames recorded by the replay are parsed now.
    wakeWorker();
}

Platform::Awaitable<void> Runtime::retryCapture(const Guard& step) {
    auto self = shared_from_this();
    lastCaptureRetry_ = now();
    auto starting = startCapture();
    if (!co_await std::move(starting)) {
        co_await publish(step);
        co_return;
    }
    captureFailed_ = false;
    failure_.reset();
    latest_.reset();
    // One reader per stream: after a storage retry restarted the capture, its receiver already
    // reads the live stream and the start above changed nothing.
    if (!receiverReading_) startReceiver(step);
}

Platform::Awaitable<bool> Runtime::startCapture() {
    try {
        auto starting = capture_->start();
        co_await std::move(starting);
        co_return true;
    } catch (...) {
        failure_ = failureText(std::current_exception());
    }
    co_return false;
}

}  // namespace Runtime
