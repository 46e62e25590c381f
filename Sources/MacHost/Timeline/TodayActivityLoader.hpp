#pragma once

#include "Domain/TimeRange.hpp"
#include "LocalStore/Store/Store.hpp"
#include "MacHost/PageKit/TodayActivity.hpp"
#include "Platform/Concurrency/Awaitable.hpp"
#include "Platform/Concurrency/Clock.hpp"

#include <memory>

namespace MacHost {

// Reads the activity timeline of a range from the store, as one TodayActivity::Source. Keeps
// nothing between loads, so overlapping loads are independent; callers drop stale results.
class TodayActivityLoader {
public:
    // Times the loads on `clock`'s uptime and takes "now" from its wall clock.
    explicit TodayActivityLoader(std::shared_ptr<Platform::Clock> clock = Platform::systemClock());

    // The store's listing of `range` as of now, read through the store's listing reader on the
    // store's executor; the caller resumes on its own executor. `kinds` and `links` come back empty,
    // `extent` absent and `hasMore` false; `waitMS` is the load's elapsed time on the uptime clock
    // less the read's own, never negative. Fails with the store's error unchanged, without a retry.
    // Marks the interval "TodayActivityLoad" on the interface's signposter, ended on every path.
    Platform::Awaitable<TodayActivity::Source> load(Domain::TimeRange range,
                                                    std::shared_ptr<LocalStore::Store> store) const;

private:
    std::shared_ptr<Platform::Clock> clock_;
};

}  // namespace MacHost
