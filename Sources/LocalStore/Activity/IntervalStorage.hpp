#pragma once

#include "Domain/Activity.hpp"
#include "Domain/ActivityReading.hpp"
#include "LocalStore/Database/SQLite.hpp"
#include "Platform/Foundation/Instant.hpp"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace LocalStore {

// The one writer of `activity_intervals` and the common reader of stored activity and playback
// intervals.
//
// Activity intervals are stored without their evidence: the payload always holds an empty evidence
// list, so a row stays small however many frames its interval spans. The `start` and `end` columns
// hold seconds since 1970 for ordering and range conditions; the payload is the interval's JSON form
// (sorted keys) as a blob. Statement failures are the connection's StoreErrors, thrown unchanged.
class IntervalStorage {
public:
    struct Parameters {
        // The store's read-write connection; it must outlive this value.
        SQLite* db = nullptr;
        // The wall clock, for cutting running intervals at now.
        std::function<Platform::Instant()> now{};
    };

    explicit IntervalStorage(Parameters parameters);

    // Stores `interval` without its evidence. A row whose columns would all stay the same is left
    // untouched, so rewriting an unchanged interval counts as no change. An interval that cannot be
    // encoded fails before any statement runs.
    void write(const Domain::Activity::Interval& interval);

    // The activity or playback interval with this id, with its end cut at now; none when there is
    // no such interval or it has not begun yet.
    std::optional<Domain::Activity::Interval> interval(const std::string& id);

    // The intervals of `query` in order of start and id, each cut to the query's range (or, without
    // one, to its own start up to `at`) and to `at`; intervals left without length or starting at or
    // after `at` are dropped. With `paginate` the query's limit (clamped to 0...10000) and offset
    // (at least 0) apply to the rows read, so a page may hold fewer intervals than its limit.
    std::vector<Domain::Activity::Interval> intervalRows(const Domain::IntervalQuery& query, bool paginate,
                                                         Platform::Instant at, bool playbackOnly);

    // Empties the evidence lists that older builds kept inside activity interval payloads, 64 rows
    // at a time; payloads without evidence are left as they are.
    void upgradeInlineEvidence();

private:
    std::vector<Domain::Activity::Interval> hydrate(const std::vector<SQLRow>& rows) const;

    SQLite* db_;
    std::function<Platform::Instant()> now_;
};

}  // namespace LocalStore
