#include "LocalStore/Database/Retention.hpp"

#include "LocalStore/Database/SQLite.hpp"

namespace LocalStore {

void Retention::retireUnread(SQLite& db) {
    db.rows("CREATE TABLE IF NOT EXISTS assessment_results(id TEXT PRIMARY KEY,payload BLOB NOT NULL)");
    db.rows("CREATE INDEX IF NOT EXISTS observations_fallback ON observations(fallback_id)");
    db.rows("CREATE INDEX IF NOT EXISTS item_versions_content ON item_versions(content_id)");

    for (std::string_view statement : {
             "DROP TRIGGER IF EXISTS semantic_contents_ai",
             "DROP TRIGGER IF EXISTS semantic_contents_ad",
             "DROP TRIGGER IF EXISTS item_versions_ai",
             "DROP TRIGGER IF EXISTS item_versions_ad",
             "DROP TABLE IF EXISTS item_versions_fts",
             "DROP TABLE IF EXISTS actors",
             "DROP TABLE IF EXISTS sources",
             "DROP TABLE IF EXISTS interval_evidence",
         }) {
        db.rows(statement);
    }

    for (const SQLRow& key : db.rows("PRAGMA foreign_key_list(task_sightings)")) {
        if (key.string("table") != "observations") continue;
        for (std::string_view statement : {
                 "CREATE TABLE task_sightings_retained(frame_id INTEGER PRIMARY KEY,task_id TEXT NOT NULL "
                 "REFERENCES tasks(id),at REAL NOT NULL,captured_at REAL NOT NULL)",
                 "INSERT INTO task_sightings_retained(frame_id,task_id,at,captured_at) "
                 "SELECT frame_id,task_id,at,captured_at FROM task_sightings",
                 "DROP TABLE task_sightings",
                 "ALTER TABLE task_sightings_retained RENAME TO task_sightings",
                 "CREATE INDEX IF NOT EXISTS sightings_at ON task_sightings(at,task_id,captured_at)",
                 "CREATE INDEX IF NOT EXISTS sightings_task ON task_sightings(task_id)",
             }) {
            db.rows(statement);
        }
        break;
    }
}

}  // namespace LocalStore
