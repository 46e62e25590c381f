#pragma once

// The memory behind the activity page: the chosen span of days, the search text, the selected
// group and the last index built, with the loading and failure flags. It reads the listing of the
// span through the function the composition hands it once the store is ready, builds the index on
// the background executor and keeps it fresh: showing the page reloads when there is no index, when
// the index is of another span, when the store changed or when the last read began 30 s or more
// ago; a burst of store changes while the page is visible reloads once, 10 s after its first change.
//
// One instance per process, made with make(); everything runs on the main executor given there.
// Every task holds the model weakly; a request applies its outcome only while the model lives, its
// task was not cancelled and the generation it captured is still current.

#include "Domain/TimeRange.hpp"
#include "Localization/Language.hpp"
#include "MacHost/PageKit/Debounce.hpp"
#include "MacHost/PageKit/Published.hpp"
#include "MacHost/PageKit/TodayActivity.hpp"
#include "MacHost/Timeline/ActivityIndex.hpp"
#include "Platform/Concurrency/Awaitable.hpp"
#include "Platform/Concurrency/Clock.hpp"
#include "Platform/Concurrency/Task.hpp"
#include "Platform/Foundation/Calendar.hpp"
#include "Platform/Foundation/Instant.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace MacHost {

class ActivityIndexModel : public std::enable_shared_from_this<ActivityIndexModel> {
public:
    // A span of days ending with today; the value is the number of days.
    enum class Span : int { today = 1, week = 7, month = 30, quarter = 90 };
    static constexpr Span spans[] = {Span::today, Span::week, Span::month, Span::quarter};
    // The span of `days` days: only 1, 7, 30 and 90 make one.
    static std::optional<Span> spanOf(int days);

    // Reads the listing of a range; called on the main executor, resumes there.
    using Listing = std::function<Platform::Awaitable<TodayActivity::Source>(Domain::TimeRange)>;

    // How long the last read counts as fresh when the page is shown again, in seconds.
    static constexpr double freshness = 30;
    // The wait between the first store change of a burst and the reload, in seconds.
    static constexpr double settleDelay = 10;

    // Span `week`, no query, no selection, no index; hidden and without a listing. The index is
    // built on `work`.
    static std::shared_ptr<ActivityIndexModel> make(Platform::Executor main, std::shared_ptr<Platform::Clock> clock,
                                                    Platform::Calendar calendar,
                                                    Platform::Executor work = Platform::backgroundExecutor());
    ~ActivityIndexModel();
    ActivityIndexModel(const ActivityIndexModel&) = delete;
    ActivityIndexModel& operator=(const ActivityIndexModel&) = delete;

    // Published state. Views change the span with setSpan only; they assign the query and the
    // selection (the id of an ActivityIndex::Group) freely. The composition clears the index on a
    // day or time-zone change.
    Published<Span> span{Span::week};
    Published<std::string> query;
    Published<std::optional<std::string>> selection;
    Published<std::optional<ActivityIndex>> index;
    // A request is running.
    Published<bool> loading{false};
    // The last request failed.
    Published<bool> failed{false};

    // Another span reloads; the same span does nothing.
    void setSpan(Span value);

    const Platform::Calendar& calendar() const { return calendar_; }
    void setCalendar(Platform::Calendar calendar) { calendar_ = std::move(calendar); }

    // Set by the composition once the store is ready; does not load by itself.
    void setListing(Listing listing) { listing_ = std::move(listing); }

    // The span's days: from the start of the day `span` days before tomorrow to the start of
    // tomorrow, in calendar days. Empty (start at the end) when the calendar cannot say.
    Domain::TimeRange range() const;

    // Reads the span again; nothing while hidden or without a listing.
    void reload();
    void setVisible(bool visible);
    bool visible() const { return visible_; }
    // The store's activity changed.
    void invalidate();
    // Stops all work at the application's orderly stop; no flag changes.
    void shutdown();

private:
    struct Token {};

public:
    ActivityIndexModel(Token, Platform::Executor main, std::shared_ptr<Platform::Clock> clock,
                       Platform::Calendar calendar, Platform::Executor work);

private:
    struct Request;
    static Platform::Awaitable<void> run(std::weak_ptr<ActivityIndexModel> model, Request request);
    static Platform::Awaitable<ActivityIndex> build(TodayActivity::Source source, Domain::TimeRange range,
                                                    Platform::Calendar calendar);
    void cancelWork();

    Platform::Executor main_;
    Platform::Executor work_;
    std::shared_ptr<Platform::Clock> clock_;
    Platform::Calendar calendar_;
    Listing listing_;
    bool visible_ = false;
    std::optional<Platform::Task<void>> request_;
    std::uint64_t epoch_ = 0;
    std::optional<Platform::Instant> readAt_;
    bool stale_ = false;
    Debounce settling_;
};

}  // namespace MacHost
