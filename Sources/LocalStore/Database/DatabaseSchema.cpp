#include "LocalStore/Database/DatabaseSchema.hpp"

#include "LocalStore/Database/Retention.hpp"
#include "LocalStore/Database/SemanticLinks.hpp"

#include <initializer_list>

namespace LocalStore::DatabasePreparation {

namespace {

// "CREATE TABLE IF NOT EXISTS name(definitions)", the definitions joined by "," without spaces.
std::string table(std::string_view name, std::initializer_list<std::string_view> definitions) {
    std::string statement = "CREATE TABLE IF NOT EXISTS ";
    statement += name;
    statement += '(';
    bool first = true;
    for (std::string_view definition : definitions) {
        if (!first) statement += ',';
        statement += definition;
        first = false;
    }
    statement += ')';
    return statement;
}

// "CREATE INDEX IF NOT EXISTS name ON table(keys)", the keys joined by "," without spaces.
std::string index(std::string_view name, std::string_view table, std::initializer_list<std::string_view> keys) {
    std::string statement = "CREATE INDEX IF NOT EXISTS ";
    statement += name;
    statement += " ON ";
    statement += table;
    statement += '(';
    bool first = true;
    for (std::string_view key : keys) {
        if (!first) statement += ',';
        statement += key;
        first = false;
    }
    statement += ')';
    return statement;
}

// The names of the interval listing indexes, [playback][by task].
constexpr std::string_view listingIndexes[2][2] = {{"interval_listing", "interval_task_listing"},
                                                   {"playback_listing", "playback_task_listing"}};

// The columns of an activity or playback interval.
const std::initializer_list<std::string_view> intervalColumns{
    "id TEXT PRIMARY KEY", "task_id TEXT NOT NULL REFERENCES tasks(id)", "start REAL NOT NULL", "end REAL NOT NULL",
    "payload BLOB NOT NULL"};

std::vector<std::string> makeSchema() {
    return {
        table("observations",
              {"id INTEGER PRIMARY KEY", "batch_id TEXT UNIQUE NOT NULL", "at REAL NOT NULL",
               "valid_through REAL NOT NULL", "app BLOB", "window TEXT NOT NULL", "window_id TEXT NOT NULL",
               "document TEXT", "url TEXT", "status TEXT NOT NULL", "revision INTEGER NOT NULL DEFAULT 0",
               "run_id TEXT", "failure TEXT", "interactions BLOB NOT NULL", "gaps BLOB NOT NULL",
               "fallback TEXT NOT NULL", "fallback_id INTEGER REFERENCES observation_texts(id)"}),
        table("observation_media", {"frame_id INTEGER PRIMARY KEY REFERENCES observations(id)",
                                    "playback_start REAL", "estimated INTEGER NOT NULL DEFAULT 0"}),
        table("playback_intervals", intervalColumns),
        table("playback_projection",
              {"frame_id INTEGER PRIMARY KEY REFERENCES observations(id)", "revision INTEGER NOT NULL"}),
        index("playback_end", "playback_intervals", {"end"}),
        table("observation_selection",
              {"frame_id INTEGER PRIMARY KEY REFERENCES observations(id)", "versions BLOB NOT NULL"}),
        table("observation_windows",
              {"frame_id INTEGER PRIMARY KEY REFERENCES observations(id)", "title TEXT NOT NULL"}),
        table("raw_batches", {"frame_id INTEGER PRIMARY KEY REFERENCES observations(id)", "payload BLOB NOT NULL",
                              "expires_at REAL", "attempts INTEGER NOT NULL DEFAULT 0",
                              "encoding TEXT NOT NULL DEFAULT 'json'"}),
        table("raw_expiries", {"frame_id INTEGER PRIMARY KEY REFERENCES raw_batches(frame_id) ON DELETE CASCADE",
                               "expires_at REAL NOT NULL", "attempts INTEGER NOT NULL"}),
        table("observation_changes", {"seq INTEGER PRIMARY KEY AUTOINCREMENT",
                                      "frame_id INTEGER NOT NULL REFERENCES observations(id)",
                                      "revision INTEGER NOT NULL"}),
        table("semantic_contents",
              {"id INTEGER PRIMARY KEY", "fingerprint BLOB UNIQUE NOT NULL", "payload BLOB NOT NULL", "title TEXT",
               "body TEXT", "actor TEXT", "status TEXT", "metadata_json TEXT",
               "payload_format INTEGER NOT NULL DEFAULT 0"}),
        table("activity_facts", {"frame_id INTEGER PRIMARY KEY", "payload BLOB NOT NULL"}),
        table("tasks", {"id TEXT PRIMARY KEY", "payload BLOB NOT NULL"}),
        table("task_sightings", {"frame_id INTEGER PRIMARY KEY", "task_id TEXT NOT NULL REFERENCES tasks(id)",
                                 "at REAL NOT NULL", "captured_at REAL NOT NULL"}),

        index("sightings_at", "task_sightings", {"at", "task_id", "captured_at"}),
        index("sightings_task", "task_sightings", {"task_id"}),

        table("activity_intervals", intervalColumns),
        table("interval_evidence",
              {"interval_id TEXT NOT NULL REFERENCES activity_intervals(id) ON DELETE CASCADE",
               "ordinal INTEGER NOT NULL", "payload BLOB NOT NULL", "PRIMARY KEY(interval_id,ordinal)"}),
        table("consumer_cursors", {"name TEXT PRIMARY KEY", "sequence INTEGER NOT NULL"}),
        table("assessments", {"id TEXT PRIMARY KEY", "start REAL NOT NULL", "end REAL", "payload BLOB NOT NULL"}),
        index("assessment_start", "assessments", {"start"}),
        index("observations_at", "observations", {"at", "id"}),
        index("observations_coverage", "observations", {"valid_through", "at", "id"}),
        index("observations_pending", "observations", {"status", "at", "id"}),
        index("raw_expiries_deadline", "raw_expiries", {"expires_at"}),
        index("changes_frame", "observation_changes", {"frame_id"}),
        index("run_versions", "run_items", {"version_id"}),
        index("interval_start", "activity_intervals", {"start"}),
        index("interval_end", "activity_intervals", {"end"}),
        index(listingIndexes[0][0], "activity_intervals",
              {"end", "start", "id", "task_id", intervalRangeStart, intervalRangeEnd}),
        index(listingIndexes[1][0], "playback_intervals",
              {"end", "start", "id", "task_id", intervalRangeStart, intervalRangeEnd, intervalEstimated}),
        index(listingIndexes[0][1], "activity_intervals",
              {"task_id", "end", "start", "id", intervalRangeStart, intervalRangeEnd}),
        index(listingIndexes[1][1], "playback_intervals",
              {"task_id", "end", "start", "id", intervalRangeStart, intervalRangeEnd, intervalEstimated}),
    };
}

std::vector<std::string> makeTaskReferenceTracking() {
    std::vector<std::string> statements = {
        "CREATE TEMP TABLE IF NOT EXISTS task_reference_changes(id TEXT NOT NULL)",
        "CREATE TEMP TRIGGER IF NOT EXISTS task_written AFTER INSERT ON main.tasks BEGIN INSERT INTO "
        "task_reference_changes(id) VALUES(NEW.id); END",
        "CREATE TEMP TRIGGER IF NOT EXISTS playback_replaced BEFORE INSERT ON main.playback_intervals BEGIN "
        "INSERT INTO task_reference_changes(id) SELECT task_id FROM main.playback_intervals WHERE id=NEW.id; END",
    };
    for (std::string_view table : {"activity_intervals", "playback_intervals", "task_sightings"}) {
        const std::string name(table);
        statements.push_back("CREATE TEMP TRIGGER IF NOT EXISTS " + name + "_deleted AFTER DELETE ON main." + name +
                             " BEGIN INSERT INTO task_reference_changes(id) VALUES(OLD.task_id); END");
        statements.push_back("CREATE TEMP TRIGGER IF NOT EXISTS " + name + "_moved AFTER UPDATE OF task_id ON main." +
                             name + " BEGIN INSERT INTO task_reference_changes(id) VALUES(OLD.task_id); END");
    }
    return statements;
}

// Whether `statement` creates one of the retired tables.
bool createsRetiredTable(std::string_view statement) {
    for (std::string_view name : Retention::retired) {
        std::string marker = "EXISTS ";
        marker += name;
        marker += '(';
        if (statement.find(marker) != std::string_view::npos) return true;
    }
    return false;
}

}  // namespace

const std::string_view observationTextsStatement =
    "CREATE TABLE IF NOT EXISTS observation_texts(id INTEGER PRIMARY KEY,fingerprint BLOB UNIQUE NOT NULL,"
    "text TEXT NOT NULL)";
const std::string_view assessmentResultsStatement =
    "CREATE TABLE IF NOT EXISTS assessment_results(id TEXT PRIMARY KEY,payload BLOB NOT NULL)";

const std::vector<std::string>& schema() {
    static const std::vector<std::string> statements = makeSchema();
    return statements;
}

const std::vector<std::string>& taskReferenceTracking() {
    static const std::vector<std::string> statements = makeTaskReferenceTracking();
    return statements;
}

std::vector<std::string> preparationList(std::int64_t version) {
    std::vector<std::string> list = SemanticLinks::schema(version > 107, SemanticLinks::livePrefix);
    list.emplace_back(observationTextsStatement);
    list.insert(list.end(), schema().begin(), schema().end());
    list.emplace_back(assessmentResultsStatement);
    if (version >= currentSchemaVersion) std::erase_if(list, createsRetiredTable);
    return list;
}

}  // namespace LocalStore::DatabasePreparation

namespace LocalStore {

std::string intervalListingSource(bool playback, IntervalListing listing) {
    return std::string(playback ? "playback_intervals" : "activity_intervals") + " INDEXED BY " +
           std::string(DatabasePreparation::listingIndexes[playback][listing == IntervalListing::byTask]);
}

std::string intervalUnion(IntervalListing listing, std::string_view condition) {
    const std::string ranges = "SELECT id,task_id,start,end," + std::string(intervalRangeStart) + " AS range_start," +
                               std::string(intervalRangeEnd) + " AS range_end,";
    const std::string where = condition.empty() ? std::string() : " WHERE " + std::string(condition);
    return ranges + "0 AS estimated,0 AS playback FROM " + intervalListingSource(false, listing) + where +
           " UNION ALL " + ranges + std::string(intervalEstimated) + " AS estimated,1 AS playback FROM " +
           intervalListingSource(true, listing) + where;
}

}  // namespace LocalStore
