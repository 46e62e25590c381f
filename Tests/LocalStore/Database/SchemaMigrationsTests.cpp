#include "LocalStore/Database/SchemaMigrations.hpp"

#include "LocalStore/Database/DatabasePreparation.hpp"
#include "LocalStore/Store/CrashTestSupport.hpp"
#include "LocalStore/Store/RetentionTestSupport.hpp"

#include "LocalStore/Support/ObservationTexts.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <sys/wait.h>
#include <unistd.h>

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

// Makes the file of `version` at `path` from its fixture script, one statement a line, in the
// write-ahead log like every store file.
void fromFixture(std::int64_t version, const std::filesystem::path& path) {
    std::ifstream script(std::string(TOLVI_FIXTURES_DIR) + "/LocalStore/version" + std::to_string(version) + ".sql");
    ASSERT_TRUE(script.good()) << version;
    SQLite db = connect(path);
    db.rows("PRAGMA journal_mode=WAL");
    std::string line;
    while (std::getline(script, line)) {
        if (line.empty() || line.front() == '#') continue;
        db.rows(line);
    }
}

// Every object of the file: its type and name, and for a table its columns as PRAGMA table_info
// gives them.
std::map<std::string, std::vector<std::string>> objects(SQLite& db) {
    std::map<std::string, std::vector<std::string>> found;
    for (const SQLRow& row : db.rows("SELECT type,name FROM sqlite_master WHERE name NOT LIKE 'sqlite\\_%' ESCAPE '\\'")) {
        const std::string name = row.string("name").value_or("");
        const std::string key = row.string("type").value_or("") + " " + name;
        found[key] = {};
        if (row.string("type") != "table") continue;
        found[key] = quotedRows(db, {"cid", "name", "type", "\"notnull\"", "dflt_value", "pk"},
                                "FROM pragma_table_info('" + name + "') ORDER BY cid");
    }
    return found;
}

// The rows of every table, as SQL literals.
std::map<std::string, std::vector<std::string>> contents(SQLite& db) {
    std::map<std::string, std::vector<std::string>> found;
    for (const std::string& table :
         texts(db, "SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'",
               "name")) {
        found[table] = quotedRows(db, columnsOf(db, table), "FROM \"" + table + "\" ORDER BY rowid");
    }
    return found;
}

std::map<std::string, std::vector<std::string>> newFileObjects() {
    TemporaryDirectory directory;
    auto prepared = DatabasePreparation::open({.url = directory / "new.sqlite"});
    return objects(*prepared.db);
}

Platform::Instant fixtureNow() { return Platform::Instant::fromUnix(1700000100); }

std::int64_t versionOf(const std::filesystem::path& path) {
    SQLite db = connect(path);
    return integerOf(db, "PRAGMA user_version", "user_version");
}

class EarlierFile : public ::testing::TestWithParam<std::int64_t> {};

}  // namespace

TEST_P(EarlierFile, OpensToTheCurrentVersionWithANewFilesObjectsAndItsDataCarriedOver) {
    TemporaryDirectory files;
    const std::filesystem::path path = files / "activity.sqlite";
    fromFixture(GetParam(), path);
    std::map<std::string, std::vector<std::string>> upgraded;
    {
        auto prepared = DatabasePreparation::open({.url = path, .now = fixtureNow});
        SQLite& db = *prepared.db;
        EXPECT_EQ(integerOf(db, "PRAGMA user_version", "user_version"), 111);
        EXPECT_EQ(objects(db), newFileObjects());
        EXPECT_TRUE(db.rows("PRAGMA foreign_key_check").empty());

        std::vector<std::string> fallbacks;
        for (const SQLRow& row : db.rows("SELECT fallback,fallback_id FROM observations ORDER BY id")) {
            fallbacks.push_back(ObservationTexts::fallback(row, db));
        }
        EXPECT_EQ(fallbacks, (std::vector<std::string>{" Editor: Report draft", " Editor: Report draft",
                                                       "Editor: notes"}));
        EXPECT_EQ(quotedRows(db, {"o.id", "v.id", "c.body"},
                             "FROM observations o JOIN parse_runs r ON r.id=o.run_id JOIN run_items i ON "
                             "i.run_id=r.sequence JOIN item_versions v ON v.sequence=i.version_id JOIN "
                             "semantic_contents c ON c.id=v.content_id ORDER BY o.id"),
                  (std::vector<std::string>{"1,'version-1','Quarterly figures'", "2,'version-1','Quarterly figures'"}));
        EXPECT_EQ(quotedRows(db, {"frame_id", "task_id", "at"}, "FROM task_sightings"),
                  std::vector<std::string>{"1,'task-1',1700000000.0"});
        EXPECT_EQ(quotedRows(db, {"frame_id", "payload"}, "FROM raw_batches"), std::vector<std::string>{"3,X'7B7D'"})
            << "the pending frame keeps its batch";
        EXPECT_EQ(texts(db, "SELECT id FROM activity_intervals", "id"), std::vector<std::string>{"interval-1"});
        upgraded = contents(db);
    }

    // Reopening changes nothing.
    auto again = DatabasePreparation::open({.url = path, .now = fixtureNow});
    EXPECT_EQ(contents(*again.db), upgraded);
    EXPECT_EQ(objects(*again.db), newFileObjects());
}

TEST_P(EarlierFile, AProcessKilledAtAnyStatementOfTheUpgradeLeavesEachStepWholeOrUndone) {
    TemporaryDirectory files;
    const std::filesystem::path original = files / "original.sqlite";
    fromFixture(GetParam(), original);
    std::map<std::string, std::vector<std::string>> before;
    {
        SQLite db = connect(original);
        before = contents(db);
    }
    // A file of version 109 commits its texts at version 110 before the rest of the upgrade.
    std::map<std::string, std::vector<std::string>> texts110;
    if (GetParam() == 109) {
        const std::filesystem::path texts = files / "texts.sqlite";
        std::filesystem::copy_file(original, texts);
        ASSERT_EQ(SchemaMigrations::upgradeSharedTexts(texts), 110);
        SQLite db = connect(texts);
        texts110 = contents(db);
    }
    std::map<std::string, std::vector<std::string>> upgraded;
    {
        const std::filesystem::path clean = files / "clean.sqlite";
        std::filesystem::copy_file(original, clean);
        auto prepared = DatabasePreparation::open({.url = clean, .now = fixtureNow});
        upgraded = contents(*prepared.db);
    }

    bool finished = false;
    for (std::size_t n = 1; n < 1000 && !finished; ++n) {
        const std::filesystem::path path = files / ("killed-" + std::to_string(n) + ".sqlite");
        std::filesystem::copy_file(original, path);
        const int code = inChild([&] {
            StopAtStatement stop(n);
            SQLite::observe(&stop);
            DatabasePreparation::open({.url = path, .now = fixtureNow});
            SQLite::observe(nullptr);
            return 0;
        });
        ASSERT_TRUE(code == 0 || code == StopAtStatement::exitCode) << "statement " << n << ": " << code;
        finished = code == 0;

        const std::int64_t version = versionOf(path);
        if (version == GetParam()) {
            SQLite db = connect(path);
            EXPECT_EQ(contents(db), before) << "statement " << n;
        } else if (version == 110 && GetParam() == 109) {
            SQLite db = connect(path);
            EXPECT_EQ(contents(db), texts110) << "statement " << n;
        } else {
            EXPECT_EQ(version, 111) << "statement " << n;
        }
        // The next open completes it.
        {
            auto prepared = DatabasePreparation::open({.url = path, .now = fixtureNow});
            EXPECT_EQ(contents(*prepared.db), upgraded) << "statement " << n;
        }
        std::error_code ignored;
        for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
            std::filesystem::remove(path.string() + suffix, ignored);
        }
    }
    EXPECT_TRUE(finished);
}

INSTANTIATE_TEST_SUITE_P(Versions, EarlierFile, ::testing::Values(107, 109, 110));

TEST(SchemaMigrations, AVersion107FileWithALinkToAMissingRunFailsAndStaysAsItWas) {
    TemporaryDirectory files;
    const std::filesystem::path path = files / "activity.sqlite";
    fromFixture(107, path);
    {
        SQLite db = connect(path);
        db.rows("INSERT INTO run_items(run_id,ordinal,local_id,parent_id,version_id) "
                "VALUES('missing-run',0,'d',NULL,'version-1')");
    }
    const std::string bytes = fileText(path);
    StatementLog log;
    try {
        DatabasePreparation::open({.url = path, .now = fixtureNow});
        FAIL() << "the upgrade went through";
    } catch (const StoreError& error) {
        EXPECT_EQ(error.sqliteCode(), 19);
        EXPECT_EQ(error.sqliteMessage(), "Missing semantic link during upgrade: run_items");
    }
    EXPECT_EQ(fileText(path), bytes);
    EXPECT_EQ(versionOf(path), 107);
    // The connection's setting is read, turned off and put back after the failure.
    std::vector<std::string> settings;
    for (const std::string& sql : log.statements()) {
        if (sql.starts_with("PRAGMA legacy_alter_table")) settings.push_back(sql);
    }
    EXPECT_EQ(settings, (std::vector<std::string>{"PRAGMA legacy_alter_table", "PRAGMA legacy_alter_table=OFF",
                                                  "PRAGMA legacy_alter_table=0"}));
}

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
