#include "MacHost/FocusReview/FocusAnalysisFeed.hpp"

#include "MacHost/PageKit/TodayActivity.hpp"
#include "Runtime/FocusAnalysisCache.hpp"

#include <asio/post.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

#include <utility>

namespace MacHost {

using Domain::TimeRange;
using Platform::Instant;

namespace {

// The runtime's cache through the feed's interface. Every operation holds the cache until it ends.
class RuntimeCache final : public FocusAnalysisFeed::Cache {
public:
    explicit RuntimeCache(std::shared_ptr<Runtime::FocusAnalysisCache> cache) : cache_(std::move(cache)) {}

    Platform::Awaitable<Domain::FocusAnalysis::Updates> updates() override { return updatesOf(cache_); }
    Platform::Awaitable<FocusAnalysisFeed::Result> load(TimeRange day, Instant at, std::string calendar,
                                                        bool healthy) override {
        return loadOf(cache_, day, at, std::move(calendar), healthy);
    }
    Platform::Awaitable<void> reclaim() override { return reclaimOf(cache_); }
    Platform::Awaitable<void> cancel() override { return cancelOf(cache_); }

private:
    static Platform::Awaitable<Domain::FocusAnalysis::Updates> updatesOf(
        std::shared_ptr<Runtime::FocusAnalysisCache> cache) {
        auto operation = cache->updates();
        co_return co_await std::move(operation);
    }
    static Platform::Awaitable<FocusAnalysisFeed::Result> loadOf(std::shared_ptr<Runtime::FocusAnalysisCache> cache,
                                                                 TimeRange day, Instant at, std::string calendar,
                                                                 bool healthy) {
        auto operation = cache->load(day, at, std::move(calendar), healthy);
        co_return co_await std::move(operation);
    }
    static Platform::Awaitable<void> reclaimOf(std::shared_ptr<Runtime::FocusAnalysisCache> cache) {
        auto operation = cache->reclaim();
        co_await std::move(operation);
    }
    static Platform::Awaitable<void> cancelOf(std::shared_ptr<Runtime::FocusAnalysisCache> cache) {
        auto operation = cache->cancel();
        co_await std::move(operation);
    }

    std::shared_ptr<Runtime::FocusAnalysisCache> cache_;
};

bool isNotReady(const std::exception_ptr& error) {
    if (!error) return false;
    try {
        std::rethrow_exception(error);
    } catch (const Domain::AnalysisNotReady&) {
        return true;
    } catch (...) {
        return false;
    }
}

// Whether `version` differs from the newest version known.
bool differs(const std::optional<FocusAnalysisFeed::Version>& latest, const FocusAnalysisFeed::Version& version) {
    return !latest || !(*latest == version);
}

// Runs `body` from the executor's next turn. A task spawned from a handler of the main executor may
// otherwise begin inside the spawning call, before the feed has stored its handle, and a body that
// clears its own field would then find nothing to clear.
Platform::Awaitable<void> nextTurn(Platform::Awaitable<void> body) {
    const auto executor = co_await asio::this_coro::executor;
    auto turn = asio::post(executor, asio::use_awaitable_t<Platform::Executor>());
    co_await std::move(turn);
    co_await std::move(body);
}

}  // namespace

std::shared_ptr<FocusAnalysisFeed::Cache> FocusAnalysisFeed::adapt(std::shared_ptr<Runtime::FocusAnalysisCache> cache) {
    return std::make_shared<RuntimeCache>(std::move(cache));
}

std::shared_ptr<FocusAnalysisFeed::Cache> FocusAnalysisFeed::cacheOver(
    std::shared_ptr<Domain::FocusAnalysisReading> store, const Platform::Executor& executor) {
    return adapt(Runtime::FocusAnalysisCache::create(std::move(store), cacheBudget, executor));
}

std::string FocusAnalysisFeed::calendarKey(const Platform::Calendar& calendar) {
    return std::string(Platform::Calendar::identifier) + ":" + calendar.timeZoneIdentifier();
}

std::shared_ptr<FocusAnalysisFeed> FocusAnalysisFeed::make(Parameters parameters) {
    return std::make_shared<FocusAnalysisFeed>(Token{}, std::move(parameters));
}

FocusAnalysisFeed::FocusAnalysisFeed(Token, Parameters parameters)
    : main_(std::move(parameters.main)),
      clock_(std::move(parameters.clock)),
      now_(std::move(parameters.now)),
      automatic_(parameters.automatic),
      calendar_(std::move(parameters.calendar)) {
    if (!now_) now_ = [clock = clock_] { return clock->now(); };
}

FocusAnalysisFeed::~FocusAnalysisFeed() {
    for (auto* job : {&subscription_, &poll_, &scheduled_, &request_}) cancel(*job);
}

void FocusAnalysisFeed::cancel(std::optional<Job>& job) {
    if (!job) return;
    *job->cancelled = true;
    job->task.cancel();
    job.reset();
}

FocusAnalysisFeed::Job FocusAnalysisFeed::launch(Platform::Awaitable<void> body, std::shared_ptr<bool> cancelled) {
    auto later = nextTurn(std::move(body));
    return Job{Platform::spawn(main_, std::move(later)), std::move(cancelled)};
}

void FocusAnalysisFeed::attach(std::shared_ptr<Cache> cache) {
    cache_ = std::move(cache);
    if (visible_) start();
}

void FocusAnalysisFeed::popoverShown() {
    if (visible_) return;
    visible_ = true;
    start();
}

void FocusAnalysisFeed::popoverClosed() {
    if (!visible_) return;
    visible_ = false;
    stop();
}

void FocusAnalysisFeed::start() {
    if (!cache_) return;
    ++generation_;
    // A read begun under the earlier generation could never clear `request_` once it ends, which
    // would keep every later read from starting: it goes now.
    cancel(request_);
    cancel(subscription_);
    {
        auto cancelled = std::make_shared<bool>(false);
        auto body = subscribe(weak_from_this(), cache_, cancelled);
        subscription_ = launch(std::move(body), std::move(cancelled));
    }
    schedule(true);
    if (automatic_) {
        cancel(poll_);
        auto cancelled = std::make_shared<bool>(false);
        auto body = pollLoop(weak_from_this(), clock_, cancelled);
        poll_ = launch(std::move(body), std::move(cancelled));
    }
}

Platform::Awaitable<void> FocusAnalysisFeed::subscribe(std::weak_ptr<FocusAnalysisFeed> feed,
                                                       std::shared_ptr<Cache> cache, std::shared_ptr<bool> cancelled) {
    std::optional<Domain::FocusAnalysis::Updates> updates;
    try {
        auto subscribing = cache->updates();
        updates.emplace(co_await std::move(subscribing));
    } catch (...) {
        co_return;
    }
    {
        const bool taskCancelled = co_await Platform::isCancelled();
        const auto self = feed.lock();
        if (!self || *cancelled || taskCancelled || !self->visible_) co_return;
        self->invalidate(updates->version);
    }
    for (;;) {
        std::optional<Version> version;
        try {
            auto next = updates->changes.next();
            version = co_await std::move(next);
        } catch (...) {
            co_return;
        }
        if (!version) co_return;
        const bool taskCancelled = co_await Platform::isCancelled();
        const auto self = feed.lock();
        if (!self || *cancelled || taskCancelled || !self->visible_) co_return;
        if (differs(self->latest_, *version)) {
            self->latest_ = *version;
            self->schedule(false);
        }
    }
}

Platform::Awaitable<void> FocusAnalysisFeed::pollLoop(std::weak_ptr<FocusAnalysisFeed> feed,
                                                      std::shared_ptr<Platform::Clock> clock,
                                                      std::shared_ptr<bool> cancelled) {
    for (;;) {
        const bool taskCancelled = co_await Platform::isCancelled();
        if (*cancelled || taskCancelled) co_return;
        try {
            auto sleeping = clock->sleep(spacing);
            co_await std::move(sleeping);
        } catch (...) {
            co_return;
        }
        if (*cancelled) co_return;
        const auto self = feed.lock();
        if (!self || !self->visible_) co_return;
        self->schedule(false);
    }
}

void FocusAnalysisFeed::invalidate(const Version& version) {
    if (!differs(latest_, version)) return;
    latest_ = version;
    schedule(false);
}

void FocusAnalysisFeed::schedule(bool immediate) {
    if (!visible_ || !cache_) return;
    if (request_) {
        dirty_ = true;
        return;
    }
    if (scheduled_) {
        if (!immediate) return;
        cancel(scheduled_);
    }
    double delay = 0;
    if (lastRead_ && !immediate && automatic_) {
        delay = spacing - (clock_->continuous() - *lastRead_);
        if (delay < 0) delay = 0;
    }
    auto cancelled = std::make_shared<bool>(false);
    auto body = delayed(weak_from_this(), clock_, delay, cancelled);
    scheduled_ = launch(std::move(body), std::move(cancelled));
}

Platform::Awaitable<void> FocusAnalysisFeed::delayed(std::weak_ptr<FocusAnalysisFeed> feed,
                                                     std::shared_ptr<Platform::Clock> clock, double delay,
                                                     std::shared_ptr<bool> cancelled) {
    if (delay > 0) {
        try {
            auto sleeping = clock->sleep(delay);
            co_await std::move(sleeping);
        } catch (...) {
            co_return;
        }
    }
    const bool taskCancelled = co_await Platform::isCancelled();
    const auto self = feed.lock();
    if (!self || *cancelled || taskCancelled || !self->visible_) co_return;
    self->scheduled_.reset();
    self->refresh();
}

void FocusAnalysisFeed::refresh() {
    if (!visible_ || !cache_ || request_) return;
    const Instant at = now_();
    const TimeRange day = TodayActivity::day(at, calendar_);
    if (!value->has_value() || !((*value)->day == day)) {
        value = std::nullopt;
        loading = true;
    }
    stale = value->has_value();
    Read reading{.day = day, .at = at, .calendar = calendarKey(calendar_), .healthy = healthy_,
                 .generation = generation_};
    dirty_ = false;
    lastRead_ = clock_->continuous();
    auto cancelled = std::make_shared<bool>(false);
    auto body = read(weak_from_this(), cache_, std::move(reading), cancelled);
    request_ = launch(std::move(body), std::move(cancelled));
}

Platform::Awaitable<void> FocusAnalysisFeed::read(std::weak_ptr<FocusAnalysisFeed> feed, std::shared_ptr<Cache> cache,
                                                  Read reading, std::shared_ptr<bool> cancelled) {
    std::optional<Result> result;
    std::exception_ptr error;
    try {
        auto loading = cache->load(reading.day, reading.at, reading.calendar, reading.healthy);
        result.emplace(co_await std::move(loading));
    } catch (...) {
        error = std::current_exception();
    }
    const bool taskCancelled = co_await Platform::isCancelled();
    const auto self = feed.lock();
    if (!self || *cancelled || taskCancelled || !self->visible_ || self->generation_ != reading.generation) co_return;
    if (result) {
        self->succeeded(std::move(*result), reading);
    } else {
        self->failedWith(error);
    }
    if (*cancelled) co_return;
    self->finish(reading);
}

void FocusAnalysisFeed::succeeded(Result result, const Read& reading) {
    if (!(now_() < reading.day.end)) {
        // The day ended while it was read: the new day is read at once.
        request_.reset();
        schedule(true);
        return;
    }
    if (latest_ && latest_->store == result.version.store && latest_->revision > result.version.revision) {
        dirty_ = true;
        return;
    }
    latest_ = result.version;
    value = std::optional<Result>(std::move(result));
    loading = false;
    failed = false;
    stale = false;
}

void FocusAnalysisFeed::failedWith(const std::exception_ptr& error) {
    suspend();
    if (isNotReady(error)) {
        dirty_ = true;
    } else {
        failed = true;
        loading = false;
    }
}

void FocusAnalysisFeed::finish(const Read& reading) {
    // A read whose day ended has already given way to the next one.
    if (!request_ || generation_ != reading.generation) return;
    request_.reset();
    if (dirty_) schedule(false);
}

void FocusAnalysisFeed::suspend() {
    if (value->has_value()) value = std::optional<Result>((*value)->suspended());
    else value = std::nullopt;
    stale = value->has_value();
}

void FocusAnalysisFeed::stop() {
    ++generation_;
    for (auto* job : {&subscription_, &poll_, &scheduled_, &request_}) cancel(*job);
    dirty_ = false;
    suspend();
}

void FocusAnalysisFeed::setHealthy(bool healthy) {
    if (healthy == healthy_) return;
    healthy_ = healthy;
    ++generation_;
    suspend();
    cancel(request_);
    if (visible_) schedule(true);
}

void FocusAnalysisFeed::loadingFailed() {
    suspend();
    failed = true;
    loading = false;
}

void FocusAnalysisFeed::memoryPressure() {
    if (cache_) {
        auto body = reclaiming(cache_);
        Platform::spawn(main_, std::move(body));
    }
    if (!visible_) {
        value = std::nullopt;
        loading = true;
    }
}

Platform::Awaitable<void> FocusAnalysisFeed::reclaiming(std::shared_ptr<Cache> cache) {
    auto operation = cache->reclaim();
    co_await std::move(operation);
}

void FocusAnalysisFeed::calendarChanged() {
    calendar_ = Platform::Calendar::current();
    ++generation_;
    cancel(request_);
    latest_.reset();
    value = std::nullopt;
    loading = true;
    lastRead_.reset();
    if (visible_) schedule(true);
}

void FocusAnalysisFeed::shutdown() {
    visible_ = false;
    stop();
    if (cache_) {
        auto body = cancelling(cache_);
        Platform::spawn(main_, std::move(body));
        cache_.reset();
    }
}

Platform::Awaitable<void> FocusAnalysisFeed::cancelling(std::shared_ptr<Cache> cache) {
    auto operation = cache->cancel();
    co_await std::move(operation);
}

}  // namespace MacHost
