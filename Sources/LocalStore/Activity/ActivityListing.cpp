#include "LocalStore/Activity/ActivityListing.hpp"

#include "LocalStore/Activity/ActivityConverter.hpp"
#include "LocalStore/Database/DatabaseSchema.hpp"
#include "LocalStore/Database/StoreError.hpp"
#include "LocalStore/Database/StoredJson.hpp"
#include "LocalStore/Database/Transaction.hpp"
#include "Platform/Foundation/Json.hpp"

#include <algorithm>
#include <chrono>
#include <exception>
#include <string_view>

namespace LocalStore {

using Domain::Activity::Sighting;
using Domain::Activity::Span;
using Domain::Activity::Task;
using Domain::TimeRange;
using Platform::Instant;

namespace {

constexpr std::int64_t listingPage = 10000;

const std::string& rangeUnion() {
    static const std::string text = intervalUnion(IntervalListing::byEnd);
    return text;
}

// The task-filtered union of the rows of a set of tasks (bound third, as an id set) that end after
// the first bound and start before the second. The filter sits in each arm: SQLite does not move
// an IN over a subquery into a union that the outer statement orders, and would scan both
// task indexes whole.
const std::string& chosenUnion() {
    static const std::string text =
        intervalUnion(IntervalListing::byTask, "end>?1 AND start<?2 AND task_id IN (SELECT value FROM json_each(?3))");
    return text;
}

// The latest sighting instant of each task in [start, end) and at or before `at`.
constexpr std::string_view latestSightings =
    "SELECT task_id,MAX(captured_at) AS at FROM task_sightings WHERE at>=? AND at<? AND at<=? GROUP BY task_id";

// The ranked listing's ranking and extent in one scan of the window's intervals. Bounds: ?1 the cut
// end in seconds since 2001; ?2 the range's start, ?3 the cut end, ?4 the range's end and ?5 `at`,
// in seconds since 1970; ?6 the number of ranked ids to read. Rows with `part` 0 are the ranked
// task ids, newest activity or sighting first and ties by task id; the one row with `part` 1
// holds the first and last activity instant of the window.
const std::string& rankingAndExtent() {
    static const std::string text =
        "WITH active AS MATERIALIZED (SELECT task_id,MAX(MIN(range_end,?1)) AS latest,MIN(range_start) AS first,"
        "MAX(range_end) AS last FROM (" + rangeUnion() + ") WHERE end>?2 AND start<?3 GROUP BY task_id),"
        "sighted AS MATERIALIZED (SELECT task_id,MAX(captured_at) AS at FROM task_sightings WHERE at>=?2 AND at<?4 "
        "AND at<=?5 GROUP BY task_id) "
        "SELECT part,task_id,first,last FROM (SELECT 0 AS part,task_id,latest,NULL AS first,NULL AS last FROM "
        "(SELECT task_id,MAX(latest) AS latest FROM (SELECT task_id,latest FROM active UNION ALL SELECT task_id,"
        "at AS latest FROM sighted) GROUP BY task_id ORDER BY MAX(latest) DESC,task_id LIMIT ?6) UNION ALL SELECT "
        "1 AS part,NULL AS task_id,NULL AS latest,MIN(first) AS first,MAX(last) AS last FROM (SELECT MIN(first) AS "
        "first,MAX(last) AS last FROM active UNION ALL SELECT MIN(at) AS first,MAX(at) AS last FROM sighted)) "
        "ORDER BY part,latest DESC,task_id";
    return text;
}

const std::string spanColumns = "SELECT id,task_id,range_start,range_end,estimated,playback FROM (";

// A span row cut to `window` (when given) and to the time before `at`; none when nothing is left.
// Rows whose id or task id is not text cannot come from the projection's writes and are skipped.
std::optional<Span> cut(const SQLRow& row, const std::optional<TimeRange>& window, Instant at) {
    std::optional<std::string> id = row.string("id");
    std::optional<std::string> taskID = row.string("task_id");
    if (!id || !taskID) return std::nullopt;
    Instant start(row.number("range_start"));
    Instant end = std::max(start, Instant(row.number("range_end")));
    if (window) {
        start = std::max(start, window->start);
        end = std::min(end, window->end);
    }
    end = std::min(end, at);
    if (!(start < end)) return std::nullopt;
    Span span;
    span.id = std::move(*id);
    span.taskID = std::move(*taskID);
    span.range = TimeRange(start, end);
    span.estimated = row.integer("estimated") == 1;
    span.playback = row.integer("playback") == 1;
    return span;
}

SQLValue idSet(const std::set<std::string>& ids) {
    nlohmann::json array = nlohmann::json::array();
    for (const std::string& id : ids) array.push_back(id);
    return SQLValue::text(Platform::Json::dump(array));
}

SQLValue unix(Instant instant) { return SQLValue::real(instant.unixSeconds()); }

double uptime() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace


std::int64_t ActivityListingQueries::revision() const {
    const std::vector<SQLRow> rows = db_->rows("SELECT sequence FROM consumer_cursors WHERE name='activity'");
    return rows.empty() ? 0 : rows.front().integer("sequence");
}

std::vector<Span> ActivityListingQueries::spans(const Domain::IntervalQuery& query, Instant at) const {
    std::string conditions = "1=1";
    std::vector<SQLValue> arguments;
    if (query.taskID) {
        conditions += " AND task_id=?";
        arguments.push_back(SQLValue::text(*query.taskID));
    }
    if (query.range) {
        conditions += " AND end>? AND start<?";
        arguments.push_back(unix(query.range->start));
        arguments.push_back(unix(query.range->end));
    }
    arguments.push_back(SQLValue::integer(query.effectiveLimit()));
    arguments.push_back(SQLValue::integer(query.effectiveOffset()));
    const std::vector<SQLRow> rows =
        db_->rows(spanColumns + rangeUnion() + ") WHERE " + conditions + " ORDER BY start,id LIMIT ? OFFSET ?", arguments);
    std::vector<Span> result;
    for (const SQLRow& row : rows) {
        if (std::optional<Span> span = cut(row, query.range, at)) result.push_back(std::move(*span));
    }
    return result;
}

std::vector<Span> ActivityListingQueries::recentSpans(const TimeRange& range, std::int64_t limit, Instant at) const {
    const std::vector<SQLRow> rows = db_->rows(
        spanColumns + rangeUnion() + ") WHERE end>? AND start<? ORDER BY start DESC,id DESC,playback DESC LIMIT ?",
        {unix(range.start), unix(range.end), SQLValue::integer(std::max<std::int64_t>(limit, 0))});
    std::vector<Span> result;
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
        if (std::optional<Span> span = cut(*row, range, at)) result.push_back(std::move(*span));
    }
    return result;
}

std::vector<Task> ActivityListingQueries::tasks(const std::set<std::string>& ids) const {
    if (ids.empty()) return {};
    const std::vector<SQLRow> rows =
        db_->rows("SELECT payload FROM tasks WHERE id IN (SELECT value FROM json_each(?))", {idSet(ids)});
    std::vector<Task> result;
    result.reserve(rows.size());
    for (const SQLRow& row : rows) {
        result.push_back(ActivityConverter::presentation(decodedJson<Task>(row, "payload"), *registry_));
    }
    std::stable_sort(result.begin(), result.end(), [](const Task& a, const Task& b) { return a.id < b.id; });
    return result;
}

ActivityListing ActivityListingQueries::listing(const TimeRange& range, Instant at) const {
    const double began = uptime();
    return inTransaction(*db_, TransactionMode::deferred, [&] {
        ActivityListing listing;
        listing.at = at;
        for (std::int64_t offset = 0;; offset += listingPage) {
            std::vector<Span> page = spans(
                Domain::IntervalQuery{.range = range, .taskID = std::nullopt, .limit = listingPage, .offset = offset}, at);
            const bool full = static_cast<std::int64_t>(page.size()) == listingPage;
            listing.spans.insert(listing.spans.end(), std::make_move_iterator(page.begin()),
                                 std::make_move_iterator(page.end()));
            if (!full) break;
        }
        std::set<std::string> ids;
        for (const Span& span : listing.spans) ids.insert(span.taskID);
        for (const SQLRow& row :
             db_->rows("SELECT task_id,MAX(captured_at) AS captured_at FROM task_sightings WHERE at>=? AND at<? AND "
                       "at<=? GROUP BY task_id",
                       {unix(range.start), unix(range.end), unix(at)})) {
            std::optional<std::string> taskID = row.string("task_id");
            if (!taskID) continue;
            ids.insert(*taskID);
            listing.sightings.push_back(Sighting{.taskID = std::move(*taskID), .at = Instant(row.number("captured_at"))});
        }
        listing.tasks = tasks(ids);
        listing.revision = revision();
        listing.readMS = (uptime() - began) * 1000;
        return listing;
    });
}

ActivityListing ActivityListingQueries::listing(const TimeRange& range, std::int64_t limit,
                                                const std::set<std::string>& including, Instant at) const {
    const double began = uptime();
    const std::int64_t effective = std::max<std::int64_t>(limit, 1);
    const Instant end = std::min(range.end, at);
    if (!(range.start < end)) {
        ActivityListing empty;
        empty.at = at;
        return empty;
    }
    return inTransaction(*db_, TransactionMode::deferred, [&] {
        ActivityListing listing;
        listing.at = at;
        const std::vector<SQLRow> ranking = db_->rows(rankingAndExtent(),
                                                      {SQLValue::real(end.secondsSinceReference), unix(range.start),
                                                       unix(end), unix(range.end), unix(at), SQLValue::integer(effective + 1)});
        std::vector<std::string> ranked;
        const SQLRow* extent = nullptr;
        for (const SQLRow& row : ranking) {
            if (row.integer("part") == 1) {
                extent = &row;
            } else if (std::optional<std::string> taskID = row.string("task_id")) {
                ranked.push_back(std::move(*taskID));
            }
        }
        std::set<std::string> chosen = including;
        for (std::size_t index = 0; index < ranked.size() && static_cast<std::int64_t>(index) < effective; ++index) {
            chosen.insert(ranked[index]);
        }
        const TimeRange window(range.start, end);
        for (const SQLRow& row : db_->rows(spanColumns + chosenUnion() + ") ORDER BY start,id",
                                           {unix(range.start), unix(end), idSet(chosen)})) {
            if (std::optional<Span> span = cut(row, window, at)) listing.spans.push_back(std::move(*span));
        }
        for (const SQLRow& row :
             db_->rows("SELECT task_id,at FROM (" + std::string(latestSightings) +
                           ") WHERE task_id IN (SELECT value FROM json_each(?))",
                       {unix(range.start), unix(range.end), unix(at), idSet(chosen)})) {
            std::optional<std::string> taskID = row.string("task_id");
            if (!taskID) continue;
            listing.sightings.push_back(Sighting{.taskID = std::move(*taskID), .at = Instant(row.number("at"))});
        }
        if (extent && !ranked.empty()) {
            const Instant first = std::max(Instant(extent->number("first")), range.start);
            const Instant last = std::min(Instant(extent->number("last")), end);
            listing.extent = TimeRange(first, std::max(first, last));
        }
        listing.revision = revision();
        listing.tasks = tasks(chosen);
        listing.readMS = (uptime() - began) * 1000;
        listing.hasMore = static_cast<std::int64_t>(ranked.size()) > effective;
        return listing;
    });
}

ActivityListReader::ActivityListReader(const std::filesystem::path& url, semantic::ParserRegistry registry)
    : db_(SQLite::Options{.url = url, .readOnly = true, .busyTimeout = 2000}), registry_(std::move(registry)) {
    db_.rows("PRAGMA temp_store=MEMORY");
    db_.rows("PRAGMA cache_size=-8192");
    // Reads go through ordinary I/O, never a memory mapping: a disk error on a mapped page would end
    // the process with SIGBUS instead of failing the read.
    const std::vector<SQLRow> rows = db_.rows("PRAGMA user_version");
    if (rows.empty() || rows.front().integer("user_version") != currentSchemaVersion) {
        throw StoreError::detected(12, "Activity reader requires the prepared Store schema");
    }
}

ActivityListing ActivityListReader::listing(const TimeRange& range, Instant at) {
    const std::lock_guard lock(mutex_);
    return ActivityListingQueries(db_, registry_).listing(range, at);
}

ActivityListing ActivityListReader::listing(const TimeRange& range, std::int64_t limit,
                                            const std::set<std::string>& including, Instant at) {
    const std::lock_guard lock(mutex_);
    return ActivityListingQueries(db_, registry_).listing(range, limit, including, at);
}

}  // namespace LocalStore
