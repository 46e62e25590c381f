#include "LocalStore/Database/DatabasePreparation.hpp"

#include "DatabaseTestSupport.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace LocalStore;
using namespace LocalStore::Testing;

namespace {

const Platform::Instant fixedNow = Platform::Instant::fromUnix(50000);

PreparedDatabase prepare(const std::filesystem::path& path, bool retainRaw = false) {
    return DatabasePreparation::open(
        {.url = path, .retainRawForDiagnostics = retainRaw, .now = [] { return fixedNow; }});
}

StoreError refusal(const std::filesystem::path& path) {
    try {
        prepare(path);
    } catch (const StoreError& error) {
        return error;
    }
    ADD_FAILURE() << "the file was prepared";
    return StoreError::detected(0, "none");
}

// Names of the schema objects of one type in `schema`, without SQLite's own.
std::set<std::string> objects(SQLite& db, const std::string& type, const std::string& schema = "main") {
    auto names = texts(db,
                       "SELECT name FROM " + schema + ".sqlite_master WHERE type='" + type +
                           "' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'",
                       "name");
    return std::set<std::string>(names.begin(), names.end());
}

// Every schema object with its definition, and every row of every table: what "unchanged" means.
std::vector<std::string> contents(SQLite& db) {
    std::vector<std::string> lines;
    for (const SQLRow& row : db.rows("SELECT type,name,sql FROM sqlite_master ORDER BY type,name")) {
        lines.push_back(row.string("type").value_or("") + " " + row.string("name").value_or("") + " " +
                        row.string("sql").value_or(""));
    }
    for (const std::string& table : objects(db, "table")) {
        for (const std::string& row : quotedRows(db, columnsOf(db, table), "FROM \"" + table + "\" ORDER BY rowid")) {
            lines.push_back(table + ": " + row);
        }
    }
    lines.push_back("user_version " + std::to_string(integerOf(db, "PRAGMA user_version", "user_version")));
    return lines;
}

const std::set<std::string> currentTables = {
    "parse_runs",         "item_versions",       "run_items",           "observation_texts", "observations",
    "observation_media",  "playback_intervals",  "playback_projection", "observation_selection",
    "observation_windows", "raw_batches",        "raw_expiries",        "observation_changes",
    "semantic_contents",  "activity_facts",      "tasks",               "task_sightings",    "activity_intervals",
    "consumer_cursors",   "assessments",         "assessment_results"};

const std::set<std::string> currentIndexes = {
    "playback_end",      "sightings_at",         "sightings_task",      "assessment_start",
    "observations_at",   "observations_coverage", "observations_pending", "raw_expiries_deadline",
    "changes_frame",     "run_versions",         "interval_start",      "interval_end",
    "interval_listing",  "playback_listing",     "interval_task_listing", "playback_task_listing",
    "observations_fallback", "item_versions_content"};

void insertFrame(SQLite& db, std::int64_t id, double at, const std::string& status) {
    db.rows("INSERT INTO observations(id,batch_id,at,valid_through,window,window_id,status,interactions,gaps,fallback) "
            "VALUES(?,?,?,?,'w','wid',?,x'5b5d',x'5b5d','')",
            {SQLValue::integer(id), SQLValue::text("batch-" + std::to_string(id)), SQLValue::real(at),
             SQLValue::real(at + 3), SQLValue::text(status)});
}

void insertRaw(SQLite& db, std::int64_t frame, std::optional<double> expiresAt) {
    db.rows("INSERT INTO raw_batches(frame_id,payload) VALUES(?,x'7b7d')", {SQLValue::integer(frame)});
    if (expiresAt) {
        db.rows("INSERT INTO raw_expiries(frame_id,expires_at,attempts) VALUES(?,?,1)",
                {SQLValue::integer(frame), SQLValue::real(*expiresAt)});
    }
}

void insertTask(SQLite& db, const std::string& id) {
    db.rows(insertStoredTask(id));
}

// Makes a file that SQLite can open, with `setup` run on a plain connection.
void makeFile(const std::filesystem::path& path, const std::vector<std::string>& setup) {
    SQLite db = connect(path);
    for (const auto& statement : setup) db.rows(statement);
}

}  // namespace

TEST(DatabasePreparation, ANewFileGetsTheCurrentSchema) {
    TemporaryDirectory directory;
    const auto path = directory / "activity.sqlite";
    StatementLog log;
    PreparedDatabase prepared = prepare(path);
    SQLite& db = *prepared.db;

    EXPECT_EQ(integerOf(db, "PRAGMA user_version", "user_version"), 111);
    EXPECT_EQ(integerOf(db, "PRAGMA page_size", "page_size"), 512);
    EXPECT_EQ(objects(db, "table"), currentTables);
    EXPECT_EQ(objects(db, "index"), currentIndexes);
    EXPECT_TRUE(objects(db, "trigger").empty());
    EXPECT_TRUE(objects(db, "view").empty());
    EXPECT_TRUE(db.rows("PRAGMA foreign_key_check").empty());
    EXPECT_EQ(texts(db, "PRAGMA integrity_check", "integrity_check"), std::vector<std::string>{"ok"});

    // The compact link tables, and the rebuilt versions whose content is required.
    EXPECT_EQ(texts(db, "SELECT name FROM pragma_table_info('parse_runs') ORDER BY cid LIMIT 2", "name"),
              (std::vector<std::string>{"sequence", "id"}));
    EXPECT_EQ(integerOf(db, "SELECT \"notnull\" FROM pragma_table_info('item_versions') WHERE name='content_id'",
                        "notnull"),
              1);
    EXPECT_EQ(texts(db, "SELECT \"table\"||'.'||\"to\" AS target FROM pragma_foreign_key_list('run_items') "
                        "ORDER BY \"table\"",
                    "target"),
              (std::vector<std::string>{"item_versions.sequence", "parse_runs.sequence"}));
    EXPECT_EQ(texts(db, "SELECT \"table\" FROM pragma_foreign_key_list('task_sightings')", "table"),
              std::vector<std::string>{"tasks"});

    // The store's connection.
    EXPECT_EQ(integerOf(db, "PRAGMA busy_timeout", "timeout"), 2000);
    EXPECT_EQ(integerOf(db, "PRAGMA foreign_keys", "foreign_keys"), 1);
    EXPECT_EQ(texts(db, "PRAGMA journal_mode", "journal_mode"), std::vector<std::string>{"wal"});
    EXPECT_EQ(objects(db, "table", "temp"), std::set<std::string>{"task_reference_changes"});
    EXPECT_EQ(objects(db, "trigger", "temp").size(), 8u);
    EXPECT_TRUE(db.rows("SELECT id FROM temp.task_reference_changes").empty());

    EXPECT_TRUE(log.ran("PRAGMA page_size=512"));
    EXPECT_FALSE(log.ran("ROLLBACK"));
    EXPECT_EQ(log.count("BEGIN IMMEDIATE"), 2u);
    EXPECT_EQ(log.count("COMMIT"), 2u);
    // A missing file is not probed.
    EXPECT_FALSE(log.entries.at(0).readOnly);
}

TEST(DatabasePreparation, ANewFileKeepsItsRowsAsTheSchemaSays) {
    TemporaryDirectory directory;
    PreparedDatabase prepared = prepare(directory / "activity.sqlite");
    SQLite& db = *prepared.db;
    insertFrame(db, 1, 100, "handled");
    insertRaw(db, 1, 200.0);
    insertTask(db, "t");
    db.rows("INSERT INTO task_sightings(frame_id,task_id,at,captured_at) VALUES(1,'t',100,-978307100)");
    db.rows("INSERT INTO observation_windows(frame_id,title) VALUES(1,'w')");
    db.rows("INSERT INTO activity_intervals(id,task_id,start,end,payload) VALUES('1:t','t',100,103,x'7b7d')");

    // A raw batch takes its deadline with it.
    db.rows("DELETE FROM raw_batches WHERE frame_id=1");
    EXPECT_EQ(integerOf(db, "SELECT COUNT(*) AS n FROM raw_expiries", "n"), 0);
    // A frame with rows of its own, or a task still referred to, cannot go.
    EXPECT_THROW(db.rows("DELETE FROM observations WHERE id=1"), StoreError);
    EXPECT_THROW(db.rows("DELETE FROM tasks WHERE id='t'"), StoreError);
    // A sighting outlives its frame.
    db.rows("DELETE FROM observation_windows WHERE frame_id=1");
    db.rows("DELETE FROM observations WHERE id=1");
    auto sightings = db.rows("SELECT at,captured_at FROM task_sightings WHERE frame_id=1");
    ASSERT_EQ(sightings.size(), 1u);
    EXPECT_EQ(sightings[0].number("at"), 100.0);
    EXPECT_EQ(sightings[0].number("captured_at"), -978307100.0);
}

TEST(DatabasePreparation, ReopeningACurrentFileChangesNothing) {
    TemporaryDirectory directory;
    const auto path = directory / "activity.sqlite";
    {
        PreparedDatabase prepared = prepare(path);
        insertFrame(*prepared.db, 1, 100, "pending");
        insertRaw(*prepared.db, 1, std::nullopt);
        insertTask(*prepared.db, "a");
        insertTask(*prepared.db, "b");
    }
    std::vector<std::string> before;
    {
        SQLite db = connect(path);
        before = contents(db);
    }

    StatementLog log;
    PreparedDatabase prepared = prepare(path);
    SQLite& db = *prepared.db;
    EXPECT_EQ(contents(db), before);
    // No row changed, and recording the task ids was no counted change.
    EXPECT_EQ(db.changes(), 0);
    EXPECT_EQ(db.uncounted(), 2);
    EXPECT_EQ(texts(db, "SELECT id FROM temp.task_reference_changes ORDER BY id", "id"),
              (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(integerOf(db, "PRAGMA busy_timeout", "timeout"), 2000);

    // The version check ran on a read-only probe first; the page size was left alone.
    ASSERT_FALSE(log.entries.empty());
    EXPECT_EQ(log.entries[0].sql, "PRAGMA user_version");
    EXPECT_TRUE(log.entries[0].readOnly);
    EXPECT_FALSE(log.ran("PRAGMA page_size=512"));
    EXPECT_FALSE(log.ran("ROLLBACK"));
    // Retired tables are not created again.
    EXPECT_FALSE(log.ran("CREATE TABLE IF NOT EXISTS sources(run_id INTEGER NOT NULL REFERENCES "
                         "parse_runs(sequence),local_id TEXT NOT NULL,node_id INTEGER NOT NULL,ordinal INTEGER NOT "
                         "NULL,PRIMARY KEY(run_id,local_id,ordinal))"));
    EXPECT_EQ(objects(db, "table"), currentTables);
}

TEST(DatabasePreparation, TriggersRecordTasksThatMayHaveLostAReference) {
    TemporaryDirectory directory;
    PreparedDatabase prepared = prepare(directory / "activity.sqlite");
    SQLite& db = *prepared.db;
    auto recorded = [&] {
        auto ids = texts(db, "SELECT id FROM temp.task_reference_changes ORDER BY rowid", "id");
        db.rows("DELETE FROM temp.task_reference_changes");
        return ids;
    };

    insertTask(db, "a");
    insertTask(db, "b");
    insertTask(db, "c");
    EXPECT_EQ(recorded(), (std::vector<std::string>{"a", "b", "c"}));

    struct Step {
        const char* sql;
        std::vector<std::string> recorded;
    };
    const Step steps[] = {
        {"INSERT INTO activity_intervals(id,task_id,start,end,payload) VALUES('i','a',1,2,x'7b7d')", {}},
        {"INSERT INTO playback_intervals(id,task_id,start,end,payload) VALUES('p','a',1,2,x'7b7d')", {}},
        {"INSERT OR REPLACE INTO playback_intervals(id,task_id,start,end,payload) VALUES('p','b',1,3,x'7b7d')", {"a"}},
        {"UPDATE activity_intervals SET task_id='b' WHERE id='i'", {"a"}},
        {"UPDATE activity_intervals SET start=0 WHERE id='i'", {}},
        {"DELETE FROM activity_intervals WHERE id='i'", {"b"}},
        {"UPDATE playback_intervals SET task_id='c' WHERE id='p'", {"b"}},
        {"DELETE FROM playback_intervals WHERE id='p'", {"c"}},
        {"INSERT INTO task_sightings(frame_id,task_id,at,captured_at) VALUES(1,'c',1,1),(2,'c',2,2)", {}},
        {"UPDATE task_sightings SET task_id='a'", {"c", "c"}},
        {"DELETE FROM task_sightings", {"a", "a"}},
        {"UPDATE tasks SET payload=x'7b207d' WHERE id='a'", {}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.sql);
        db.rows(step.sql);
        EXPECT_EQ(recorded(), step.recorded);
    }

    // Another connection to the file has no such triggers.
    SQLite other = connect(directory / "activity.sqlite");
    EXPECT_TRUE(objects(other, "trigger", "temp").empty());
}

TEST(DatabasePreparation, RefusedFilesKeepEveryByte) {
    struct Case {
        const char* name;
        std::vector<std::string> setup;  // empty: a text file
        std::int32_t sqliteCode;
        std::string message;
    };
    const std::string unrecognized = "Unrecognized database schema; no history was reset";
    const Case cases[] = {
        {"a newer version", {"CREATE TABLE tasks(id)", "PRAGMA user_version=112"}, 1,
         "Database schema is newer than this app"},
        {"version 5", {"CREATE TABLE tasks(id)", "PRAGMA user_version=5"}, 1, unrecognized},
        {"a negative version", {"CREATE TABLE tasks(id)", "PRAGMA user_version=-1"}, 1, unrecognized},
        {"an unversioned file with a foreign table", {"CREATE TABLE stream(x)", "CREATE TABLE notes(x)"}, 1,
         unrecognized},
        {"a foreign table whose name starts with sqlite", {"CREATE TABLE sqliteish(x)"}, 1, unrecognized},
        {"a text file", {}, 26, "file is not a database"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryDirectory directory;
        const auto path = directory / "activity.sqlite";
        if (c.setup.empty()) {
            std::string text;
            for (int i = 0; i < 100; ++i) text += "Notes about the day, line " + std::to_string(i) + ".\n";
            writeFile(path, text);
        } else {
            makeFile(path, c.setup);
        }
        ::chmod(path.c_str(), 0644);
        const std::string bytes = fileText(path);
        const auto names = listing(directory.path());

        StatementLog log;
        StoreError error = refusal(path);
        EXPECT_EQ(error.sqliteCode(), c.sqliteCode);
        EXPECT_EQ(error.sqliteMessage(), c.message);
        if (c.sqliteCode == 1) {
            EXPECT_EQ(error.extendedCode(), std::nullopt);
        }

        EXPECT_EQ(fileText(path), bytes);
        EXPECT_EQ(listing(directory.path()), names);
        EXPECT_EQ(modeOf(path), 0644u);
        // Only the read-only probe touched it.
        for (const auto& entry : log.entries) EXPECT_TRUE(entry.readOnly) << entry.sql;
    }
}

TEST(DatabasePreparation, AStoreFileWithDamagedPagesFailsAndKeepsItsBytes) {
    TemporaryDirectory directory;
    const auto path = directory / "activity.sqlite";
    std::int64_t rawPage = 0;
    {
        PreparedDatabase prepared = prepare(path, true);
        SQLite& db = *prepared.db;
        for (int frame = 1; frame <= 20; ++frame) {
            insertFrame(db, frame, 40000 + frame, "handled");
            insertRaw(db, frame, 90000.0);
        }
        rawPage = integerOf(db, "SELECT rootpage FROM sqlite_master WHERE name='raw_batches'", "rootpage");
    }
    ASSERT_GT(rawPage, 1);
    std::string bytes = fileText(path);
    ASSERT_EQ(bytes.size() % 512, 0u);
    std::fill_n(bytes.begin() + (rawPage - 1) * 512, 512, '\xff');
    writeFile(path, bytes);

    StatementLog log;
    StoreError error = refusal(path);
    EXPECT_EQ(error.sqliteCode(), 11);
    EXPECT_EQ(fileText(path), bytes);
    // The failure came inside the first transaction, which was rolled back.
    EXPECT_TRUE(log.ran("ROLLBACK"));
    EXPECT_FALSE(log.ran("COMMIT"));
}

TEST(DatabasePreparation, AFailingStepRollsTheFirstTransactionBack) {
    TemporaryDirectory directory;
    const auto path = directory / "activity.sqlite";
    {
        PreparedDatabase prepared = prepare(path);
        prepared.db->rows("CREATE VIEW review_jobs AS SELECT 1");
        prepared.db->rows("ALTER TABLE raw_batches DROP COLUMN encoding");
    }
    StatementLog log;
    StoreError error = refusal(path);
    EXPECT_EQ(error.sqliteCode(), 1);
    EXPECT_EQ(error.sqliteMessage(), "use DROP VIEW to delete view review_jobs");

    const auto statements = log.statements();
    auto begin = std::find(statements.begin(), statements.end(), "BEGIN IMMEDIATE");
    ASSERT_NE(begin, statements.end());
    EXPECT_EQ(statements.back(), "ROLLBACK");
    EXPECT_EQ(log.count("BEGIN IMMEDIATE"), 1u);

    // The column added before the failure went with the rollback.
    SQLite db = connect(path);
    EXPECT_EQ(integerOf(db, "SELECT COUNT(*) AS n FROM pragma_table_info('raw_batches') WHERE name='encoding'", "n"),
              0);
    EXPECT_EQ(objects(db, "view"), std::set<std::string>{"review_jobs"});
}

TEST(DatabasePreparation, MissingColumnsAreAddedWithTheirDefaults) {
    TemporaryDirectory directory;
    const auto path = directory / "activity.sqlite";
    {
        PreparedDatabase prepared = prepare(path);
        SQLite& db = *prepared.db;
        insertFrame(db, 1, 100, "pending");
        insertRaw(db, 1, std::nullopt);
        db.rows("INSERT INTO observation_media(frame_id,playback_start) VALUES(1,90)");
        db.rows("ALTER TABLE raw_batches DROP COLUMN encoding");
        db.rows("ALTER TABLE observation_media DROP COLUMN estimated");
        db.rows("CREATE TABLE reviews(x)");
    }
    PreparedDatabase prepared = prepare(path);
    SQLite& db = *prepared.db;
    EXPECT_EQ(texts(db, "SELECT encoding FROM raw_batches", "encoding"), std::vector<std::string>{"json"});
    EXPECT_EQ(integerOf(db, "SELECT estimated FROM observation_media", "estimated"), 0);
    EXPECT_EQ(objects(db, "table"), currentTables);
}

TEST(DatabasePreparation, AnUnversionedFileWithOnlyStreamAndJournalIsPreparedAsNew) {
    TemporaryDirectory directory;
    const auto path = directory / "activity.sqlite";
    makeFile(path, {"CREATE TABLE stream(x)", "CREATE TABLE journal(y)", "INSERT INTO stream VALUES(1)"});

    StatementLog log;
    PreparedDatabase prepared = prepare(path);
    SQLite& db = *prepared.db;
    EXPECT_EQ(objects(db, "table"), currentTables);
    EXPECT_EQ(integerOf(db, "PRAGMA user_version", "user_version"), 111);
    EXPECT_TRUE(log.ran("DROP TABLE IF EXISTS \"stream\""));
    EXPECT_TRUE(log.ran("DROP TABLE IF EXISTS \"journal\""));
    // An existing file keeps its page size.
    EXPECT_FALSE(log.ran("PRAGMA page_size=512"));
    EXPECT_EQ(integerOf(db, "PRAGMA page_size", "page_size"), 4096);
}

TEST(DatabasePreparation, AZeroByteFileIsPreparedWithoutSettingThePageSize) {
    TemporaryDirectory directory;
    const auto path = directory / "activity.sqlite";
    writeFile(path, "");

    StatementLog log;
    PreparedDatabase prepared = prepare(path);
    SQLite& db = *prepared.db;
    EXPECT_EQ(objects(db, "table"), currentTables);
    EXPECT_EQ(integerOf(db, "PRAGMA user_version", "user_version"), 111);
    EXPECT_FALSE(log.ran("PRAGMA page_size=512"));
    EXPECT_EQ(integerOf(db, "PRAGMA page_size", "page_size"), 4096);
    EXPECT_TRUE(log.entries.at(0).readOnly);
}

TEST(DatabasePreparation, RawBatchesFollowTheDiagnosticSwitch) {
    // Frames: 1 pending, 2 parsed with a distant deadline, 3 parsed and past its deadline,
    // 4 parsed with a deadline exactly now, 5 parsed without a deadline.
    auto setUp = [](const std::filesystem::path& path) {
        PreparedDatabase prepared = prepare(path, true);
        SQLite& db = *prepared.db;
        insertFrame(db, 1, 49000, "pending");
        insertRaw(db, 1, std::nullopt);
        insertFrame(db, 2, 40000, "handled");
        insertRaw(db, 2, 40000 + 99999.0);
        insertFrame(db, 3, 1000, "failed");
        insertRaw(db, 3, 2000.0);
        insertFrame(db, 4, 45000, "empty");
        insertRaw(db, 4, 50000.0);
        insertFrame(db, 5, 45000, "handled");
        insertRaw(db, 5, std::nullopt);
    };
    auto frames = [](SQLite& db, const std::string& sql) {
        std::vector<std::string> values;
        for (const SQLRow& row : db.rows(sql)) {
            values.push_back(std::to_string(row.integer("frame_id")) +
                             (row.value("expires_at") ? "@" + std::to_string(row.integer("expires_at")) : ""));
        }
        return values;
    };

    {
        TemporaryDirectory directory;
        setUp(directory / "activity.sqlite");
        PreparedDatabase prepared = prepare(directory / "activity.sqlite", false);
        EXPECT_EQ(frames(*prepared.db, "SELECT frame_id FROM raw_batches ORDER BY frame_id"),
                  std::vector<std::string>{"1"});
        EXPECT_TRUE(prepared.db->rows("SELECT * FROM raw_expiries").empty());
    }
    {
        TemporaryDirectory directory;
        setUp(directory / "activity.sqlite");
        StatementLog log;
        PreparedDatabase prepared = prepare(directory / "activity.sqlite", true);
        EXPECT_EQ(frames(*prepared.db, "SELECT frame_id FROM raw_batches ORDER BY frame_id"),
                  (std::vector<std::string>{"1", "2", "5"}));
        EXPECT_EQ(frames(*prepared.db, "SELECT frame_id,CAST(expires_at AS INTEGER) AS expires_at FROM raw_expiries"),
                  std::vector<std::string>{"2@61600"});
        // The deadlines are compared with the instant given, in seconds since 1970.
        const auto deletion = std::find_if(log.entries.begin(), log.entries.end(), [](const auto& entry) {
            return entry.sql.find("expires_at<=?") != std::string::npos;
        });
        ASSERT_NE(deletion, log.entries.end());
        EXPECT_EQ(deletion->arguments, std::vector<SQLValue>{SQLValue::real(50000)});
    }
}

TEST(DatabasePreparation, DataDirectoryAndFilesArePrivate) {
    ScopedUmask umask(022);
    TemporaryDirectory directory;
    const auto dataRoot = directory / "data";
    const auto path = dataRoot / "activity.sqlite";
    {
        PreparedDatabase prepared = prepare(path);
        insertTask(*prepared.db, "t");
        EXPECT_EQ(modeOf(dataRoot), 0700u);
        EXPECT_EQ(modeOf(path), 0600u);
        EXPECT_EQ(modeOf(path.string() + "-wal"), 0600u);
        EXPECT_EQ(modeOf(path.string() + "-shm"), 0600u);
    }

    const auto shared = directory / "shared";
    std::filesystem::create_directory(shared);
    ::chmod(shared.c_str(), 0755);
    prepare(shared / "activity.sqlite");
    EXPECT_EQ(modeOf(shared), 0755u);
    EXPECT_EQ(modeOf(shared / "activity.sqlite"), 0600u);
}

namespace {

// In a child process: reports on `pipe` and stops for good when `sql` is about to run.
class StopBefore : public SQLStatementObserver {
public:
    StopBefore(std::string sql, int pipe) : sql_(std::move(sql)), pipe_(pipe) {}
    void willRun(const SQLStatement& statement) override {
        if (statement.sql != sql_) return;
        const char byte = 'x';
        if (::write(pipe_, &byte, 1) != 1) ::_exit(3);
        for (;;) ::pause();
    }

private:
    std::string sql_;
    int pipe_;
};

}  // namespace

TEST(DatabasePreparation, AHotJournalIsRolledBackThroughTheReadWriteProbe) {
    TemporaryDirectory directory;
    const auto path = directory / "activity.sqlite";
    {
        PreparedDatabase prepared = prepare(path);
        insertTask(*prepared.db, "kept");
    }
    {
        SQLite db = connect(path);
        EXPECT_EQ(texts(db, "PRAGMA journal_mode=DELETE", "journal_mode"), std::vector<std::string>{"delete"});
    }
    const std::string before = fileText(path);

    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(ready[0]);
        StopBefore stop("COMMIT", ready[1]);
        SQLite::observe(&stop);
        try {
            SQLite db = connect(path);
            // A small page cache spills the transaction's pages into the file before it commits.
            db.rows("PRAGMA cache_size=10");
            db.rows("BEGIN IMMEDIATE");
            db.rows("INSERT INTO tasks(id,payload) VALUES('lost',zeroblob(65536))");
            db.rows("COMMIT");
        } catch (...) {
        }
        ::_exit(2);
    }
    ::close(ready[1]);
    char byte = 0;
    const ssize_t got = ::read(ready[0], &byte, 1);
    ::close(ready[0]);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_EQ(got, 1) << "the child never reached COMMIT";
    ASSERT_TRUE(WIFSIGNALED(status));

    // The child died with its pages half written.
    EXPECT_TRUE(std::filesystem::exists(path.string() + "-journal"));
    EXPECT_NE(fileText(path), before);
    {
        SQLite reader = connect(path, true);
        try {
            reader.rows("PRAGMA user_version");
            ADD_FAILURE() << "a read-only connection read past a hot journal";
        } catch (const StoreError& error) {
            EXPECT_EQ(error.extendedCode(), 776);
        }
    }

    StatementLog log;
    PreparedDatabase prepared = prepare(path);
    SQLite& db = *prepared.db;
    ASSERT_GE(log.entries.size(), 2u);
    EXPECT_EQ(log.entries[0].sql, "PRAGMA user_version");
    EXPECT_TRUE(log.entries[0].readOnly);
    ASSERT_TRUE(log.entries[0].failure.has_value());
    EXPECT_EQ(log.entries[0].failure->extendedCode(), 776);
    EXPECT_EQ(log.entries[1].sql, "PRAGMA user_version");
    EXPECT_FALSE(log.entries[1].readOnly);
    EXPECT_FALSE(log.entries[1].failure.has_value());

    EXPECT_EQ(texts(db, "SELECT id FROM tasks", "id"), std::vector<std::string>{"kept"});
    EXPECT_EQ(texts(db, "PRAGMA integrity_check", "integrity_check"), std::vector<std::string>{"ok"});
    EXPECT_EQ(texts(db, "PRAGMA journal_mode", "journal_mode"), std::vector<std::string>{"wal"});
    EXPECT_FALSE(std::filesystem::exists(path.string() + "-journal"));
}
