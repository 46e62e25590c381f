// The activity projection: the change feed turned into facts, tasks, sightings and activity and
// playback intervals, inside the write transaction that stored the change.

#include "LocalStore/Store/Store.hpp"
#include "LocalStore/Database/StoredJson.hpp"
#include "Platform/Foundation/Json.hpp"
#include "Platform/Foundation/Text.hpp"

#include <algorithm>
#include <limits>
#include <set>
#include <unordered_map>

namespace LocalStore {

namespace {

using Domain::Activity::Fact;
using Domain::Activity::Interval;
using Domain::Activity::Task;

// The changes one step of the projection consumes at most.
constexpr std::int64_t projectionPage = 100;

// The fact stored last for a frame captured before `before` (seconds since 1970), if any.
constexpr std::string_view precedingFact =
    "SELECT f.payload FROM activity_facts f JOIN observations o ON o.id=f.frame_id WHERE o.at<? ORDER BY o.at "
    "DESC,o.id DESC LIMIT 1";

}  // namespace

bool Store::recoverActivity() {
    std::lock_guard lock(mutex_);
    return analysisTransaction([&] { return projectActivity(); });
}

std::optional<ObservationCursor> Store::activityCursor() {
    std::lock_guard lock(mutex_);
    return readActivityCursor();
}

std::optional<ObservationCursor> Store::readActivityCursor() {
    const std::vector<SQLRow> rows = db_->rows("SELECT sequence FROM consumer_cursors WHERE name='activity'");
    if (rows.empty()) return std::nullopt;
    const SQLValue* value = rows.front().value("sequence");
    if (!value || !value->asInteger()) return std::nullopt;
    return ObservationCursor{.sequence = *value->asInteger()};
}

void Store::advanceActivity(std::int64_t sequence) {
    db_->rows(
        "INSERT INTO consumer_cursors(name,sequence) VALUES('activity',?) ON CONFLICT(name) DO UPDATE SET "
        "sequence=excluded.sequence WHERE consumer_cursors.sequence!=excluded.sequence",
        {SQLValue::integer(sequence)});
}

std::optional<Task> Store::activityTask(std::int64_t frameID) {
    std::lock_guard lock(mutex_);
    const std::vector<SQLRow> rows =
        db_->rows("SELECT payload FROM activity_facts WHERE frame_id=?", {SQLValue::integer(frameID)});
    if (rows.empty()) return std::nullopt;
    // Asked again for the same frame at every publication: its fact is decoded once.
    return factCache_.value(frameID, rows.front().data("payload")).task;
}

ActivityListing Store::activityListing(const Domain::TimeRange& range, Platform::Instant at) {
    std::lock_guard lock(mutex_);
    return ActivityListingQueries(*db_, registry_).listing(range, at);
}

std::vector<Domain::Activity::Span> Store::readSpans(const Domain::IntervalQuery& query, Platform::Instant at) {
    std::lock_guard lock(mutex_);
    return ActivityListingQueries(*db_, registry_).spans(query, at);
}

std::vector<Task> Store::readTasks(const Domain::TaskQuery& query) {
    std::lock_guard lock(mutex_);
    const std::int64_t limit = query.effectiveLimit();
    std::int64_t skip = query.effectiveOffset();
    std::vector<Task> result;
    if (limit == 0) return result;
    for (const SQLRow& row : db_->rows("SELECT payload FROM tasks ORDER BY id")) {
        Task task = ActivityConverter::presentation(decodedJson<Task>(row, "payload"), registry_);
        if (query.appID && task.appID != *query.appID) continue;
        if (query.text && !Platform::Text::localizedContainsIgnoringCase(task.title, *query.text)) continue;
        if (skip > 0) {
            --skip;
            continue;
        }
        result.push_back(std::move(task));
        if (static_cast<std::int64_t>(result.size()) == limit) break;
    }
    return result;
}

std::vector<Interval> Store::readIntervals(const Domain::IntervalQuery& query) {
    std::lock_guard lock(mutex_);
    return readTransaction([&] { return intervalStorage_.intervalRows(query, true, clock_->now(), false); });
}

std::vector<Task> Store::tasks(const std::vector<Interval>& intervals) {
    std::set<std::string> ids;
    for (const Interval& interval : intervals) ids.insert(interval.taskID);
    return tasks(ids);
}

std::optional<Interval> Store::interval(const std::string& id) {
    std::lock_guard lock(mutex_);
    return readTransaction([&] { return intervalStorage_.interval(id); });
}

std::vector<Observation> Store::activityEvidence(const Interval& interval) {
    std::set<std::int64_t> frames;
    for (const Domain::Activity::Evidence& evidence : interval.evidence) frames.insert(evidence.frameID);
    while (frames.size() > 8) frames.erase(frames.begin());
    std::lock_guard lock(mutex_);
    return readTransaction([&] {
        std::vector<Observation> result;
        for (const std::int64_t frame : frames) {
            const std::vector<SQLRow> rows =
                db_->rows("SELECT * FROM observations WHERE id=?", {SQLValue::integer(frame)});
            if (!rows.empty()) result.push_back(evidence_.observation(rows.front(), 0));
        }
        return result;
    });
}

std::optional<Store::ActivityRecord> Store::activityRecord(const std::string& id) {
    std::lock_guard lock(mutex_);
    return readTransaction([&]() -> std::optional<ActivityRecord> {
        std::optional<Interval> found = intervalStorage_.interval(id);
        if (!found) return std::nullopt;
        std::vector<Task> tasks = ActivityListingQueries(*db_, registry_).tasks({found->taskID});
        ActivityRecord record{.interval = std::move(*found), .task = std::nullopt};
        if (!tasks.empty()) record.task = std::move(tasks.front());
        return record;
    });
}

Platform::Awaitable<std::vector<Task>> Store::tasks(Domain::TaskQuery query) {
    return onExecutor(shared_from_this(), [query = std::move(query)](Store& store) { return store.readTasks(query); });
}

Platform::Awaitable<std::vector<Interval>> Store::intervals(Domain::IntervalQuery query) {
    return onExecutor(shared_from_this(),
                      [query = std::move(query)](Store& store) { return store.readIntervals(query); });
}

Platform::Awaitable<std::vector<Domain::Activity::Span>> Store::spans(Domain::IntervalQuery query, Platform::Instant at) {
    return onExecutor(shared_from_this(),
                      [query = std::move(query), at](Store& store) { return store.readSpans(query, at); });
}

std::vector<Task> Store::tasks(const std::set<std::string>& ids) {
    std::lock_guard lock(mutex_);
    return ActivityListingQueries(*db_, registry_).tasks(ids);
}

ActivityListing Store::activityPreview(const Domain::TimeRange& range, Platform::Instant at) {
    std::lock_guard lock(mutex_);
    const double began = clock_->uptime();
    try {
        return readTransaction([&] { return previewCache_.snapshot(*db_, range, at, began); });
    } catch (...) {
        previewCache_.clear();
        throw;
    }
}

std::shared_ptr<ActivityListReader> Store::activityReader() {
    std::lock_guard lock(readerMutex_);
    if (!listingReader_) listingReader_ = std::make_shared<ActivityListReader>(databaseURL_, registry_);
    return listingReader_;
}

bool Store::projectActivity() {
    bool changed = false;
    for (;;) {
        const ObservationPage page = evidence_.changes(readActivityCursor(), projectionPage);
        if (page.observations.empty()) return changed;
        if (analysisTransaction([&] { return updateActivity(page); })) changed = true;
    }
}

bool Store::updateActivity(const ObservationPage& page) {
    // A. A page the cursor has reached already.
    if (!page.cursor) return false;
    const std::int64_t sequence = page.cursor->sequence;
    const std::optional<ObservationCursor> cursor = readActivityCursor();
    if (sequence <= (cursor ? cursor->sequence : 0)) return false;
    bool changed = false;

    // B. Each frame once, from its last change row in the page, in capture order.
    std::unordered_map<std::int64_t, std::size_t> last;
    for (std::size_t i = 0; i < page.observations.size(); ++i) last[page.observations[i].frameID] = i;
    std::vector<const Observation*> latest;
    latest.reserve(last.size());
    for (std::size_t i = 0; i < page.observations.size(); ++i) {
        if (last[page.observations[i].frameID] == i) latest.push_back(&page.observations[i]);
    }
    std::stable_sort(latest.begin(), latest.end(), [](const Observation* a, const Observation* b) {
        if (a->capturedAt != b->capturedAt) return a->capturedAt < b->capturedAt;
        return a->frameID < b->frameID;
    });

    // C. Playback frames become playback intervals; the others are projected as activity.
    std::vector<const Observation*> ordinary;
    for (const Observation* observation : latest) {
        if (observation->playbackStart) {
            if (projectPlayback(*observation)) changed = true;
        } else {
            ordinary.push_back(observation);
        }
    }

    // D. The proofs of the re-projected frames' spans.
    proofs_.invalidate({Invalidation::ProjectionRevisions{.observations = latest}});

    // E. Attempts that checked an earlier revision of these frames.
    invalidateAssessments(latest, ordinary);

    // F. Nothing to re-derive.
    if (ordinary.empty()) {
        advanceActivity(sequence);
        if (changed) activityPublication_ = sequence;
        return changed;
    }

    // G. The window around the changed frames, in seconds since 1970.
    const Observation& first = *ordinary.front();
    const Observation& lastFrame = *ordinary.back();
    const double firstAt = first.capturedAt.unixSeconds();
    double windowStart = firstAt;
    double priorEnd = firstAt;
    if (const std::vector<SQLRow> before = db_->rows(
            "SELECT start,end FROM activity_intervals WHERE start<? ORDER BY start DESC LIMIT 1",
            {SQLValue::real(firstAt)});
        !before.empty()) {
        windowStart = before.front().number("start");
        priorEnd = before.front().number("end");
    }
    if (const std::vector<SQLRow> preceding = db_->rows(precedingFact, {SQLValue::real(firstAt)});
        !preceding.empty()) {
        const Fact fact = FactCache::decode(preceding.front().data("payload"));
        const double at = fact.at.unixSeconds();
        // The interval before the change ended where that fact broke it: the window can start there.
        if ((fact.boundary || !fact.task || !(fact.validThrough > fact.at)) && !(priorEnd > at)) {
            windowStart = std::max(windowStart, at);
        }
    }
    const double lastAt = lastFrame.capturedAt.unixSeconds();
    double nextEnd = lastFrame.validThrough.unixSeconds();
    if (const std::vector<SQLRow> next = db_->rows(
            "SELECT end FROM activity_intervals WHERE start>? ORDER BY start LIMIT 1", {SQLValue::real(lastAt)});
        !next.empty()) {
        nextEnd = next.front().number("end");
    }
    const std::vector<SQLRow> cover = db_->rows(
        "SELECT MAX(end) AS end FROM activity_intervals WHERE start<=? AND end>=?",
        {SQLValue::real(lastAt), SQLValue::real(lastAt)});
    const double coverEnd = cover.empty() ? 0 : cover.front().number("end");
    const double windowEnd = std::max({lastFrame.validThrough.unixSeconds(), nextEnd, coverEnd});
    const double upper = std::max(windowStart, windowEnd);
    proofs_.invalidate({Invalidation::RebuiltBeforeFacts{.low = windowStart, .high = windowEnd}});

    // H. The facts of the changed frames.
    for (const Observation* observation : ordinary) {
        const Fact fact = converter_.fact(*observation, std::nullopt);
        db_->rows("INSERT OR REPLACE INTO activity_facts(frame_id,payload) VALUES(?,?)",
                  {SQLValue::integer(observation->frameID), jsonBlob(fact.toJson())});
        if (projectSighting(*observation, fact)) changed = true;
    }
    proofs_.invalidate({Invalidation::RebuiltAfterFacts{.low = windowStart, .high = windowEnd, .changed = ordinary}});

    // I. The window's facts, each from the one before it; those before the first changed frame stand.
    std::optional<Fact> previous;
    if (const std::vector<SQLRow> seed = db_->rows(precedingFact, {SQLValue::real(windowStart)}); !seed.empty()) {
        previous = FactCache::decode(seed.front().data("payload"));
    }
    const std::vector<SQLRow> rows = db_->rows(
        "SELECT o.id,o.at,f.payload AS stored_fact FROM activity_facts f JOIN observations o ON o.id=f.frame_id "
        "WHERE o.at>=? AND o.at<? ORDER BY o.at,o.id",
        {SQLValue::real(windowStart), SQLValue::real(upper)});
    std::unordered_set<std::int64_t> frames;
    for (const SQLRow& row : rows) frames.insert(row.integer("id"));
    factCache_.keep(frames);
    std::vector<Fact> facts;
    facts.reserve(rows.size() + 1);
    for (const SQLRow& row : rows) {
        const std::int64_t id = row.integer("id");
        const double at = row.number("at");
        const bool stands = at < firstAt || (at == firstAt && id < first.frameID);
        Fact fact;
        if (stands) {
            fact = factCache_.value(id, row.data("stored_fact"));
        } else {
            const std::optional<Observation> observation = evidence_.observation(id);
            if (!observation) throw StoreError::detected(12, "Projection observation is missing");
            fact = converter_.fact(*observation, previous);
            proofs_.invalidate({Invalidation::Context{
                .frame = fact.frameID,
                .taskID = fact.task ? std::optional<std::string>(fact.task->id) : std::nullopt,
            }});
            const SQLValue payload = jsonBlob(fact.toJson());
            db_->rows("UPDATE activity_facts SET payload=? WHERE frame_id=? AND payload!=?",
                      {payload, SQLValue::integer(id), payload});
            if (projectSighting(*observation, fact)) changed = true;
        }
        previous = fact;
        facts.push_back(std::move(fact));
    }

    // J. The next stored fact after the window ends its last interval.
    if (const std::vector<SQLRow> closing = db_->rows(
            "SELECT o.at,o.id FROM activity_facts f JOIN observations o ON o.id=f.frame_id WHERE o.at>=? ORDER BY "
            "o.at,o.id LIMIT 1",
            {SQLValue::real(windowEnd)});
        !closing.empty()) {
        const Platform::Instant at = Platform::Instant::fromUnix(closing.front().number("at"));
        facts.push_back(Fact{.frameID = closing.front().integer("id"),
                             .at = at,
                             .validThrough = at,
                             .task = std::nullopt,
                             .evidence = {},
                             .boundary = true});
    }

    // K. The window's tasks and intervals; from here on every counted change is a change of activity.
    const Domain::Activity::Projection projection = Domain::Activity::project(facts);
    const std::int64_t mark = db_->changes();
    nlohmann::json ids = nlohmann::json::array();
    for (const Interval& interval : projection.intervals) ids.push_back(interval.id);
    db_->rows(
        "DELETE FROM activity_intervals WHERE start>=? AND start<? AND id NOT IN (SELECT value FROM json_each(?))",
        {SQLValue::real(windowStart), SQLValue::real(upper), SQLValue::text(Platform::Json::dump(ids))});
    const auto covered = [&frames](std::int64_t frame) { return frames.contains(frame); };
    for (const Task& task : projection.tasks) writeTask(task, true, covered);
    for (const Interval& interval : projection.intervals) intervalStorage_.write(interval);
    previewCache_.invalidate(windowStart, upper);

    // L. Tasks that nothing refers to any more.
    // The preview forgets exactly the deleted tasks, so that the others stay decoded.
    for (const SQLRow& row : db_->rows(
             "DELETE FROM main.tasks WHERE id IN (SELECT id FROM temp.task_reference_changes) AND NOT EXISTS(SELECT 1 "
             "FROM activity_intervals i WHERE i.task_id=tasks.id) AND NOT EXISTS(SELECT 1 FROM playback_intervals p "
             "WHERE p.task_id=tasks.id) AND NOT EXISTS(SELECT 1 FROM task_sightings s WHERE s.task_id=tasks.id) "
             "RETURNING id")) {
        if (const std::optional<std::string> id = row.string("id")) {
            previewCache_.invalidateTask(*id);
        } else {
            previewCache_.forgetTasks();
        }
    }
    db_->executeUncounted("DELETE FROM temp.task_reference_changes");

    // M. Finish.
    if (db_->changes() != mark) changed = true;
    advanceActivity(sequence);
    if (changed) activityPublication_ = sequence;
    return changed;
}

void Store::writeTask(const Task& task, bool preservingTitle, const std::function<bool(std::int64_t)>& covering) {
    std::optional<Task> stored;
    if (const std::vector<SQLRow> rows = db_->rows("SELECT payload FROM tasks WHERE id=?", {SQLValue::text(task.id)});
        !rows.empty()) {
        stored = decodedJson<Task>(rows.front().data("payload"));
    }
    Task candidate = preservingTitle ? task.preservingTitle(stored) : task;
    candidate.object = Domain::Activity::Object::merge(stored ? stored->object : std::nullopt, candidate.object,
                                                       covering);
    if (stored && *stored == candidate) return;
    db_->rows("INSERT OR REPLACE INTO tasks(id,payload) VALUES(?,?)",
              {SQLValue::text(candidate.id), jsonBlob(candidate.toJson())});
    previewCache_.invalidateTask(candidate.id);
}

bool Store::projectSighting(const Observation& observation, const Fact& fact) {
    const std::int64_t before = db_->changes();
    const std::int64_t frameID = observation.frameID;
    const bool sighting = observation.videoPage == true && observation.status == ParseStatus::handled &&
                          !fact.boundary && fact.task && fact.task->source == Domain::Activity::IdentitySource::semantic &&
                          fact.task->object && fact.task->object->page;
    if (sighting) {
        writeTask(*fact.task, true, [frameID](std::int64_t frame) { return frame == frameID; });
        db_->rows(
            "INSERT INTO task_sightings(frame_id,task_id,at,captured_at) VALUES(?,?,?,?) ON CONFLICT(frame_id) DO "
            "UPDATE SET task_id=excluded.task_id,at=excluded.at,captured_at=excluded.captured_at WHERE "
            "task_sightings.task_id!=excluded.task_id OR task_sightings.at!=excluded.at OR "
            "task_sightings.captured_at!=excluded.captured_at",
            {SQLValue::integer(frameID), SQLValue::text(fact.task->id), SQLValue::real(fact.at.unixSeconds()),
             SQLValue::real(fact.at.secondsSinceReference)});
    } else {
        db_->rows("DELETE FROM task_sightings WHERE frame_id=?", {SQLValue::integer(frameID)});
    }
    return db_->changes() != before;
}

bool Store::projectPlayback(const Observation& observation) {
    if (observation.status == ParseStatus::pending) return false;
    const std::int64_t frameID = observation.frameID;
    if (const std::vector<SQLRow> projected =
            db_->rows("SELECT revision FROM playback_projection WHERE frame_id=?", {SQLValue::integer(frameID)});
        !projected.empty() && projected.front().integer("revision") >= observation.revision) {
        return false;
    }
    if (!observation.gaps.empty() || !observation.playbackStart || !(*observation.playbackStart < observation.capturedAt)) {
        return false;
    }
    const Fact fact = converter_.fact(observation, std::nullopt);
    if (!fact.task) return false;

    const std::int64_t before = db_->changes();
    writeTask(*fact.task, false, [frameID](std::int64_t frame) { return frame == frameID; });
    const Platform::Instant start = *observation.playbackStart;
    Interval interval{.id = "playback:" + std::to_string(frameID),
                      .taskID = fact.task->id,
                      .range = Domain::TimeRange(start, std::max(observation.capturedAt, start)),
                      .evidence = fact.evidence,
                      .playback = true,
                      .estimated = observation.playbackEstimated};
    if (const std::vector<SQLRow> continued = db_->rows(
            "SELECT payload FROM playback_intervals WHERE task_id=? AND end=? ORDER BY start LIMIT 1",
            {SQLValue::text(interval.taskID), SQLValue::real(start.unixSeconds())});
        !continued.empty()) {
        const Interval earlier = decodedJson<Interval>(continued.front().data("payload"));
        if ((earlier.estimated == true) == (interval.estimated == true)) {
            interval.id = earlier.id;
            interval.range = Domain::TimeRange(earlier.range.start, interval.range.end);
            std::vector<Domain::Activity::Evidence> evidence(
                earlier.evidence.begin(), earlier.evidence.begin() + std::min<std::size_t>(2, earlier.evidence.size()));
            evidence.insert(evidence.end(), fact.evidence.begin(), fact.evidence.end());
            interval.evidence = std::move(evidence);
        }
    }
    double oldStart = std::numeric_limits<double>::infinity();
    if (const std::vector<SQLRow> existing =
            db_->rows("SELECT start FROM playback_intervals WHERE id=?", {SQLValue::text(interval.id)});
        !existing.empty()) {
        oldStart = existing.front().number("start");
    }
    db_->rows("INSERT OR REPLACE INTO playback_intervals(id,task_id,start,end,payload) VALUES(?,?,?,?,?)",
              {SQLValue::text(interval.id), SQLValue::text(interval.taskID),
               SQLValue::real(interval.range.start.unixSeconds()), SQLValue::real(interval.range.end.unixSeconds()),
               jsonBlob(interval.toJson())});
    previewCache_.invalidatePlayback(oldStart, interval.range.start.unixSeconds(), interval.range.end.unixSeconds());
    db_->rows("INSERT OR REPLACE INTO playback_projection(frame_id,revision) VALUES(?,?)",
              {SQLValue::integer(frameID), SQLValue::integer(observation.revision)});
    return db_->changes() != before;
}

}  // namespace LocalStore
