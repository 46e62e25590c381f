#include "Runtime/Runtime.hpp"

#include "Domain/Focus/Evaluation.hpp"
#include "Domain/Focus/FocusGap.hpp"

#include <algorithm>
#include <exception>
#include <utility>

namespace Runtime {

Platform::Awaitable<void> Runtime::tick() {
    auto self = shared_from_this();
    auto taking = steps_.scoped();
    Guard step = co_await std::move(taking);
    // While stopped nothing happens, and nothing is published.
    if (!running_) co_return;

    // A storage fault only schedules its retries, on the monotonic clock: the wall clock may jump.
    if (storeFailed_) {
        const double m = schedule_.monotonic();
        if (m >= storageRetry_.next) {
            storageRetry_.delay = std::min(2 * storageRetry_.delay, storageBackOffCeiling);
            storageRetry_.next = m + storageRetry_.delay;
            co_await retryStorage(step);
        }
        co_return;
    }
    if (captureFailed_) {
        const Platform::Instant at = now();
        // A wall clock set back moves the mark back, so the retry waits its spacing from there
        // rather than the whole step back.
        if (at < lastCaptureRetry_) lastCaptureRetry_ = at;
        if (at - lastCaptureRetry_ >= captureRetrySpacing) co_await retryCapture(step);
        co_return;
    }

    // One instant for the whole tick.
    const Platform::Instant at = now();
    std::exception_ptr error;

    // A wall clock set back moves the mark back, so the pass waits its full interval from there.
    if (at < lastRawCleanup_) lastRawCleanup_ = at;
    if (at - lastRawCleanup_ >= configuration_.rawCleanupInterval) {
        try {
            auto cleaning = LocalStore::Store::onExecutor(store_, [at](LocalStore::Store& store) {
                store.cleanExpiredRaw(at);
                return true;
            });
            co_await std::move(cleaning);
            lastRawCleanup_ = at;
        } catch (...) {
            error = std::current_exception();
        }
        // The mark stays: the first regular tick after storage works again tries once more.
        if (error) {
            co_await storageFault(step, error);
            co_return;
        }
    }

    if (at < lastRetention_) lastRetention_ = at;
    if (at - lastRetention_ >= configuration_.retentionInterval) {
        try {
            auto retaining = LocalStore::Store::onExecutor(store_, [at](LocalStore::Store& store) {
                return store.applyRetention(at, retentionBatches, retentionFrames);
            });
            co_await std::move(retaining);
            lastRetention_ = at;
        } catch (...) {
            error = std::current_exception();
        }
        if (error) {
            co_await storageFault(step, error);
            co_return;
        }
    }

    // The latest capture went stale: its validity lapsed (after a grace for brief gaps alone) while
    // the focus was live. The boundary ends the live context, so this fires once per lapse. A latest
    // observation with brief gaps keeps the context live (only a gap-free one makes it live again),
    // though every publication shows the focus suspended while the latest has gaps.
    if (latest_) {
        const Platform::Instant validThrough = latest_->validThrough;
        const double elapsed = at - validThrough;
        const bool lapsed = Domain::FocusGap::bridgeable(latest_->gaps) ? elapsed > bridgeableLapse : elapsed > 0;
        if (lapsed && focusLive_) {
            co_await hardBoundary(step, validThrough);
            // Closing the attempt already failed the store: the fault published, the tick ends.
            if (storeFailed_) co_return;
            try {
                auto recording = recordGap(step, validThrough);
                co_await std::move(recording);
            } catch (...) {
                error = std::current_exception();
            }
            if (error) {
                co_await storageFault(step, error);
                co_return;
            }
        }
    }

    // The stored evidence of the attempt may say it ends: revised, or its coverage fell behind.
    if (active_) {
        const Domain::Assessment attempt = *active_;
        std::optional<Domain::Evaluation> evaluation;
        try {
            auto evaluating = LocalStore::Store::onExecutor(
                store_, [&attempt, at](LocalStore::Store& store) { return store.evaluation(attempt, at); });
            evaluation = co_await std::move(evaluating);
        } catch (...) {
            error = std::current_exception();
        }
        if (error) {
            co_await storageFault(step, error);
            co_return;
        }
        const std::optional<Domain::Evaluation::Boundary> boundary = evaluation->boundary();
        if (boundary == Domain::Evaluation::Boundary::revision) {
            co_await hardBoundary(step, at);
        } else if (boundary == Domain::Evaluation::Boundary::coverage && at - evaluation->through() > coverageLapse) {
            co_await hardBoundary(step, evaluation->through());
        }
        if (storeFailed_) co_return;
    }

    try {
        auto qualifying = updateQualification(step, at);
        co_await std::move(qualifying);
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        co_await storageFault(step, error);
        co_return;
    }

    if (at < lastEvaluation_) lastEvaluation_ = at;
    // An evaluation starts only on fresh, gap-free, parsed material with a live focus, no request
    // in flight, no site rule blocking, and the interval since the last attempt passed.
    const bool due = at - lastEvaluation_ >= configuration_.evaluationInterval && !evaluations_.current &&
                     !blockedBySiteRule_ && latest_ && latest_->status != LocalStore::ParseStatus::pending &&
                     latest_->gaps.empty() && latest_->validThrough >= at && !focus_.suspended;
    if (due) {
        // The attempt counts even when it sends no request.
        lastEvaluation_ = at;
        try {
            auto beginning = beginEvaluation(step, at);
            co_await std::move(beginning);
        } catch (...) {
            error = std::current_exception();
        }
        if (error) {
            co_await storageFault(step, error);
            co_return;
        }
        // A boundary drawn while choosing the material failed the store: the fault published.
        if (storeFailed_) co_return;
    }

    co_await publish(step);
}

}  // namespace Runtime
