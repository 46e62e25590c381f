#include "LocalStore/Database/SchemaMigrations.hpp"

#include "LocalStore/Database/DatabaseSchema.hpp"
#include "LocalStore/Database/Retention.hpp"
#include "LocalStore/Database/SQLite.hpp"
#include "LocalStore/Database/SemanticLinks.hpp"
#include "LocalStore/Database/StoredJson.hpp"
#include "LocalStore/Database/Transaction.hpp"
#include "LocalStore/Activity/ActivityConverter.hpp"
#include "LocalStore/Activity/IntervalStorage.hpp"
#include "LocalStore/Focus/FocusProofs.hpp"
#include "LocalStore/Frames/EvidenceQueries.hpp"
#include "LocalStore/Support/ObservationTexts.hpp"
#include "LocalStore/Support/SemanticStorage.hpp"

#include "Platform/Foundation/Json.hpp"

#include <algorithm>
#include <map>
#include <string>
#include <unordered_set>

namespace LocalStore::SchemaMigrations {

namespace {

// `name` in double quotes, each double quote inside it written twice.
std::string quotedIdentifier(std::string_view name) {
    std::string quoted = "\"";
    for (char c : name) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

// An unversioned file holds only tables that count as empty (the version check made sure of that
// inside this transaction); each is dropped under the name from our own list, never under a name
// read from the file.
void dropEveryTable(SQLite& db) {
    const auto tables =
        db.rows("SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'");
    for (const SQLRow& table : tables) {
        const std::optional<std::string> name = table.string("name");
        if (!name) continue;
        const auto& known = DatabasePreparation::unversionedTables;
        auto found = std::find(known.begin(), known.end(), *name);
        if (found == known.end()) {
            throw StoreError::detected(1, std::string(DatabasePreparation::unrecognizedSchemaMessage));
        }
        db.rows("DROP TABLE IF EXISTS " + quotedIdentifier(*found));
    }
}


bool hasColumn(SQLite& db, std::string_view tableInfo, std::string_view column) {
    for (const SQLRow& row : db.rows(tableInfo)) {
        if (row.string("name") == column) return true;
    }
    return false;
}

void addMissingColumns(SQLite& db) {
    if (!hasColumn(db, "PRAGMA table_info(raw_batches)", "encoding")) {
        db.rows("ALTER TABLE raw_batches ADD COLUMN encoding TEXT NOT NULL DEFAULT 'json'");
    }
    if (!hasColumn(db, "PRAGMA table_info(observation_media)", "estimated")) {
        db.rows("ALTER TABLE observation_media ADD COLUMN estimated INTEGER NOT NULL DEFAULT 0");
    }
}

// Every parsed frame's raw batch gets a deadline in `raw_expiries`: its old one, at most its
// capture instant plus the retention. Pending frames get none.
void moveRawDeadlines(SQLite& db, double diagnosticRetention) {
    db.rows("INSERT OR IGNORE INTO raw_expiries(frame_id,expires_at,attempts) "
            "SELECT r.frame_id,MIN(COALESCE(r.expires_at,o.at+?),o.at+?),r.attempts FROM raw_batches r "
            "JOIN observations o ON o.id=r.frame_id WHERE o.status!='pending'",
            {SQLValue::real(diagnosticRetention), SQLValue::real(diagnosticRetention)});
    db.rows("DROP INDEX IF EXISTS raw_expiry");
}

}  // namespace


std::int64_t upgradeSharedTexts(const std::filesystem::path& url) {
    SQLite db({.url = url, .readOnly = false, .busyTimeout = 30000});
    db.rows("PRAGMA foreign_keys=ON");
    return inTransaction(db, TransactionMode::immediate, [&] {
        const auto rows = db.rows("PRAGMA user_version");
        const std::int64_t found = rows.empty() ? 0 : rows.front().integer("user_version");
        if (found != 109) return found;
        db.rows(DatabasePreparation::observationTextsStatement);
        ObservationTexts(db).upgrade();
        SemanticStorage(db).upgradePayloadFormat();
        db.rows("PRAGMA user_version=110");
        return std::int64_t{110};
    });
}

std::int64_t upgradeRetention(const std::filesystem::path& url, const semantic::ParserRegistry& registry,
                              const std::function<Platform::Instant()>& now) {
    SQLite db({.url = url, .readOnly = false, .busyTimeout = 30000});
    db.rows("PRAGMA foreign_keys=ON");
    const std::int64_t version = inTransaction(db, TransactionMode::immediate, [&] {
        const auto rows = db.rows("PRAGMA user_version");
        const std::int64_t found = rows.empty() ? 0 : rows.front().integer("user_version");
        if (found != 110) return found;
        for (const std::string& statement : DatabasePreparation::preparationList(110)) db.rows(statement);
        fillTaskObjects(db, registry, now);
        Retention::retireUnread(db);
        db.rows("PRAGMA user_version=111");
        return currentSchemaVersion;
    });
    if (version != currentSchemaVersion) return version;

    IntervalStorage intervals(IntervalStorage::Parameters{.db = &db, .now = now});
    EvidenceQueries evidence(db);
    FocusProofs proofs(FocusProofs::Parameters{.db = &db, .evidence = &evidence, .intervalStorage = &intervals});
    Retention retention(db, proofs);
    while (inTransaction(db, TransactionMode::immediate,
                         [&] { return retention.step(now(), upgradeRetentionFrames); }) > 0) {
    }
    return version;
}

void runChain(SQLite& db, std::int64_t version, double diagnosticRetention, const semantic::ParserRegistry& registry,
              const std::function<Platform::Instant()>& now) {
    if (version == 0) dropEveryTable(db);
    if (version == 100) {
        for (std::string_view table : {"focus_state", "focus_decisions", "focus_spans"}) {
            db.rows("DROP TABLE IF EXISTS " + std::string(table));
        }
    }
    // Earlier key lists of the playback indexes; the preparation list creates them anew.
    if (version <= 102) db.rows("DROP INDEX IF EXISTS playback_listing");
    if (version <= 103) db.rows("DROP INDEX IF EXISTS playback_task_listing");

    for (const std::string& statement : DatabasePreparation::preparationList(version)) db.rows(statement);
    addMissingColumns(db);
    for (std::string_view table : {"review_jobs", "reviews", "nudging"}) {
        db.rows("DROP TABLE IF EXISTS " + std::string(table));
    }

    if (version < 102) fillVideoSightings(db);
    if (version < 105) moveRawDeadlines(db, diagnosticRetention);
    if (version < 107) SemanticStorage(db).upgrade();
    if (version <= 107) SemanticLinks(db).upgrade();
    if (version < 110) {
        ObservationTexts(db).upgrade();
        SemanticStorage(db).upgradePayloadFormat();
    }
    if (version <= 110) fillTaskObjects(db, registry, now);
    if (version < 106) IntervalStorage(IntervalStorage::Parameters{.db = &db, .now = now}).upgradeInlineEvidence();
    if (version <= 110) Retention::retireUnread(db);
}

void fillVideoSightings(SQLite& db) {
    const std::vector<SQLRow> rows =
        db.rows("SELECT f.payload FROM observation_media m JOIN observations o ON o.id=m.frame_id JOIN "
                "activity_facts f ON f.frame_id=o.id WHERE m.playback_start IS NULL AND o.status='handled' ORDER BY "
                "o.at DESC,o.id DESC");
    for (const SQLRow& row : rows) {
        const Domain::Activity::Fact fact = Domain::Activity::Fact::fromJson(decodedJson<nlohmann::json>(row, "payload"));
        if (fact.boundary || !fact.task) continue;
        const Domain::Activity::Task& task = *fact.task;
        if (task.source != Domain::Activity::IdentitySource::semantic || !task.object || !task.object->page) continue;
        // The newest frame comes first, so a task stored here has the content of its newest frame.
        db.rows("INSERT OR IGNORE INTO tasks(id,payload) VALUES(?,?)",
                {SQLValue::text(task.id), jsonBlob(task.toJson())});
        db.rows("INSERT OR IGNORE INTO task_sightings(frame_id,task_id,at,captured_at) VALUES(?,?,?,?)",
                {SQLValue::integer(fact.frameID), SQLValue::text(task.id), SQLValue::real(fact.at.unixSeconds()),
                 SQLValue::real(fact.at.secondsSinceReference)});
    }
}

void fillTaskObjects(SQLite& db, const semantic::ParserRegistry& registry,
                     const std::function<Platform::Instant()>& now) {
    // Each task under the id of its row, which the update below addresses: a payload naming another
    // id can never overwrite that other task.
    std::vector<std::pair<std::string, Domain::Activity::Task>> tasks;
    for (const SQLRow& row :
         db.rows("SELECT id,payload FROM tasks WHERE json_extract(CAST(payload AS TEXT),'$.object') IS NULL")) {
        tasks.emplace_back(row.string("id").value_or(""), Domain::Activity::Task::fromJson(decodedJson<nlohmann::json>(row, "payload")));
    }
    if (tasks.empty()) return;
    std::unordered_set<std::string> taskIDs;
    for (const auto& task : tasks) taskIDs.insert(task.first);

    // Per task its interval with the latest end; on equal ends the first in order of start and id.
    IntervalStorage intervals(IntervalStorage::Parameters{.db = &db, .now = now});
    std::map<std::string, Domain::Activity::Interval> latest;
    for (Domain::Activity::Interval& interval : intervals.intervalRows(Domain::IntervalQuery{}, false, now(), false)) {
        if (!taskIDs.contains(interval.taskID)) continue;
        const auto found = latest.find(interval.taskID);
        if (found == latest.end()) {
            latest.emplace(interval.taskID, std::move(interval));
        } else if (interval.range.end > found->second.range.end) {
            found->second = std::move(interval);
        }
    }

    // The frame of an interval: the largest frame of its evidence, inline or, in files that still
    // have it, in the evidence table.
    const bool evidenceTable =
        !db.rows("SELECT name FROM sqlite_master WHERE type='table' AND name='interval_evidence'").empty();
    std::map<std::string, std::int64_t> frameOf;
    std::unordered_set<std::int64_t> frames;
    for (const auto& [taskID, interval] : latest) {
        std::vector<Domain::Activity::Evidence> evidence = interval.evidence;
        if (evidence.empty() && evidenceTable) {
            const std::vector<SQLRow> rows =
                db.rows("SELECT payload FROM interval_evidence WHERE interval_id=? ORDER BY ordinal",
                        {SQLValue::text(interval.id)});
            for (const SQLRow& row : rows) {
                for (Domain::Activity::Evidence& item :
                     Platform::Json::decode<std::vector<Domain::Activity::Evidence>>(decodedJson<nlohmann::json>(row, "payload"))) {
                    evidence.push_back(std::move(item));
                }
            }
        }
        if (evidence.empty()) continue;
        const auto largest = std::max_element(evidence.begin(), evidence.end(), [](const auto& a, const auto& b) {
            return a.frameID < b.frameID;
        });
        frameOf.emplace(taskID, largest->frameID);
        frames.insert(largest->frameID);
    }
    const std::unordered_map<std::int64_t, FrameObjects> objects = EvidenceQueries(db).objects(frames);

    for (auto& [id, task] : tasks) {
        Domain::Activity::Object object;
        if (const auto frame = frameOf.find(id); frame != frameOf.end()) {
            if (const auto found = objects.find(frame->second); found != objects.end()) {
                object = ActivityConverter::object(task, found->second, registry);
            }
        }
        task.object = std::move(object);
        db.rows("UPDATE tasks SET payload=? WHERE id=?", {jsonBlob(task.toJson()), SQLValue::text(id)});
    }
}

}  // namespace LocalStore::SchemaMigrations
