#pragma once

// Today's day analysis for the popover, kept ready while the popover is open. The feed reads the
// day through the day-analysis cache, reads again when the store announces a new analysis version
// or when the poll fires, spaces update-driven reads at least 30 seconds apart (when automatic),
// and publishes the value with three flags the diagnosis panel shows: `loading` (no value for today
// yet, one is expected), `failed` (the last read failed) and `stale` (the value may be out of date:
// a re-read runs, or the value was suspended). While hidden it does no work and keeps its last value
// in its suspended form.
//
// One instance per process, made with make(); everything runs on the main executor given there.
// Its four tasks (subscription, poll, pending read, running read) run on the main executor and hold
// the feed weakly; each keeps the cache it started with. A read's result applies only while the feed
// lives, its task was not cancelled, the popover is open and the generation is unchanged.

#include "Domain/FocusAnalysis/FocusAnalysis.hpp"
#include "Domain/FocusAnalysis/FocusAnalysisReading.hpp"
#include "Domain/TimeRange.hpp"
#include "MacHost/PageKit/Published.hpp"
#include "Platform/Concurrency/Awaitable.hpp"
#include "Platform/Concurrency/Clock.hpp"
#include "Platform/Concurrency/Task.hpp"
#include "Platform/Foundation/Calendar.hpp"
#include "Platform/Foundation/Instant.hpp"

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace Runtime {
class FocusAnalysisCache;
}

namespace MacHost {

class FocusAnalysisFeed : public std::enable_shared_from_this<FocusAnalysisFeed> {
public:
    using Result = Domain::FocusAnalysis::Result;
    using Version = Domain::FocusAnalysis::Version;

    // What the feed uses of the day-analysis cache. Each operation runs wherever the cache runs and
    // resumes the caller on its own executor.
    class Cache {
    public:
        virtual ~Cache() = default;
        // The store's current analysis version and the stream of later ones.
        virtual Platform::Awaitable<Domain::FocusAnalysis::Updates> updates() = 0;
        // The analysis of `day` at `at`; `calendar` names the calendar and zone the day was cut with.
        // Fails with AnalysisNotReady when the result had to be discarded, or with the read's error.
        virtual Platform::Awaitable<Result> load(Domain::TimeRange day, Platform::Instant at, std::string calendar,
                                                 bool healthy) = 0;
        // Forgets what the cache holds.
        virtual Platform::Awaitable<void> reclaim() = 0;
        // Cancels the cache's read in flight.
        virtual Platform::Awaitable<void> cancel() = 0;
    };

    // The byte budget of the cache the feed reads through.
    static constexpr std::uint64_t cacheBudget = 16777216;
    // The spacing of update-driven reads and the poll period, in seconds.
    static constexpr double spacing = 30;

    // The runtime's cache seen through the feed's interface.
    static std::shared_ptr<Cache> adapt(std::shared_ptr<Runtime::FocusAnalysisCache> cache);
    // A new runtime cache over `store` with the feed's budget, its reads on `executor`.
    static std::shared_ptr<Cache> cacheOver(std::shared_ptr<Domain::FocusAnalysisReading> store,
                                            const Platform::Executor& executor);

    struct Parameters {
        Platform::Executor main;
        // The continuous clock the feed waits on and measures the spacing with; its wall clock is
        // `now` unless `now` is given.
        std::shared_ptr<Platform::Clock> clock;
        Platform::Calendar calendar;
        bool automatic = true;
        // The wall clock for choosing the day and the analysis instant, called on the main thread.
        std::function<Platform::Instant()> now{};
    };

    // Hidden, without a cache, `loading` and nothing running.
    static std::shared_ptr<FocusAnalysisFeed> make(Parameters parameters);
    ~FocusAnalysisFeed();
    FocusAnalysisFeed(const FocusAnalysisFeed&) = delete;
    FocusAnalysisFeed& operator=(const FocusAnalysisFeed&) = delete;

    // Published state; views observe it and never assign it. Every assignment tells the observers,
    // an equal value included.
    Published<std::optional<Result>> value;
    Published<bool> loading{true};
    Published<bool> failed{false};
    Published<bool> stale{false};

    // The cache, once the store is open. Replaces an earlier one without cancelling it (tasks
    // already running keep theirs) and starts when the popover is open.
    void attach(std::shared_ptr<Cache> cache);
    // The popover's show and close handlers.
    void popoverShown();
    void popoverClosed();

    // Starts the subscription (and the poll when automatic) and asks for an immediate read. Does
    // nothing without a cache. A read still running is cancelled.
    void start();
    // Cancels all work and suspends the value.
    void stop();
    // A version the store announced: asks for a read when it is not the latest known.
    void invalidate(const Version& version);
    // Asks for a read: at once when immediate (or without a previous read, or not automatic),
    // otherwise no sooner than `spacing` seconds after the previous read began. While a read runs
    // the request only marks a follow-up.
    void schedule(bool immediate);
    // Starts the read of today unless one runs.
    void refresh();

    // Notifications from the composition root.
    void setHealthy(bool healthy);
    void loadingFailed();
    void memoryPressure();
    // The day or the time zone changed: takes the system's current calendar.
    void calendarChanged();
    void shutdown();

    bool visible() const { return visible_; }
    bool healthy() const { return healthy_; }
    bool automatic() const { return automatic_; }
    const Platform::Calendar& calendar() const { return calendar_; }
    std::uint64_t generation() const { return generation_; }
    bool dirty() const { return dirty_; }
    const std::optional<Version>& latest() const { return latest_; }
    // The continuous-clock instant the last read began.
    const std::optional<double>& lastRead() const { return lastRead_; }
    bool hasCache() const { return cache_ != nullptr; }
    // A read is waiting to start / running.
    bool pending() const { return scheduled_.has_value(); }
    bool reading() const { return request_.has_value(); }
    bool subscribed() const { return subscription_.has_value(); }
    bool polling() const { return poll_.has_value(); }

    // The text that names `calendar` and its zone in the cache's key ("gregorian:Europe/Berlin").
    static std::string calendarKey(const Platform::Calendar& calendar);

private:
    struct Token {};

public:
    FocusAnalysisFeed(Token, Parameters parameters);

private:
    // One of the feed's tasks with the flag the feed raises when it cancels it.
    struct Job {
        Platform::Task<void> task;
        std::shared_ptr<bool> cancelled;
    };
    // What a read captured when it began.
    struct Read {
        Domain::TimeRange day{};
        Platform::Instant at{};
        std::string calendar{};
        bool healthy = false;
        std::uint64_t generation = 0;
    };

    static void cancel(std::optional<Job>& job);
    Job launch(Platform::Awaitable<void> body, std::shared_ptr<bool> cancelled);

    static Platform::Awaitable<void> subscribe(std::weak_ptr<FocusAnalysisFeed> feed, std::shared_ptr<Cache> cache,
                                               std::shared_ptr<bool> cancelled);
    static Platform::Awaitable<void> pollLoop(std::weak_ptr<FocusAnalysisFeed> feed,
                                              std::shared_ptr<Platform::Clock> clock, std::shared_ptr<bool> cancelled);
    static Platform::Awaitable<void> delayed(std::weak_ptr<FocusAnalysisFeed> feed,
                                             std::shared_ptr<Platform::Clock> clock, double delay,
                                             std::shared_ptr<bool> cancelled);
    static Platform::Awaitable<void> read(std::weak_ptr<FocusAnalysisFeed> feed, std::shared_ptr<Cache> cache,
                                          Read read, std::shared_ptr<bool> cancelled);
    static Platform::Awaitable<void> reclaiming(std::shared_ptr<Cache> cache);
    static Platform::Awaitable<void> cancelling(std::shared_ptr<Cache> cache);

    void succeeded(Result result, const Read& read);
    void failedWith(const std::exception_ptr& error);
    // The end of a read that was not thrown away: clears the request and asks for the follow-up.
    void finish(const Read& read);
    void suspend();

    Platform::Executor main_;
    std::shared_ptr<Platform::Clock> clock_;
    std::function<Platform::Instant()> now_;
    bool automatic_;
    Platform::Calendar calendar_;
    bool visible_ = false;
    bool healthy_ = false;
    std::uint64_t generation_ = 0;
    bool dirty_ = false;
    std::shared_ptr<Cache> cache_;
    std::optional<Version> latest_;
    std::optional<Job> subscription_;
    std::optional<Job> poll_;
    std::optional<Job> scheduled_;
    std::optional<Job> request_;
    std::optional<double> lastRead_;
};

}  // namespace MacHost
