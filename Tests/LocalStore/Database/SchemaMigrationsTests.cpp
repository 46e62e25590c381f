#include "LocalStore/Database/SchemaMigrations.hpp"

#include "LocalStore/Database/DatabasePreparation.hpp"
#include "LocalStore/Store/RetentionTestSupport.hpp"

#include <gtest/gtest.h>

using namespace LocalStore;
using namespace LocalStore::Testing;

namespace {

constexpr double day = 86400;
constexpr int spacing = 3;
constexpr int frames = 3 * 86400 / spacing;

// Puts a current file back into the form of version 110: sightings bound to their frames, the
// evidence table, the full-text index of item versions with its triggers, no settled results and
// none of the indexes the retirement step adds.
void writeVersion110(SQLite& db) {
    for (const char* statement :
         {"DROP TABLE assessment_results", "DROP INDEX IF EXISTS observations_fallback",
          "DROP INDEX IF EXISTS item_versions_content",
          "CREATE TABLE task_sightings_old(frame_id INTEGER PRIMARY KEY REFERENCES observations(id),"
          "task_id TEXT NOT NULL REFERENCES tasks(id),at REAL NOT NULL,captured_at REAL NOT NULL)",
          "INSERT INTO task_sightings_old SELECT frame_id,task_id,at,captured_at FROM task_sightings",
          "DROP TABLE task_sightings", "ALTER TABLE task_sightings_old RENAME TO task_sightings",
          "CREATE INDEX sightings_at ON task_sightings(at,task_id,captured_at)",
          "CREATE INDEX sightings_task ON task_sightings(task_id)",
          "CREATE TABLE interval_evidence(interval_id TEXT NOT NULL REFERENCES activity_intervals(id) ON DELETE "
          "CASCADE,ordinal INTEGER NOT NULL,payload BLOB NOT NULL,PRIMARY KEY(interval_id,ordinal))",
          "CREATE TABLE item_versions_fts(content)",
          "CREATE TRIGGER item_versions_ai AFTER INSERT ON item_versions BEGIN INSERT INTO item_versions_fts "
          "VALUES(NEW.body); END",
          "CREATE TRIGGER item_versions_ad AFTER DELETE ON item_versions BEGIN DELETE FROM item_versions_fts; END",
          "PRAGMA user_version=110"}) {
        db.rows(statement);
    }
}

}  // namespace

TEST(SchemaMigrations, AVersion110FileShrinksToTheBoundaryInStepsOfAtMost20000FramesSettlingFirst) {
    TemporaryDirectory files;
    const std::filesystem::path path = files / "activity.sqlite";
    {
        RetentionScene scene;
        SQLite& db = scene.db();
        db.rows("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM n WHERE i<" + std::to_string(frames - 1) +
                ") INSERT INTO observations(id,batch_id,at,valid_through,window,window_id,status,interactions,gaps,"
                "fallback) SELECT i+1,'b'||i,1700000000+i*3,1700000000+i*3+3,'w','wid','handled',x'5b5d',"
                "x'5b5d','' FROM n");
        db.rows("INSERT INTO tasks(id,payload) VALUES('t',x'7b7d')");
        db.rows("INSERT INTO task_sightings(frame_id,task_id,at,captured_at) VALUES(1,'t',1700000000,1)");
        Domain::Assessment attempt({.id = "old", .startedAt = Platform::Instant::fromUnix(sceneStart + 60)});
        attempt.closedAt = Platform::Instant::fromUnix(sceneStart + hour);
        attempt.closure = Domain::Assessment::Closure::gap;
        StoreProbe::writeAssessment(*scene.store, attempt);
        writeVersion110(db);
        scene.store.reset();
        std::filesystem::copy_file(scene.path(), path);
    }

    StatementLog log;
    auto prepared = DatabasePreparation::open(
        {.url = path, .now = [] { return Platform::Instant::fromUnix(sceneStart + 3 * day); }});
    SQLite& db = *prepared.db;

    // The boundary is the newest frame before one day back from the newest: every frame before it
    // goes, in steps of 20000 and one that finds nothing.
    const std::int64_t deletable = (2 * 86400 - 2 * spacing) / spacing;
    std::vector<std::int64_t> limits;
    std::size_t firstSettle = log.entries.size();
    std::size_t firstDelete = log.entries.size();
    for (std::size_t i = 0; i < log.entries.size(); ++i) {
        const auto& entry = log.entries[i];
        if (entry.sql.starts_with("SELECT id,run_id,fallback_id FROM observations")) {
            limits.push_back(*entry.arguments.back().asInteger());
        }
        if (entry.sql.starts_with("INSERT OR REPLACE INTO assessment_results")) firstSettle = std::min(firstSettle, i);
        if (entry.sql.starts_with("DELETE FROM observations")) firstDelete = std::min(firstDelete, i);
    }
    EXPECT_EQ(limits, (std::vector<std::int64_t>{20000, 20000, 20000, 20000}));
    EXPECT_LT(firstSettle, firstDelete) << "the closed attempt is settled before its frames go";
    EXPECT_EQ(log.count("DELETE FROM observations WHERE id IN (SELECT value FROM json_each(?))"), 3u);

    EXPECT_EQ(integerOf(db, "SELECT COUNT(*) AS n FROM observations", "n"), frames - deletable);
    EXPECT_EQ(integerOf(db, "SELECT MIN(id) AS n FROM observations", "n"), deletable + 1);
    EXPECT_EQ(integerOf(db, "PRAGMA user_version", "user_version"), 111);
    EXPECT_EQ(texts(db, "SELECT id FROM assessment_results", "id"), std::vector<std::string>{"old"});
    EXPECT_EQ(quotedRows(db, {"frame_id", "task_id"}, "FROM task_sightings"), std::vector<std::string>{"1,'t'"});
    EXPECT_TRUE(db.rows("PRAGMA foreign_key_check").empty());
    for (const char* gone : {"interval_evidence", "item_versions_fts"}) {
        EXPECT_TRUE(db.rows("SELECT name FROM sqlite_master WHERE name=?", {SQLValue::text(gone)}).empty()) << gone;
    }
}

TEST(SchemaMigrations, TheVersion110UpgradeLeavesOtherVersionsAlone) {
    TemporaryDirectory files;
    for (std::int64_t version : {100, 109, 112}) {
        const std::filesystem::path path = files / ("v" + std::to_string(version) + ".sqlite");
        {
            SQLite db = connect(path);
            db.rows("CREATE TABLE tasks(id)");
            db.rows("PRAGMA user_version=" + std::to_string(version));
        }
        const std::string bytes = fileText(path);
        EXPECT_EQ(SchemaMigrations::upgradeRetention(path, [] { return Platform::Instant(); }), version);
        EXPECT_EQ(fileText(path), bytes);
    }
}
