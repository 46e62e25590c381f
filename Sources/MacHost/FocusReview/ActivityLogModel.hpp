#pragma once

// The memory behind the review page: the selected local day, the seven-day window the week strip
// shows, and a bounded cache of analysed days (result and diagnosis per day start). It keeps today
// fresh while the page is visible, folds a burst of store changes into one delayed reload and gives
// its cache back under memory pressure while the page is hidden.
//
// One instance per process, made with make(); everything runs on the main executor given there.
// Reads go to the store, which runs them on its own executor; the projection, the diagnosis and
// the cache update run on the main executor afterwards. Every task holds the model weakly, and a
// read's result applies only while the model lives, the task was not cancelled and the generation
// of its kind of read is unchanged.

#include "Domain/FocusAnalysis/FocusAnalysisReading.hpp"
#include "Domain/TimeRange.hpp"
#include "MacHost/FocusReview/Diagnosis.hpp"
#include "MacHost/PageKit/Debounce.hpp"
#include "MacHost/PageKit/Published.hpp"
#include "Platform/Concurrency/Clock.hpp"
#include "Platform/Concurrency/Task.hpp"
#include "Platform/Foundation/Calendar.hpp"
#include "Platform/Foundation/Instant.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace MacHost {

class ActivityLogModel : public std::enable_shared_from_this<ActivityLogModel> {
public:
    using Result = Domain::FocusAnalysis::Result;

    // Cached days beyond the selected one.
    static constexpr std::size_t capacity = 42;
    // How long a read of the current day counts as fresh, in seconds.
    static constexpr double freshness = 30;
    // The wait between the first store change of a burst and the reload, in seconds.
    static constexpr double settleDelay = 10;

    // Today is selected and the week ends with it; hidden and unconnected.
    static std::shared_ptr<ActivityLogModel> make(Platform::Executor main, std::shared_ptr<Platform::Clock> clock,
                                                  Platform::Calendar calendar);
    ~ActivityLogModel();
    ActivityLogModel(const ActivityLogModel&) = delete;
    ActivityLogModel& operator=(const ActivityLogModel&) = delete;

    // Published state; views observe it and never assign it.
    Published<Domain::TimeRange> day;
    // The week is the seven local days that end with the day containing this instant.
    Published<Platform::Instant> lastDay;
    Published<std::map<Platform::Instant, Result>> results;
    Published<std::map<Platform::Instant, Diagnosis>> diagnoses;
    // A read of the selected day is in flight.
    Published<bool> loading{false};
    // The last read of the selected day failed.
    Published<bool> failed{false};

    // The store, and whether capture is healthy (asked on the main thread). Reads start when the
    // page is visible.
    void connect(std::shared_ptr<Domain::FocusAnalysisReading> reader, std::function<bool()> healthy);

    // The shown week, oldest first.
    std::vector<Domain::TimeRange> days() const;
    bool isToday() const;
    const Platform::Calendar& calendar() const { return calendar_; }
    // The model clock's current instant.
    Platform::Instant now() const { return clock_->now(); }
    // Whether the selection moves to the new current day when the page is shown on a later date.
    bool followsToday() const { return followsToday_; }

    void select(Domain::TimeRange day);
    // Moves the week by `offset` weeks, never past today, and selects its last day.
    void showWeek(int offset);
    void showToday();
    void setVisible(bool visible);
    bool visible() const { return visible_; }
    // Reads the selected day unless it is a finished day already kept.
    void reload();
    // Reads the other days of the week that are not fresh, newest first, one at a time.
    void loadTotals();
    // The store's activity changed.
    void invalidate();
    void memoryPressure();
    // The day or the time zone changed: empties the cache and selects the new today.
    void calendarChanged(Platform::Calendar calendar);
    void shutdown();

private:
    struct Token {};

public:
    ActivityLogModel(Token, Platform::Executor main, std::shared_ptr<Platform::Clock> clock, Platform::Calendar calendar);

private:
    struct Reading;
    static Platform::Awaitable<void> readSelected(std::weak_ptr<ActivityLogModel> model, Reading reading,
                                                  std::uint64_t epoch);
    static Platform::Awaitable<void> readWeek(std::weak_ptr<ActivityLogModel> model, Reading reading,
                                              std::vector<Domain::TimeRange> pending, std::uint64_t epoch);

    Domain::TimeRange today() const;
    bool isFresh(const Domain::TimeRange& day) const;
    void keep(const Result& result, const Domain::TimeRange& day, Platform::Instant readAt);
    void emptyCache();

    Platform::Executor main_;
    std::shared_ptr<Platform::Clock> clock_;
    Platform::Calendar calendar_;
    bool visible_ = false;
    std::shared_ptr<Domain::FocusAnalysisReading> reader_;
    std::function<bool()> healthy_;
    std::optional<Platform::Task<void>> request_;
    std::optional<Platform::Task<void>> totals_;
    Debounce settling_;
    std::uint64_t epoch_ = 0;
    std::uint64_t totalsEpoch_ = 0;
    std::map<Platform::Instant, Platform::Instant> readAt_;
    bool followsToday_ = true;
};

}  // namespace MacHost
