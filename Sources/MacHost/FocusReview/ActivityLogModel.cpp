#include "MacHost/FocusReview/ActivityLogModel.hpp"

#include "Domain/FocusAnalysis/FocusAnalysis.hpp"
#include "MacHost/PageKit/TodayActivity.hpp"

#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>

namespace MacHost {

using Domain::TimeRange;
using Platform::Instant;

namespace {

// The wait before the selected day is read again while the store answers that its analysis is not
// ready yet, in seconds.
constexpr double notReadyRetry = 2;

}  // namespace

// What a task captures of the model when it starts reading.
struct ActivityLogModel::Reading {
    std::shared_ptr<Domain::FocusAnalysisReading> reader;
    TimeRange day{};     // the selected day (selected-day reads only)
    Instant at{};        // the instant the day is read as of (selected-day reads only)
    bool healthy = false;
    Instant startedAt{};  // now() when the read started
};

std::shared_ptr<ActivityLogModel> ActivityLogModel::make(Platform::Executor main,
                                                         std::shared_ptr<Platform::Clock> clock,
                                                         Platform::Calendar calendar) {
    return std::make_shared<ActivityLogModel>(Token{}, std::move(main), std::move(clock), std::move(calendar));
}

ActivityLogModel::ActivityLogModel(Token, Platform::Executor main, std::shared_ptr<Platform::Clock> clock,
                                   Platform::Calendar calendar)
    : main_(std::move(main)),
      clock_(std::move(clock)),
      calendar_(std::move(calendar)),
      healthy_([] { return true; }),
      settling_(main_, clock_, settleDelay) {
    const TimeRange current = today();
    day = current;
    lastDay = current.start;
}

ActivityLogModel::~ActivityLogModel() {
    for (auto* task : {&request_, &totals_})
        if (*task) (*task)->cancel();
}

TimeRange ActivityLogModel::today() const { return TodayActivity::day(now(), calendar_); }

void ActivityLogModel::connect(std::shared_ptr<Domain::FocusAnalysisReading> reader, std::function<bool()> healthy) {
    reader_ = std::move(reader);
    healthy_ = healthy ? std::move(healthy) : std::function<bool()>([] { return true; });
    if (visible_) {
        reload();
        loadTotals();
    }
}

std::vector<TimeRange> ActivityLogModel::days() const {
    std::vector<TimeRange> week;
    week.reserve(7);
    for (int offset = -6; offset <= 0; ++offset) {
        const Instant date = calendar_.addingDays(*lastDay, offset);
        if (!std::isfinite(date.secondsSinceReference)) continue;
        week.push_back(TodayActivity::day(date, calendar_));
    }
    return week;
}

bool ActivityLogModel::isToday() const { return *day == today(); }

void ActivityLogModel::select(TimeRange selected) {
    followsToday_ = selected == today();
    if (selected == *day) return;
    day = selected;
    reload();
}

void ActivityLogModel::showWeek(int offset) {
    const Instant target = calendar_.addingDays(*lastDay, 7 * offset);
    if (!std::isfinite(target.secondsSinceReference)) return;
    lastDay = std::min(calendar_.startOfDay(target), today().start);
    select(TodayActivity::day(*lastDay, calendar_));
    loadTotals();
}

void ActivityLogModel::showToday() {
    const TimeRange current = today();
    lastDay = current.start;
    select(current);
    loadTotals();
}

bool ActivityLogModel::isFresh(const TimeRange& candidate) const {
    if (!results->count(candidate.start)) return false;
    const Instant current = now();
    if (!(candidate.end > current)) return true;
    const auto read = readAt_.find(candidate.start);
    if (read == readAt_.end()) return false;
    return current - read->second < freshness;
}

void ActivityLogModel::reload() {
    if (!visible_ || !reader_) return;
    const std::uint64_t epoch = ++epoch_;
    const TimeRange selected = *day;
    const Instant current = now();
    Reading reading{reader_, selected, std::min(selected.end, current), false, current};
    if (selected.end > current) {
        reading.healthy = healthy_();
    } else if (results->count(selected.start)) {
        // A finished day already kept is never read again; a read still in flight is dropped by
        // the new generation.
        loading = false;
        return;
    }
    if (request_) request_->cancel();
    loading = true;
    failed = false;
    auto body = readSelected(weak_from_this(), std::move(reading), epoch);
    request_ = Platform::spawn(main_, std::move(body));
}

Platform::Awaitable<void> ActivityLogModel::readSelected(std::weak_ptr<ActivityLogModel> model, Reading reading,
                                                         std::uint64_t epoch) {
    std::optional<Domain::FocusAnalysis::Source> source;
    bool cancelled = false;
    for (;;) {
        bool notReady = false;
        try {
            auto pendingRead = reading.reader->analysisSource(reading.day, reading.at);
            source = co_await std::move(pendingRead);
        } catch (const Domain::AnalysisNotReady&) {
            notReady = true;
        } catch (...) {
            source.reset();
        }
        cancelled = co_await Platform::isCancelled();
        if (!notReady || cancelled) break;
        // The store has not yet projected what it recorded: the read waits and starts again,
        // quietly, as the popover's feed does; `loading` stays on meanwhile.
        std::shared_ptr<Platform::Clock> clock;
        {
            const auto self = model.lock();
            if (!self || self->epoch_ != epoch) co_return;
            clock = self->clock_;
        }
        try {
            auto waiting = clock->sleep(notReadyRetry);
            co_await std::move(waiting);
        } catch (...) {
            co_return;
        }
        if (co_await Platform::isCancelled()) co_return;
        {
            const auto self = model.lock();
            if (!self || self->epoch_ != epoch) co_return;
            const Instant current = self->now();
            reading.at = std::min(reading.day.end, current);
            if (reading.day.end > current) reading.healthy = self->healthy_();
        }
    }
    if (!source) {
        const auto self = model.lock();
        if (!self || cancelled || self->epoch_ != epoch) co_return;
        self->loading = false;
        self->failed = true;
        self->request_.reset();
        co_return;
    }
    if (cancelled) co_return;
    const Result result = Domain::FocusAnalysis::project(*source, reading.at, reading.healthy);
    const bool cancelledSince = co_await Platform::isCancelled();
    const auto self = model.lock();
    if (!self || cancelledSince || self->epoch_ != epoch) co_return;
    self->keep(result, reading.day, reading.startedAt);
    self->loading = false;
    self->request_.reset();
}

void ActivityLogModel::keep(const Result& result, const TimeRange& keptDay, Instant readAt) {
    results.modify([&](auto& map) { map.insert_or_assign(keptDay.start, result); });
    diagnoses.modify([&](auto& map) { map.insert_or_assign(keptDay.start, Diagnosis(result)); });
    readAt_.insert_or_assign(keptDay.start, readAt);
    if (results->size() <= capacity) return;
    std::vector<Instant> evicted;
    std::size_t excess = results->size() - capacity;
    for (auto it = results->begin(); excess > 0; ++it, --excess)
        if (it->first != day->start) evicted.push_back(it->first);
    if (evicted.empty()) return;
    results.modify([&](auto& map) {
        for (const Instant start : evicted) map.erase(start);
    });
    diagnoses.modify([&](auto& map) {
        for (const Instant start : evicted) map.erase(start);
    });
    for (const Instant start : evicted) readAt_.erase(start);
}

void ActivityLogModel::loadTotals() {
    if (!visible_ || !reader_) return;
    const Instant current = now();
    const bool health = healthy_();
    const Instant selectedStart = day->start;
    std::vector<TimeRange> pending;
    for (const TimeRange& candidate : days())
        if (!(candidate.start > current) && candidate.start != selectedStart && !isFresh(candidate))
            pending.push_back(candidate);
    if (totals_) totals_->cancel();
    const std::uint64_t epoch = ++totalsEpoch_;
    if (pending.empty()) {
        totals_.reset();
        return;
    }
    auto body = readWeek(weak_from_this(), Reading{reader_, {}, {}, health, current}, std::move(pending), epoch);
    totals_ = Platform::spawn(main_, std::move(body));
}

Platform::Awaitable<void> ActivityLogModel::readWeek(std::weak_ptr<ActivityLogModel> model, Reading reading,
                                                     std::vector<TimeRange> pending, std::uint64_t epoch) {
    for (auto it = pending.rbegin(); it != pending.rend(); ++it) {
        const TimeRange weekDay = *it;
        const Instant at = std::min(weekDay.end, reading.startedAt);
        std::optional<Domain::FocusAnalysis::Source> source;
        try {
            auto pendingRead = reading.reader->analysisSource(weekDay, at);
            source = co_await std::move(pendingRead);
        } catch (...) {
            // The day stays uncached for the next call.
            continue;
        }
        if (co_await Platform::isCancelled()) continue;
        const Result result =
            Domain::FocusAnalysis::project(*source, at, reading.healthy && weekDay.end > reading.startedAt);
        const auto self = model.lock();
        if (!self || self->totalsEpoch_ != epoch) co_return;
        self->keep(result, weekDay, reading.startedAt);
    }
    const auto self = model.lock();
    if (self && self->totalsEpoch_ == epoch) self->totals_.reset();
}

void ActivityLogModel::invalidate() {
    readAt_.erase(today().start);
    if (!visible_ || !isToday()) return;
    settling_.start([model = weak_from_this()] {
        const auto self = model.lock();
        if (self && self->visible_) self->reload();
    });
}

void ActivityLogModel::setVisible(bool visible) {
    if (visible == visible_) return;
    visible_ = visible;
    if (!visible) {
        ++epoch_;
        ++totalsEpoch_;
        for (auto* task : {&request_, &totals_}) {
            if (*task) (*task)->cancel();
            task->reset();
        }
        settling_.cancel();
        loading = false;
        return;
    }
    if (followsToday_ && !isToday()) {
        const TimeRange current = today();
        day = current;
        lastDay = current.start;
    }
    if (!isFresh(*day)) reload();
    loadTotals();
}

void ActivityLogModel::emptyCache() {
    results.modify([](auto& map) { map.clear(); });
    diagnoses.modify([](auto& map) { map.clear(); });
    readAt_.clear();
}

void ActivityLogModel::memoryPressure() {
    if (visible_) return;
    emptyCache();
}

void ActivityLogModel::calendarChanged(Platform::Calendar changed) {
    calendar_ = std::move(changed);
    emptyCache();
    const TimeRange current = today();
    day = current;
    lastDay = current.start;
    followsToday_ = true;
    if (visible_) {
        reload();
        loadTotals();
    }
}

void ActivityLogModel::shutdown() {
    ++epoch_;
    ++totalsEpoch_;
    for (auto* task : {&request_, &totals_})
        if (*task) (*task)->cancel();
    settling_.stop();
}

}  // namespace MacHost
