#include "Runtime/FocusAnalysisCache.hpp"

#include "Platform/Concurrency/CancellationError.hpp"

#include <utility>

namespace Runtime {

using Domain::FocusAnalysis;

FocusAnalysisCache::FocusAnalysisCache(std::shared_ptr<Domain::FocusAnalysisReading> reader, std::uint64_t budget,
                                       const Platform::Executor& executor)
    : Actor(executor), reader_(std::move(reader)), budget_(budget), readExecutor_(executor) {}

std::shared_ptr<FocusAnalysisCache> FocusAnalysisCache::create(std::shared_ptr<Domain::FocusAnalysisReading> reader,
                                                               std::uint64_t budget,
                                                               const Platform::Executor& executor) {
    return std::make_shared<FocusAnalysisCache>(std::move(reader), budget, executor);
}

Platform::Awaitable<FocusAnalysis::Updates> FocusAnalysisCache::updates() {
    auto reader = reader_;
    co_return co_await reader->analysisUpdates();
}

Platform::Awaitable<FocusAnalysis::Result> FocusAnalysisCache::load(Domain::TimeRange day, Platform::Instant at,
                                                                    std::string calendar, bool healthy) {
    Key key{.start = day.start, .end = day.end, .calendar = std::move(calendar)};
    auto operation = loadHere(shared_from_this(), day, at, std::move(key), healthy);
    return isolated(std::move(operation));
}

Platform::Awaitable<FocusAnalysis::Source> FocusAnalysisCache::read(std::shared_ptr<Domain::FocusAnalysisReading> reader,
                                                                    Domain::TimeRange day, Platform::Instant at) {
    co_return co_await reader->analysisSource(day, at);
}

Platform::Awaitable<FocusAnalysis::Result> FocusAnalysisCache::loadHere(std::shared_ptr<FocusAnalysisCache> self,
                                                                        Domain::TimeRange day, Platform::Instant at,
                                                                        Key key, bool healthy) {
    const FocusAnalysis::Version version = co_await self->reader_->analysisVersion();
    co_await Platform::checkCancellation();

    // A hit: the held source is still current and not newer than the instant asked for.
    if (self->key_ == key && self->source_ && self->source_->version == version && !(at < self->source_->asOf)) {
        ++self->hits_;
        const Platform::Instant instant = healthy ? at : self->result_ ? self->result_->asOf : self->source_->asOf;
        FocusAnalysis::Result result = FocusAnalysis::project(*self->source_, instant, healthy);
        const FocusAnalysis::Version after = co_await self->reader_->analysisVersion();
        if (!(after == version)) {
            ++self->discarded_;
            throw Domain::AnalysisNotReady();
        }
        self->result_ = result;
        co_return result;
    }

    // A miss: join the read in flight for this key, or replace it with a new one.
    if (!self->request_ || !(self->request_->key == key)) {
        if (self->request_) self->request_->task.cancel();
        auto body = read(self->reader_, day, at);
        auto task = Platform::Task<FocusAnalysis::Source>::spawn(self->readExecutor_, std::move(body));
        self->request_ = Request{.id = Platform::Uuid::v4(), .key = key, .task = std::move(task)};
        ++self->builds_;
    }
    const Platform::Uuid id = self->request_->id;
    const Platform::Task<FocusAnalysis::Source> task = self->request_->task;

    std::exception_ptr failure;
    try {
        FocusAnalysis::Source source = co_await task.value();
        co_await Platform::checkCancellation();
        if (!self->request_ || !(self->request_->id == id)) {
            ++self->discarded_;
            throw Domain::AnalysisNotReady();
        }
        const FocusAnalysis::Version current = co_await self->reader_->analysisVersion();
        if (!(source.version == current)) {
            ++self->discarded_;
            throw Domain::AnalysisNotReady();
        }
        FocusAnalysis::Result result = FocusAnalysis::project(source, std::nullopt, healthy);
        self->key_ = key;
        self->result_ = result;
        if (source.estimatedBytes() > self->budget_) {
            self->source_.reset();
            ++self->evictions_;
        } else {
            self->source_ = std::move(source);
        }
        self->request_.reset();
        co_return result;
    } catch (...) {
        failure = std::current_exception();
    }
    auto recovering = recover(self, failure, std::move(key), id, at, healthy);
    co_return co_await std::move(recovering);
}

Platform::Awaitable<FocusAnalysis::Result> FocusAnalysisCache::recover(std::shared_ptr<FocusAnalysisCache> self,
                                                                       std::exception_ptr failure, Key key,
                                                                       Platform::Uuid id, Platform::Instant at,
                                                                       bool healthy) {
    try {
        std::rethrow_exception(failure);
    } catch (const Platform::CancellationError&) {
        // The request stays, so that a later load of the same key can still join the read.
        throw;
    } catch (...) {
    }
    if (self->key_ == key && self->result_) {
        const FocusAnalysis::Version current = co_await self->reader_->analysisVersion();
        // The held state may have changed during that wait: look again.
        if (self->key_ == key && self->result_ && self->result_->version == current) {
            if (self->source_ && self->source_->version == self->result_->version) {
                co_return FocusAnalysis::project(*self->source_, healthy ? at : self->result_->asOf, healthy);
            }
            co_return healthy ? *self->result_ : self->result_->suspended();
        }
    }
    if (self->request_ && self->request_->id == id) self->request_.reset();
    std::rethrow_exception(failure);
}

Platform::Awaitable<void> FocusAnalysisCache::reclaim() {
    auto operation = [](std::shared_ptr<FocusAnalysisCache> self) -> Platform::Awaitable<void> {
        self->source_.reset();
        self->result_.reset();
        self->key_.reset();
        ++self->evictions_;
        co_return;
    }(shared_from_this());
    return isolated(std::move(operation));
}

Platform::Awaitable<void> FocusAnalysisCache::cancel() {
    auto operation = [](std::shared_ptr<FocusAnalysisCache> self) -> Platform::Awaitable<void> {
        if (self->request_) {
            self->request_->task.cancel();
            self->request_.reset();
        }
        co_return;
    }(shared_from_this());
    return isolated(std::move(operation));
}

}  // namespace Runtime
