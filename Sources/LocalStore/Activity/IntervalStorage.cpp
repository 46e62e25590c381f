#include "LocalStore/Activity/IntervalStorage.hpp"

#include "LocalStore/Database/StoredJson.hpp"
#include "Platform/Foundation/Json.hpp"

#include <algorithm>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace LocalStore {

namespace {

using Domain::Activity::Interval;

// Every stored interval, activity rows first, with the table's columns and `track` (1 for playback).
constexpr std::string_view storedIntervals =
    "SELECT *,0 AS track FROM activity_intervals UNION ALL SELECT *,1 AS track FROM playback_intervals";

}  // namespace

IntervalStorage::IntervalStorage(Parameters parameters) : db_(parameters.db), now_(std::move(parameters.now)) {
    if (!db_) throw std::invalid_argument("interval storage needs a connection");
    if (!now_) throw std::invalid_argument("interval storage needs a clock");
}

void IntervalStorage::write(const Interval& interval) {
    Interval stored = interval;
    stored.evidence.clear();
    const std::string payload = Platform::Json::dump(stored.toJson());
    db_->rows(
        "INSERT INTO activity_intervals(id,task_id,start,end,payload) VALUES(?,?,?,?,?) ON CONFLICT(id) DO UPDATE SET "
        "task_id=excluded.task_id,start=excluded.start,end=excluded.end,payload=excluded.payload WHERE "
        "activity_intervals.task_id!=excluded.task_id OR activity_intervals.start!=excluded.start OR "
        "activity_intervals.end!=excluded.end OR activity_intervals.payload!=excluded.payload",
        {SQLValue::text(interval.id), SQLValue::text(interval.taskID),
         SQLValue::real(interval.range.start.unixSeconds()), SQLValue::real(interval.range.end.unixSeconds()),
         blobOf(payload)});
}

std::vector<Interval> IntervalStorage::hydrate(const std::vector<SQLRow>& rows) const {
    std::vector<Interval> intervals;
    intervals.reserve(rows.size());
    for (const SQLRow& row : rows) intervals.push_back(decodedJson<Interval>(row, "payload"));
    return intervals;
}

std::optional<Interval> IntervalStorage::interval(const std::string& id) {
    std::vector<Interval> found = hydrate(db_->rows(
        "SELECT payload,track FROM (" + std::string(storedIntervals) + ") WHERE id=? LIMIT 1",
        {SQLValue::text(id)}));
    if (found.empty()) return std::nullopt;
    const Platform::Instant now = now_();
    Interval result = std::move(found.front());
    if (!(result.range.start < now)) return std::nullopt;
    result.range.end = std::min(result.range.end, now);
    return result;
}

std::vector<Interval> IntervalStorage::intervalRows(const Domain::IntervalQuery& query, bool paginate,
                                                    Platform::Instant at, bool playbackOnly) {
    std::string sql = "SELECT payload,track FROM (";
    sql += playbackOnly ? "SELECT *,1 AS track FROM playback_intervals" : storedIntervals;
    sql += ") WHERE 1=1";
    std::vector<SQLValue> arguments;
    if (query.taskID) {
        sql += " AND task_id=?";
        arguments.push_back(SQLValue::text(*query.taskID));
    }
    if (query.range) {
        sql += " AND end>? AND start<?";
        arguments.push_back(SQLValue::real(query.range->start.unixSeconds()));
        arguments.push_back(SQLValue::real(query.range->end.unixSeconds()));
    }
    sql += " ORDER BY start,id";
    if (paginate) {
        sql += " LIMIT ? OFFSET ?";
        arguments.push_back(SQLValue::integer(query.effectiveLimit()));
        arguments.push_back(SQLValue::integer(query.effectiveOffset()));
    }

    std::vector<Interval> kept;
    for (Interval& interval : hydrate(db_->rows(sql, arguments))) {
        const Domain::TimeRange bound =
            query.range ? *query.range : Domain::TimeRange(interval.range.start, std::max(at, interval.range.start));
        const std::optional<Domain::TimeRange> overlap = interval.range.intersection(bound);
        if (!overlap || !(overlap->start < at)) continue;
        interval.range = Domain::TimeRange(overlap->start, std::min(overlap->end, at));
        kept.push_back(std::move(interval));
    }
    return kept;
}

void IntervalStorage::upgradeInlineEvidence() {
    std::optional<std::int64_t> position;
    while (true) {
        std::string sql = "SELECT rowid AS sequence,id,payload FROM activity_intervals";
        std::vector<SQLValue> arguments;
        if (position) {
            sql += " WHERE rowid>?";
            arguments.push_back(SQLValue::integer(*position));
        }
        sql += " ORDER BY rowid LIMIT 64";
        const std::vector<SQLRow> rows = db_->rows(sql, arguments);
        if (rows.empty()) return;
        for (const SQLRow& row : rows) {
            const Interval interval = decodedJson<Interval>(row, "payload");
            if (interval.evidence.empty()) continue;
            db_->rows(
                "UPDATE activity_intervals SET payload=CAST(json_set(CAST(payload AS TEXT),'$.evidence',json('[]')) AS "
                "BLOB) WHERE id=?",
                {SQLValue::text(interval.id)});
        }
        position = rows.back().integer("sequence");
    }
}

}  // namespace LocalStore
