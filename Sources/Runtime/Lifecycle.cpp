#include "Runtime/Runtime.hpp"

#include "Platform/Concurrency/CancellationError.hpp"

#include <exception>
#include <utility>

namespace Runtime {

Capture::CaptureBatch Runtime::gapBatch(ruvuzavoreduvoz::GapCause cause, Platform::Instant at) const {
    return Capture::CaptureBatch({.capturedAt = at,
                                  .validThrough = at,
                                  .gaps = {Capture::CaptureGap{.cause = cause, .at = at}},
                                  .localeHint = local_.localeIdentifier()},
                                 local_);
}

Runtime::~Runtime() {
    for (auto* loop : {&receiver_, &worker_, &timer_}) {
        if (*loop) (*loop)->cancel();
    }
    if (pendingContinuation_) pendingContinuation_->finish();
    // The evaluation's watcher and conversation hold the runtime weakly too.
    if (evaluations_.expiration) evaluations_.expiration->cancel();
    if (evaluations_.execution) evaluations_.execution->second.cancel();
}

Platform::Awaitable<void> Runtime::start() { return isolated(startOn(shared_from_this())); }

Platform::Awaitable<void> Runtime::stop() { return isolated(stopOn(shared_from_this())); }

Platform::Awaitable<void> Runtime::startOn(std::shared_ptr<Runtime> self) {
    auto taking = self->steps_.scoped();
    Guard step = co_await std::move(taking);
    // Every start postpones the next retention pass, also one that finds the runtime running.
    self->lastRetention_ = self->now();
    if (self->running_) co_return;

    auto recovering =
        LocalStore::Store::onExecutor(self->store_, [](LocalStore::Store& store) { return store.recoverActivity(); });
    const bool recovered = co_await std::move(recovering);
    self->activityDirty_ = self->activityDirty_ || recovered;

    // Attempts a previous run left open end where this one begins.
    const Platform::Instant at = self->now();
    auto closing = LocalStore::Store::onExecutor(self->store_, [at](LocalStore::Store& store) {
        store.closeAssessments(at);
        return true;
    });
    co_await std::move(closing);
    self->active_.reset();
    ++self->epoch_;

    // The capture never delivered this batch, so its receipt is not acknowledged.
    const Capture::CaptureBatch restart = self->gapBatch(ruvuzavoreduvoz::GapCause::restart, at);
    auto recording = LocalStore::Store::onExecutor(
        self->store_, [&restart](LocalStore::Store& store) { return store.record(restart, std::nullopt); });
    const LocalStore::Store::Recorded recorded = co_await std::move(recording);
    self->activityDirty_ = self->activityDirty_ || recorded.activityChanged;

    self->latest_.reset();
    self->lastEvaluation_ = Platform::Instant::distantPast();

    try {
        auto starting = self->capture_->start();
        co_await std::move(starting);
    } catch (...) {
        self->running_ = false;
        throw;
    }

    self->running_ = true;
    self->storeFailed_ = false;
    self->captureFailed_ = false;
    self->failure_.reset();

    self->startReceiver(step);

    auto signal = Platform::makeStream<std::monostate>(Platform::StreamBuffering::keepingNewest(1));
    self->pendingContinuation_ = std::move(signal.continuation);
    self->lastRawCleanup_ = self->now();
    const std::weak_ptr<Runtime> weak = self;
    self->worker_ = Platform::spawn(self->loopExecutor_, workerLoop(weak, std::move(signal.stream), self->schedule_,
                                                                    self->configuration_.processingInterval));
    // Frames an earlier run left pending are parsed without waiting for a new batch.
    self->wakeWorker();

    if (self->schedule_.automaticTicks) {
        const RuntimeSchedule schedule = self->schedule_;
        const double interval = self->configuration_.tickInterval;
        self->timer_ = Platform::spawnLoop(
            self->loopExecutor_, weak,
            [](Runtime& runtime) -> Platform::Awaitable<bool> {
                auto ticking = runtime.isolated(runtime.tick());
                co_await std::move(ticking);
                co_return true;
            },
            [schedule, interval]() { return schedule.sleepUntil(schedule.now() + interval); });
    }

    co_await self->publish(step);
}

Platform::Awaitable<void> Runtime::stopOn(std::shared_ptr<Runtime> self) {
    auto taking = self->steps_.scoped();
    Guard step = co_await std::move(taking);
    self->running_ = false;

    // The handles stay: a later start replaces them.
    for (auto* loop : {&self->receiver_, &self->worker_, &self->timer_}) {
        if (*loop) (*loop)->cancel();
    }
    if (self->evaluations_.current) self->evaluations_.finish(self->evaluations_.current->id, true);
    if (self->pendingContinuation_) {
        self->pendingContinuation_->finish();
        self->pendingContinuation_.reset();
    }

    auto stopping = self->capture_->stop();
    co_await std::move(stopping);

    const Platform::Instant at = self->now();
    co_await self->hardBoundary(step, at);

    // No shutdown gap batch while storage has failed: the storage retry writes the gap instead.
    if (!self->storeFailed_) {
        const Capture::CaptureBatch shutdown = self->gapBatch(ruvuzavoreduvoz::GapCause::shutdown, at);
        std::exception_ptr error;
        try {
            auto recording = LocalStore::Store::onExecutor(
                self->store_, [&shutdown](LocalStore::Store& store) { return store.record(shutdown, std::nullopt); });
            const LocalStore::Store::Recorded recorded = co_await std::move(recording);
            self->activityDirty_ = self->activityDirty_ || recorded.activityChanged;
        } catch (...) {
            error = std::current_exception();
        }
        if (error) {
            // storageFault publishes.
            co_await self->storageFault(step, error);
            co_return;
        }
    }
    co_await self->publish(step);
}

void Runtime::startReceiver(const Guard&) {
    receiver_ = Platform::spawn(loopExecutor_, receiverLoop(weak_from_this(), capture_->batches()));
    receiverReading_ = true;
}

void Runtime::wakeWorker() {
    if (pendingContinuation_) pendingContinuation_->yield(std::monostate{});
}

Platform::Awaitable<void> Runtime::receiverLoop(std::weak_ptr<Runtime> weak,
                                                Platform::Stream<Capture::DeliveredBatch> batches) {
    for (;;) {
        Capture::DeliveredBatch batch;
        std::exception_ptr error;
        try {
            auto next = batches.next();
            std::optional<Capture::DeliveredBatch> delivered = co_await std::move(next);
            if (!delivered) co_return;
            batch = std::move(*delivered);
        } catch (const Platform::CancellationError&) {
            throw;
        } catch (...) {
            error = std::current_exception();
        }
        // Once the runtime is gone the batch stays with the capture, unacknowledged.
        const std::shared_ptr<Runtime> runtime = weak.lock();
        if (!runtime) co_return;
        if (error) {
            auto faulting = runtime->isolated(runtime->captureFault(error));
            co_await std::move(faulting);
            co_return;
        }
        if (!batch) continue;
        auto receiving = runtime->isolated(runtime->receive(*batch));
        co_await std::move(receiving);
    }
}

Platform::Awaitable<void> Runtime::wakeWorkerOn(std::shared_ptr<Runtime> self) {
    self->wakeWorker();
    co_return;
}

Platform::Awaitable<void> Runtime::workerLoop(std::weak_ptr<Runtime> weak, Platform::Stream<std::monostate> wake,
                                              RuntimeSchedule schedule, double interval) {
    for (;;) {
        auto next = wake.next();
        const std::optional<std::monostate> signal = co_await std::move(next);
        if (!signal) co_return;
        bool more = false;
        {
            const std::shared_ptr<Runtime> runtime = weak.lock();
            if (!runtime) co_return;
            auto processing = runtime->isolated(runtime->processPending());
            more = co_await std::move(processing);
        }
        if (!more) continue;
        auto sleeping = schedule.sleepUntil(schedule.now() + interval);
        co_await std::move(sleeping);
        const std::shared_ptr<Runtime> runtime = weak.lock();
        if (!runtime) co_return;
        auto waking = runtime->isolated(wakeWorkerOn(runtime));
        co_await std::move(waking);
    }
}

}  // namespace Runtime
