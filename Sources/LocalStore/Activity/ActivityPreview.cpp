#include "LocalStore/Activity/ActivityPreview.hpp"

#include "LocalStore/Activity/ActivityConverter.hpp"
#include "LocalStore/Database/DatabaseSchema.hpp"
#include "LocalStore/Database/StoredJson.hpp"
#include "Platform/Foundation/Json.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string_view>
#include <unordered_set>

namespace LocalStore {

using Domain::Activity::Span;
using Domain::Activity::Task;
using Domain::TimeRange;
using Platform::Instant;

namespace {

// The integer of `column` in the first row; 0 without rows.
std::int64_t firstInteger(const std::vector<SQLRow>& rows, std::string_view column) {
    return rows.empty() ? 0 : rows.front().integer(column);
}

double activityPreviewUptime() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// What a stable sort of `values` by `order` gives. When the elements before `middle` and those
// from it on are each sorted, as they are as a rule, they are merged, moving only the elements from
// where the second part starts to interleave with the first.
template <class T, class Order>
void stableMerge(std::vector<T>& values, std::ptrdiff_t middle, const Order& order) {
    const auto split = values.begin() + middle;
    if (!std::is_sorted(values.begin(), split, order) || !std::is_sorted(split, values.end(), order)) {
        std::stable_sort(values.begin(), values.end(), order);
    } else if (split != values.end()) {
        std::inplace_merge(std::upper_bound(values.begin(), split, *split, order), split, values.end(), order);
    }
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
    listed_.erase(id);
}

void ActivityPreview::forgetTasks() {
    decoded_.clear();
    taskBytes_ = 0;
    listed_.clear();
}

void ActivityPreview::clear() {
    window_.reset();
    dirty_.reset();
    dirtyPlayback_.reset();
    dataVersion_.reset();
    dropCandidates();
    forgetTasks();
}

std::vector<ActivityPreview::Candidate> ActivityPreview::readCandidates(SQLite& db, Window window,
                                                                        const std::optional<Window>& changed,
                                                                        bool playback) const {
    std::string conditions;
    std::vector<SQLValue> arguments;
    if (!changed) {
        conditions = "end>? AND start<?";
        arguments = {SQLValue::real(window.start), SQLValue::real(window.end)};
    } else {
        // The rows of one kind that start in the changed stretch and end in or after it, within the
        // window. The bounds on each column are folded into one, so that the index range of `end`
        // starts at the changed stretch rather than at the window.
        const bool fromChange = changed->start > window.start;
        conditions = fromChange ? "end>=?" : "end>?";
        conditions += playback ? " AND playback=1" : " AND playback=0";
        conditions += " AND start>=? AND start<?";
        arguments = {SQLValue::real(fromChange ? changed->start : window.start), SQLValue::real(changed->start),
                     SQLValue::real(std::min(changed->end, window.end))};
    }
    arguments.push_back(SQLValue::integer(candidateLimit));
    static const std::string intervals = intervalUnion(IntervalListing::byEnd);
    const std::vector<SQLRow> rows = db.rows("SELECT * FROM (" + intervals + ") WHERE " + conditions +
                                                 " ORDER BY start,id,playback LIMIT ?",
                                             arguments);
    std::vector<Candidate> result;
    result.reserve(rows.size());
    for (const SQLRow& row : rows) {
        Candidate candidate;
        candidate.start = row.number("start");
        candidate.end = row.number("end");
        candidate.span.id = row.string("id").value_or("");
        candidate.span.taskID = row.string("task_id").value_or("");
        candidate.span.range = TimeRange(Instant(row.number("range_start")), Instant(row.number("range_end")));
        candidate.span.estimated = row.integer("estimated") == 1;
        candidate.span.playback = row.integer("playback") == 1;
        result.push_back(std::move(candidate));
    }
    return result;
}

void ActivityPreview::intern(std::vector<Candidate>& fresh) {
    const std::size_t known = taskIDs_.size();
    for (Candidate& candidate : fresh) {
        const auto [entry, added] = taskIndex_.try_emplace(candidate.span.taskID, taskIndex_.size());
        if (added) taskIDs_.push_back(&entry->first);
        candidate.task = entry->second;
    }
    if (taskIDs_.size() == known) return;
    taskOrder_.resize(taskIDs_.size());
    for (std::size_t index = 0; index < taskOrder_.size(); ++index) taskOrder_[index] = index;
    std::sort(taskOrder_.begin(), taskOrder_.end(),
              [this](std::size_t a, std::size_t b) { return *taskIDs_[a] < *taskIDs_[b]; });
}

void ActivityPreview::reread(SQLite& db, const Window& changed, bool playback) {
    std::vector<Candidate> fresh = readCandidates(db, *window_, changed, playback);
    intern(fresh);
    std::erase_if(candidates_, [&](const Candidate& candidate) {
        return candidate.span.playback == playback && candidate.start >= changed.start && candidate.start < changed.end;
    });
    const auto order = [](const Candidate& a, const Candidate& b) {
        if (a.start != b.start) return a.start < b.start;
        if (a.span.id != b.span.id) return a.span.id < b.span.id;
        return !a.span.playback && b.span.playback;
    };
    const auto middle = static_cast<std::ptrdiff_t>(candidates_.size());
    candidates_.insert(candidates_.end(), std::make_move_iterator(fresh.begin()), std::make_move_iterator(fresh.end()));
    stableMerge(candidates_, middle, order);
}

void ActivityPreview::dropCandidates() {
    candidates_.clear();
    taskIndex_.clear();
    taskIDs_.clear();
    taskOrder_.clear();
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
        dropCandidates();
        candidates_ = readCandidates(db, *window_, std::nullopt, false);
        intern(candidates_);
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
    std::vector<std::string_view> ids;
    if (static_cast<std::int64_t>(candidates_.size()) > candidateLimit || bytes > candidateByteLimit) {
        dropCandidates();
        window_.reset();
        listing.spans = ActivityListingQueries(db, registry_).recentSpans(range, spanLimit, at);
        std::unordered_set<std::string_view> seen;
        for (const Span& span : listing.spans) {
            if (seen.insert(span.taskID).second) ids.push_back(span.taskID);
        }
        std::sort(ids.begin(), ids.end());
    } else {
        std::size_t inRange = 0;
        for (const Candidate& candidate : candidates_) {
            if (candidate.end > start && candidate.start < end) ++inRange;
        }
        std::size_t skipped =
            inRange > static_cast<std::size_t>(spanLimit) ? inRange - static_cast<std::size_t>(spanLimit) : 0;
        listing.spans.reserve(inRange - skipped);
        std::vector<bool> seen(taskIDs_.size());
        for (const Candidate& candidate : candidates_) {
            if (!(candidate.end > start && candidate.start < end)) continue;
            if (skipped > 0) {
                --skipped;
                continue;
            }
            const Span& span = candidate.span;
            const Instant cutStart = std::max(span.range.start, range.start);
            const Instant cutEnd = std::min({std::max(span.range.end, span.range.start), range.end, at});
            if (!(cutStart < cutEnd)) continue;
            Span cut = span;
            cut.range = TimeRange(cutStart, cutEnd);
            listing.spans.push_back(std::move(cut));
            seen[candidate.task] = true;
        }
        for (const std::size_t task : taskOrder_) {
            if (seen[task]) ids.push_back(*taskIDs_[task]);
        }
    }
    listing.tasks = readTasks(db, ids);
    listing.readMS = (activityPreviewUptime() - began) * 1000;
    return listing;
}

std::vector<Task> ActivityPreview::readTasks(SQLite& db, const std::vector<std::string_view>& ids) {
    // Entries are marked when listed; the others are dropped before any row is read.
    const std::uint64_t read = ++taskReads_;
    std::vector<const Task*> held(ids.size(), nullptr);
    for (std::size_t index = 0; index < ids.size(); ++index) {
        if (const auto found = decoded_.find(ids[index]); found != decoded_.end()) {
            found->second.listed = read;
            held[index] = &found->second.task;
        } else if (const auto kept = listed_.find(ids[index]); kept != listed_.end()) {
            kept->second.listed = read;
            held[index] = &kept->second.task;
        }
    }
    for (auto entry = decoded_.begin(); entry != decoded_.end();) {
        if (entry->second.listed == read) {
            ++entry;
        } else {
            taskBytes_ -= static_cast<std::int64_t>(entry->second.bytes);
            entry = decoded_.erase(entry);
        }
    }
    std::erase_if(listed_, [read](const auto& entry) { return entry.second.listed != read; });

    std::vector<Task> result;
    result.reserve(ids.size());
    nlohmann::json missing = nlohmann::json::array();
    for (std::size_t index = 0; index < ids.size(); ++index) {
        if (held[index]) {
            result.push_back(*held[index]);
        } else {
            missing.push_back(ids[index]);
        }
    }
    std::size_t rows = 0;
    if (!missing.empty()) {
        for (const SQLRow& row : db.rows("SELECT id,payload FROM tasks WHERE id IN (SELECT value FROM json_each(?))",
                                         {SQLValue::text(Platform::Json::dump(missing))})) {
            const std::string_view text = blobText(row, "payload");
            Task task = ActivityConverter::presentation(decodedJson<Task>(text), registry_);
            const std::int64_t size = static_cast<std::int64_t>(text.size());
            std::string key = row.string("id").value_or(task.id);
            if (decoded_.size() < taskLimit && taskBytes_ + size <= taskByteLimit) {
                decoded_.insert_or_assign(std::move(key), Entry{.bytes = text.size(), .task = task, .listed = read});
                taskBytes_ += size;
            } else {
                listed_.insert_or_assign(std::move(key), Held{.task = task, .listed = read});
            }
            result.push_back(std::move(task));
            ++rows;
        }
    }
    const auto byID = [](const Task& a, const Task& b) { return a.id < b.id; };
    // The held tasks come in id order; the rows read are sorted and merged with them.
    const auto fromRows = static_cast<std::ptrdiff_t>(result.size() - rows);
    std::stable_sort(result.begin() + fromRows, result.end(), byID);
    stableMerge(result, fromRows, byID);
    return result;
}

}  // namespace LocalStore
