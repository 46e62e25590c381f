#include "LocalStore/Activity/ActivityPreview.hpp"

#include "LocalStore/Activity/ActivityConverter.hpp"
#include "Platform/Foundation/Json.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string_view>

namespace LocalStore {

using Domain::Activity::Span;
using Domain::Activity::Task;
using Domain::TimeRange;
using Platform::Instant;

namespace {

double number(const SQLRow& row, std::string_view column) {
    const SQLValue* value = row.value(column);
    if (!value) return 0;
    if (const std::int64_t* integer = value->asInteger()) return static_cast<double>(*integer);
    if (const double* real = value->asReal()) return *real;
    return 0;
}

bool flag(const SQLRow& row, std::string_view column) {
    const SQLValue* value = row.value(column);
    const std::int64_t* integer = value ? value->asInteger() : nullptr;
    return integer && *integer == 1;
}

std::int64_t firstInteger(const std::vector<SQLRow>& rows, std::string_view column) {
    if (rows.empty()) return 0;
    const SQLValue* value = rows.front().value(column);
    const std::int64_t* integer = value ? value->asInteger() : nullptr;
    return integer ? *integer : 0;
}

// Activity and playback intervals, activity first, through the listing indexes.
constexpr std::string_view intervalUnion =
    "SELECT id,task_id,start,end,json_extract(CAST(payload AS TEXT),'$.range.start') AS range_start,"
    "json_extract(CAST(payload AS TEXT),'$.range.end') AS range_end,0 AS estimated,0 AS playback FROM "
    "activity_intervals INDEXED BY interval_listing UNION ALL SELECT id,task_id,start,end,"
    "json_extract(CAST(payload AS TEXT),'$.range.start') AS range_start,"
    "json_extract(CAST(payload AS TEXT),'$.range.end') AS range_end,"
    "json_extract(CAST(payload AS TEXT),'$.estimated') AS estimated,1 AS playback FROM playback_intervals INDEXED "
    "BY playback_listing";

double uptime() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void widen(std::optional<ActivityPreview::Window>& window, double start, double end) {
    if (!(start < end)) return;
    if (!window) {
        window = ActivityPreview::Window{start, end};
    } else {
        window = ActivityPreview::Window{std::min(window->start, start), std::max(window->end, end)};
    }
}

}  // namespace

void ActivityPreview::invalidate(double start, double end) { widen(dirty_, start, end); }

void ActivityPreview::invalidatePlayback(double oldStart, double start, double end) {
    widen(dirtyPlayback_, std::min(oldStart, start), end + 1);
}

void ActivityPreview::invalidateTask(const std::string& id) {
    if (const auto found = decoded_.find(id); found != decoded_.end()) {
        taskBytes_ -= static_cast<std::int64_t>(found->second.bytes);
        decoded_.erase(found);
    }
}

void ActivityPreview::forgetTasks() {
    decoded_.clear();
    taskBytes_ = 0;
}

void ActivityPreview::clear() {
    window_.reset();
    dirty_.reset();
    dirtyPlayback_.reset();
    dataVersion_.reset();
    candidates_.clear();
    forgetTasks();
}

std::vector<ActivityPreview::Candidate> ActivityPreview::readCandidates(SQLite& db, Window window,
                                                                        const std::optional<Window>& changed,
                                                                        bool playback) const {
    std::string conditions = "end>? AND start<?";
    std::vector<SQLValue> arguments{SQLValue::real(window.start), SQLValue::real(window.end)};
    if (changed) {
        conditions += playback ? " AND playback=1" : " AND playback=0";
        conditions += " AND start>=? AND start<? AND end>=?";
        arguments.push_back(SQLValue::real(changed->start));
        arguments.push_back(SQLValue::real(changed->end));
        arguments.push_back(SQLValue::real(changed->start));
    }
    arguments.push_back(SQLValue::integer(candidateLimit));
    const std::vector<SQLRow> rows = db.rows("SELECT * FROM (" + std::string(intervalUnion) + ") WHERE " + conditions +
                                                 " ORDER BY start,id,playback LIMIT ?",
                                             arguments);
    std::vector<Candidate> result;
    result.reserve(rows.size());
    for (const SQLRow& row : rows) {
        Candidate candidate;
        candidate.start = number(row, "start");
        candidate.end = number(row, "end");
        candidate.span.id = row.string("id").value_or("");
        candidate.span.taskID = row.string("task_id").value_or("");
        candidate.span.range = TimeRange(Instant(number(row, "range_start")), Instant(number(row, "range_end")));
        candidate.span.estimated = flag(row, "estimated");
        candidate.span.playback = flag(row, "playback");
        result.push_back(std::move(candidate));
    }
    return result;
}

void ActivityPreview::reread(SQLite& db, const Window& changed, bool playback) {
    std::vector<Candidate> fresh = readCandidates(db, *window_, changed, playback);
    std::erase_if(candidates_, [&](const Candidate& candidate) {
        return candidate.span.playback == playback && candidate.start >= changed.start && candidate.start < changed.end;
    });
    candidates_.insert(candidates_.end(), std::make_move_iterator(fresh.begin()), std::make_move_iterator(fresh.end()));
    std::stable_sort(candidates_.begin(), candidates_.end(), [](const Candidate& a, const Candidate& b) {
        if (a.start != b.start) return a.start < b.start;
        if (a.span.id != b.span.id) return a.span.id < b.span.id;
        return !a.span.playback && b.span.playback;
    });
}

ActivityListing ActivityPreview::snapshot(SQLite& db, const TimeRange& range, Instant at, double began) {
    const std::int64_t revision =
        firstInteger(db.rows("SELECT sequence FROM consumer_cursors WHERE name='activity'"), "sequence");
    const std::int64_t version = firstInteger(db.rows("PRAGMA data_version"), "data_version");
    if (!dataVersion_ || *dataVersion_ != version) {
        clear();
        dataVersion_ = version;
    }

    const double start = range.start.unixSeconds();
    const double end = range.end.unixSeconds();
    const bool reused = window_ && !(start < window_->start) && start < window_->start + alignment && !(end > window_->end);
    if (!reused) {
        window_ = Window{std::floor(start / alignment) * alignment, std::ceil(end / alignment) * alignment + alignment};
        candidates_ = readCandidates(db, *window_, std::nullopt, false);
        dirty_.reset();
        dirtyPlayback_.reset();
    } else if (dirty_) {
        reread(db, *dirty_, false);
        dirty_.reset();
    }
    if (dirtyPlayback_) {
        reread(db, *dirtyPlayback_, true);
        dirtyPlayback_.reset();
    }

    ActivityListing listing;
    listing.at = at;
    listing.revision = revision;
    std::int64_t bytes = 0;
    for (const Candidate& candidate : candidates_) {
        bytes += 48 + static_cast<std::int64_t>(candidate.span.id.size() + candidate.span.taskID.size());
    }
    if (static_cast<std::int64_t>(candidates_.size()) > candidateLimit || bytes > candidateByteLimit) {
        candidates_.clear();
        window_.reset();
        listing.spans = ActivityListingQueries(db, registry_).recentSpans(range, spanLimit, at);
    } else {
        std::vector<const Candidate*> inRange;
        for (const Candidate& candidate : candidates_) {
            if (candidate.end > start && candidate.start < end) inRange.push_back(&candidate);
        }
        const std::size_t skipped =
            inRange.size() > static_cast<std::size_t>(spanLimit) ? inRange.size() - static_cast<std::size_t>(spanLimit) : 0;
        for (std::size_t index = skipped; index < inRange.size(); ++index) {
            const Span& span = inRange[index]->span;
            const Instant cutStart = std::max(span.range.start, range.start);
            const Instant cutEnd = std::min({std::max(span.range.end, span.range.start), range.end, at});
            if (!(cutStart < cutEnd)) continue;
            Span cut = span;
            cut.range = TimeRange(cutStart, cutEnd);
            listing.spans.push_back(std::move(cut));
        }
    }
    std::set<std::string> ids;
    for (const Span& span : listing.spans) ids.insert(span.taskID);
    listing.tasks = readTasks(db, ids);
    listing.readMS = (uptime() - began) * 1000;
    return listing;
}

std::vector<Task> ActivityPreview::readTasks(SQLite& db, const std::set<std::string>& ids) {
    for (auto entry = decoded_.begin(); entry != decoded_.end();) {
        if (ids.contains(entry->first)) {
            ++entry;
        } else {
            taskBytes_ -= static_cast<std::int64_t>(entry->second.bytes);
            entry = decoded_.erase(entry);
        }
    }
    std::vector<Task> result;
    nlohmann::json missing = nlohmann::json::array();
    for (const std::string& id : ids) {
        if (const auto found = decoded_.find(id); found != decoded_.end()) {
            result.push_back(found->second.task);
        } else {
            missing.push_back(id);
        }
    }
    if (!missing.empty()) {
        for (const SQLRow& row : db.rows("SELECT id,payload FROM tasks WHERE id IN (SELECT value FROM json_each(?))",
                                         {SQLValue::text(Platform::Json::dump(missing))})) {
            const SQLValue* payload = row.value("payload");
            const Platform::Bytes* data = payload ? payload->asBlob() : nullptr;
            const std::string_view text =
                data ? std::string_view(reinterpret_cast<const char*>(data->data()), data->size()) : std::string_view();
            Task task = ActivityConverter::presentation(Task::fromJson(Platform::Json::parse(text)), registry_);
            const std::int64_t size = static_cast<std::int64_t>(text.size());
            if (decoded_.size() < taskLimit && taskBytes_ + size <= taskByteLimit) {
                decoded_.insert_or_assign(row.string("id").value_or(task.id), Entry{.bytes = text.size(), .task = task});
                taskBytes_ += size;
            }
            result.push_back(std::move(task));
        }
    }
    std::stable_sort(result.begin(), result.end(), [](const Task& a, const Task& b) { return a.id < b.id; });
    return result;
}

}  // namespace LocalStore
