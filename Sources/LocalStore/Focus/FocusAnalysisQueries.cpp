// The spans of the day analysis, with the chained intervals of tasks that began before the day.

#include "LocalStore/Focus/FocusAnalysisQueries.hpp"

#include "LocalStore/Database/DatabaseSchema.hpp"
#include "LocalStore/Database/SQLite.hpp"

#include <algorithm>
#include <map>
#include <string>
#include <unordered_set>

namespace LocalStore {

namespace {

using Domain::Activity::Span;
using Platform::Instant;

// An instant of the payload (seconds since 2001), integer or real; 0 otherwise.
Instant payloadInstant(const SQLRow& row, std::string_view column) { return Instant(row.number(column)); }

std::vector<Span> spansOf(const std::vector<SQLRow>& rows) {
    std::vector<Span> spans;
    spans.reserve(rows.size());
    for (const SQLRow& row : rows) {
        Span span;
        span.id = row.string("id").value_or("");
        span.taskID = row.string("task_id").value_or("");
        span.range = Domain::TimeRange(payloadInstant(row, "range_start"), payloadInstant(row, "range_end"));
        spans.push_back(std::move(span));
    }
    return spans;
}

}  // namespace

std::vector<Span> FocusAnalysisQueries::spans(const Domain::TimeRange& range, bool playback, bool predecessors) const {
    if (!(range.end > range.start)) return {};
    const std::string prefix = "SELECT id,task_id," + std::string(intervalRangeStart) + " AS range_start," +
                               std::string(intervalRangeEnd) + " AS range_end FROM " +
                               intervalListingSource(playback, IntervalListing::byEnd) + " ";
    const std::string measured =
        playback ? " AND COALESCE(" + std::string(intervalEstimated) + ",0)!=1" : std::string();

    std::vector<Span> result = spansOf(db_->rows(prefix + "WHERE end>? AND start<?" + measured + " ORDER BY start,id",
                                                 {SQLValue::real(range.start.unixSeconds()),
                                                  SQLValue::real(range.end.unixSeconds())}));
    if (!predecessors) return result;

    std::unordered_set<std::string> seen;
    for (const Span& span : result) seen.insert(span.id);
    // The first span of each task, in row order among equal starts.
    std::map<std::string, Span> firsts;
    for (const Span& span : result) {
        const auto found = firsts.find(span.taskID);
        if (found == firsts.end() || span.range.start < found->second.range.start) {
            firsts.insert_or_assign(span.taskID, span);
        }
    }
    const std::string walkStatement = prefix + "WHERE task_id=? AND start<? AND end>=?" + measured + " ORDER BY start,id";
    for (const auto& [task, first] : firsts) {
        if (first.range.start > range.start) continue;
        Instant walk = first.range.start;
        while (true) {
            std::vector<Span> earlier;
            for (Span& span : spansOf(db_->rows(walkStatement, {SQLValue::text(task),
                                                                SQLValue::real(walk.unixSeconds()),
                                                                SQLValue::real(walk.unixSeconds())}))) {
                if (span.range.end >= walk && span.range.start < walk && !seen.contains(span.id)) {
                    earlier.push_back(std::move(span));
                }
            }
            if (earlier.empty()) break;
            Instant earliest = earlier.front().range.start;
            for (Span& span : earlier) {
                earliest = std::min(earliest, span.range.start);
                seen.insert(span.id);
                result.push_back(std::move(span));
            }
            walk = earliest;
        }
    }
    std::sort(result.begin(), result.end(), [](const Span& a, const Span& b) {
        if (a.range.start != b.range.start) return a.range.start < b.range.start;
        return a.id < b.id;
    });
    return result;
}

}  // namespace LocalStore
