#include "MacHost/Timeline/TodayActivityLoader.hpp"

#include "MacHost/Shell/PerformanceSignposts.hpp"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace MacHost {

namespace {

// Ends the load's signpost interval when the load ends, however it ends.
class LoadInterval {
public:
    LoadInterval() : state_(Performance::begin(Performance::todayActivityLoad)) {}
    ~LoadInterval() { Performance::end(Performance::todayActivityLoad, state_); }
    LoadInterval(const LoadInterval&) = delete;
    LoadInterval& operator=(const LoadInterval&) = delete;

private:
    Platform::Log::SignpostInterval state_;
};

// Everything the load uses is a parameter, so that it outlives the loader that started it.
Platform::Awaitable<TodayActivity::Source> loading(Domain::TimeRange range, std::shared_ptr<LocalStore::Store> store,
                                                   std::shared_ptr<Platform::Clock> clock) {
    const LoadInterval interval;
    const double start = clock->uptime();
    auto reading = LocalStore::Store::onExecutor(std::move(store), [range, clock](LocalStore::Store& opened) {
        const std::shared_ptr<LocalStore::ActivityListReader> reader = opened.activityReader();
        return reader->listing(range, clock->now());
    });
    LocalStore::ActivityListing listing = co_await std::move(reading);

    TodayActivity::Source source;
    source.spans = std::move(listing.spans);
    source.tasks = std::move(listing.tasks);
    source.sightings = std::move(listing.sightings);
    source.at = listing.at;
    source.revision = listing.revision;
    source.readMS = listing.readMS;
    source.waitMS = std::max(0.0, (clock->uptime() - start) * 1000.0 - listing.readMS);
    co_return source;
}

}  // namespace

TodayActivityLoader::TodayActivityLoader(std::shared_ptr<Platform::Clock> clock) : clock_(std::move(clock)) {
    if (!clock_) throw std::invalid_argument("TodayActivityLoader needs a clock");
}

Platform::Awaitable<TodayActivity::Source> TodayActivityLoader::load(Domain::TimeRange range,
                                                                     std::shared_ptr<LocalStore::Store> store) const {
    return loading(range, std::move(store), clock_);
}

}  // namespace MacHost
