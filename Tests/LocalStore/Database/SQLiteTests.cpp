#include "LocalStore/Database/SQLite.hpp"

#include "DatabaseTestSupport.hpp"

#include <gtest/gtest.h>

#include <functional>

using namespace LocalStore;
using namespace LocalStore::Testing;

namespace {

StoreError storeFailure(const std::function<void()>& action) {
    try {
        action();
    } catch (const StoreError& error) {
        return error;
    }
    ADD_FAILURE() << "no StoreError";
    return StoreError::detected(0, "none");
}

}  // namespace

TEST(SQLite, EdgeCases) {
    TemporaryDirectory directory;
    const auto path = directory / "edge.sqlite";
    SQLite db = connect(path);
    db.rows("CREATE TABLE t(id INTEGER PRIMARY KEY,value)");

    struct Case {
        const char* name;
        std::function<void()> check;
    };
    const Case cases[] = {
        {"an empty blob reads back as an empty blob, not null",
         [&] {
             db.rows("INSERT INTO t(id,value) VALUES(1,?)", {SQLValue::blob({})});
             auto rows = db.rows("SELECT value,typeof(value) AS type,length(value) AS n FROM t WHERE id=1");
             ASSERT_EQ(rows.size(), 1u);
             EXPECT_EQ(rows[0].string("type"), "blob");
             EXPECT_EQ(rows[0].integer("n"), 0);
             ASSERT_NE(rows[0].value("value"), nullptr);
             EXPECT_EQ(rows[0].value("value")->kind(), SQLValue::Kind::blob);
             EXPECT_EQ(*rows[0].value("value"), SQLValue::blob({}));
         }},
        {"text is cut at an embedded NUL",
         [&] {
             db.rows("INSERT INTO t(id,value) VALUES(2,?)", {SQLValue::text(std::string("ab\0cd", 5))});
             auto rows = db.rows("SELECT value,length(CAST(value AS BLOB)) AS n FROM t WHERE id=2");
             EXPECT_EQ(rows[0].string("value"), "ab");
             EXPECT_EQ(rows[0].integer("n"), 2);
             // A text stored by another writer with a NUL inside reads up to it.
             auto raw = db.rows("SELECT CAST(x'61006263' AS TEXT) AS value");
             EXPECT_EQ(raw[0].string("value"), "a");
         }},
        {"text that is not UTF-8 is repaired when read",
         [&] {
             auto rows = db.rows("SELECT CAST(x'61ff62' AS TEXT) AS value");
             EXPECT_EQ(rows[0].string("value"), "a\xEF\xBF\xBD" "b");
         }},
        {"every case round-trips",
         [&] {
             const std::vector<SQLValue> values = {
                 SQLValue::text("é\xF0\x9F\x98\x80"), SQLValue::integer(INT64_MIN), SQLValue::integer(INT64_MAX),
                 SQLValue::real(-0.1), SQLValue::blob({0, 1, 255}), SQLValue::null()};
             for (const SQLValue& value : values) {
                 auto rows = db.rows("SELECT ? AS v", {value});
                 ASSERT_EQ(rows.size(), 1u);
                 EXPECT_EQ(*rows[0].value("v"), value);
             }
         }},
        {"accessor defaults",
         [&] {
             auto rows = db.rows("SELECT 2.5 AS d,7 AS i,NULL AS n,'x' AS s,x'01' AS b");
             const SQLRow& row = rows.at(0);
             EXPECT_EQ(row.integer("d"), 0);      // a double is no integer
             EXPECT_EQ(row.integer("s"), 0);
             EXPECT_EQ(row.integer("missing"), 0);
             EXPECT_EQ(row.number("i"), 7.0);     // an integer converts
             EXPECT_EQ(row.number("d"), 2.5);
             EXPECT_EQ(row.number("s"), 0.0);
             EXPECT_EQ(row.string("n"), std::nullopt);
             EXPECT_EQ(row.string("i"), std::nullopt);
             EXPECT_EQ(row.string("missing"), std::nullopt);
             EXPECT_EQ(row.data("missing"), Platform::Bytes{});
             EXPECT_EQ(row.data("s"), Platform::Bytes{});
             EXPECT_EQ(row.data("b"), Platform::Bytes{1});
         }},
        {"a duplicate column keeps the later value",
         [&] {
             auto rows = db.rows("SELECT 1 AS a,'two' AS a");
             EXPECT_EQ(rows.at(0).size(), 1u);
             EXPECT_EQ(rows.at(0).string("a"), "two");
         }},
        {"executeUncounted counts the changes of a failing statement",
         [&] {
             db.rows("CREATE TABLE u(id INTEGER PRIMARY KEY)");
             const std::int64_t changes = db.changes();
             const std::int64_t uncounted = db.uncounted();
             // OR FAIL keeps the rows inserted before the failing one.
             StoreError error =
                 storeFailure([&] { db.executeUncounted("INSERT OR FAIL INTO u(id) VALUES(1),(2),(1)"); });
             EXPECT_EQ(error.sqliteCode(), 19);
             EXPECT_EQ(integerOf(db, "SELECT COUNT(*) AS n FROM u", "n"), 2);
             EXPECT_EQ(db.uncounted(), uncounted + 2);
             EXPECT_EQ(db.changes(), changes);
             db.executeUncounted("DELETE FROM u");
             EXPECT_EQ(db.uncounted(), uncounted + 4);
             EXPECT_EQ(db.changes(), changes);
             db.rows("INSERT INTO u(id) VALUES(5)");
             EXPECT_EQ(db.changes(), changes + 1);
             EXPECT_EQ(db.lastInsertRowID(), 5);
         }},
        {"a late step failure returns no rows",
         [&] {
             StatementLog log;
             StoreError error = storeFailure([&] {
                 db.rows("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c WHERE x<3) "
                         "SELECT CASE WHEN x<3 THEN x ELSE abs(-9223372036854775807-1) END AS v FROM c");
             });
             EXPECT_EQ(error.sqliteCode(), 1);
             EXPECT_EQ(error.sqliteMessage(), "integer overflow");
             ASSERT_EQ(log.entries.size(), 1u);
             EXPECT_TRUE(log.entries[0].failure.has_value());
             // The statement was finalised: the connection closes cleanly and runs more statements.
             EXPECT_EQ(db.rows("SELECT 1 AS one").size(), 1u);
         }},
        {"a statement run again binds only its new values and sees the current schema",
         [&] {
             db.rows("CREATE TABLE k(id INTEGER PRIMARY KEY,value)");
             const std::string insert = "INSERT INTO k(id,value) VALUES(?,?)";
             db.rows(insert, {SQLValue::integer(1), SQLValue::text("one")});
             db.rows(insert, {SQLValue::integer(2)});  // the earlier call's value is not kept
             auto rows = db.rows("SELECT * FROM k ORDER BY id");
             ASSERT_EQ(rows.size(), 2u);
             EXPECT_EQ(rows[0].string("value"), "one");
             EXPECT_EQ(rows[1].value("value")->kind(), SQLValue::Kind::null);
             db.rows("ALTER TABLE k ADD COLUMN extra DEFAULT 7");
             rows = db.rows("SELECT * FROM k ORDER BY id");
             ASSERT_EQ(rows.size(), 2u);
             EXPECT_EQ(rows[1].integer("extra"), 7);
             // A statement that failed part-way, or stopped being read, holds no lock: another
             // connection writes at once.
             storeFailure([&] { db.rows("INSERT INTO k(id) VALUES(3),(1)"); });
             SQLite other = connect(path);
             other.rows("BEGIN EXCLUSIVE");
             other.rows("ROLLBACK");
             db.rows("DROP TABLE k");
             EXPECT_EQ(storeFailure([&] { db.rows("SELECT * FROM k ORDER BY id"); }).sqliteMessage(), "no such table: k");
         }},
        {"more statements than the connection keeps all run with their own values",
         [&] {
             for (int round = 0; round < 2; ++round) {
                 for (std::size_t i = 0; i < SQLite::cachedStatements + 40; ++i) {
                     const auto rows = db.rows("SELECT ?+" + std::to_string(i) + " AS v", {SQLValue::integer(1)});
                     ASSERT_EQ(rows.size(), 1u);
                     EXPECT_EQ(rows[0].integer("v"), static_cast<std::int64_t>(i) + 1);
                 }
             }
         }},
        {"prepare and bind failures",
         [&] {
             StoreError syntax = storeFailure([&] { db.rows("SELEC 1"); });
             EXPECT_EQ(syntax.sqliteCode(), 1);
             EXPECT_EQ(syntax.extendedCode(), 1);
             EXPECT_EQ(syntax.sqliteMessage(), "near \"SELEC\": syntax error");
             StoreError range =
                 storeFailure([&] { db.rows("SELECT ?", {SQLValue::integer(1), SQLValue::integer(2)}); });
             EXPECT_EQ(range.sqliteCode(), 25);
             // A statement of only a comment runs and has no rows.
             EXPECT_TRUE(db.rows("-- nothing").empty());
         }},
        {"the description is \"SQLite <code>: <message>\" without the extended code",
         [&] {
             SQLite holder = connect(path);
             holder.rows("BEGIN IMMEDIATE");
             StoreError busy = storeFailure([&] { db.rows("BEGIN IMMEDIATE"); });
             holder.rows("ROLLBACK");
             EXPECT_EQ(busy.sqliteCode(), 5);
             EXPECT_EQ(busy.extendedCode(), 5);
             EXPECT_EQ(busy.message(), "SQLite 5: database is locked");
             EXPECT_STREQ(busy.what(), "SQLite 5: database is locked");
             EXPECT_EQ(busy.domain(), "LocalStore.StoreError");
             EXPECT_EQ(busy.code(), 1);

             StoreError snapshot({.sqliteCode = 5, .sqliteMessage = "stale", .extendedCode = 517});
             EXPECT_EQ(snapshot.message(), "SQLite 5: stale");
             EXPECT_EQ(StoreError::detected(19, "x").extendedCode(), std::nullopt);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.check();
    }
}

TEST(SQLite, ConfigureWritesAppliesTheSettingsInOrder) {
    TemporaryDirectory directory;
    const auto path = directory / "store.sqlite";
    SQLite db = connect(path);
    StatementLog log;
    db.configureWrites(path);
    EXPECT_EQ(log.statements(), (std::vector<std::string>{
                                    "PRAGMA foreign_keys=ON", "PRAGMA journal_mode=WAL", "PRAGMA synchronous=NORMAL",
                                    "PRAGMA wal_autocheckpoint=16384", "PRAGMA temp_store=MEMORY",
                                    "PRAGMA cache_size=-8192"}));
    EXPECT_EQ(integerOf(db, "PRAGMA foreign_keys", "foreign_keys"), 1);
    EXPECT_EQ(texts(db, "PRAGMA journal_mode", "journal_mode"), std::vector<std::string>{"wal"});
    EXPECT_EQ(integerOf(db, "PRAGMA synchronous", "synchronous"), 1);
    EXPECT_EQ(integerOf(db, "PRAGMA wal_autocheckpoint", "wal_autocheckpoint"), 16384);
    EXPECT_EQ(integerOf(db, "PRAGMA temp_store", "temp_store"), 2);
    EXPECT_EQ(integerOf(db, "PRAGMA cache_size", "cache_size"), -8192);
    EXPECT_EQ(modeOf(path), 0600u);
}

TEST(SQLite, AFailingChmodStopsConfigureWritesBeforeTempStoreAndCacheSize) {
    TemporaryDirectory directory;
    SQLite db = connect(directory / "store.sqlite");
    StatementLog log;
    try {
        db.configureWrites(directory / "missing" / "store.sqlite");
        ADD_FAILURE() << "configureWrites succeeded";
    } catch (const Platform::SystemError& error) {
        EXPECT_EQ(error.errnoValue(), ENOENT);
    }
    EXPECT_EQ(log.statements().size(), 4u);
    EXPECT_FALSE(log.ran("PRAGMA temp_store=MEMORY"));
    EXPECT_FALSE(log.ran("PRAGMA cache_size=-8192"));
    EXPECT_EQ(integerOf(db, "PRAGMA temp_store", "temp_store"), 0);
    EXPECT_EQ(integerOf(db, "PRAGMA cache_size", "cache_size"), -2000);
}

TEST(SQLite, OpeningSetsTheBusyTimeoutAndTheMode) {
    TemporaryDirectory directory;
    const auto path = directory / "store.sqlite";
    {
        SQLite db({.url = path, .readOnly = false, .busyTimeout = 1234});
        EXPECT_FALSE(db.readOnly());
        EXPECT_EQ(integerOf(db, "PRAGMA busy_timeout", "timeout"), 1234);
        db.rows("CREATE TABLE t(x)");
    }
    SQLite reader({.url = path, .readOnly = true, .busyTimeout = 0});
    EXPECT_TRUE(reader.readOnly());
    StoreError error = storeFailure([&] { reader.rows("INSERT INTO t VALUES(1)"); });
    EXPECT_EQ(error.sqliteCode(), 8);
}

TEST(SQLite, AReadOnlyOpenCreatesNothing) {
    TemporaryDirectory directory;
    StoreError error = storeFailure([&] { connect(directory / "sub" / "missing.sqlite", true); });
    EXPECT_EQ(error.sqliteCode(), 14);
    EXPECT_TRUE(listing(directory.path()).empty());
}

TEST(SQLite, AReadWriteOpenMakesPrivateDirectoriesAndFiles) {
    for (mode_t mask : {mode_t(022), mode_t(0777)}) {
        SCOPED_TRACE(mask);
        ScopedUmask umask(mask);
        TemporaryDirectory directory;
        const auto existing = directory / "existing";
        std::filesystem::create_directory(existing);
        ::chmod(existing.c_str(), 0755);

        const auto path = existing / "a" / "b" / "store.sqlite";
        {
            SQLite db = connect(path);
            // Before any statement: nothing depends on the pragmas.
            EXPECT_EQ(modeOf(path), 0600u);
            db.configureWrites(path);
            db.rows("CREATE TABLE t(x)");
            db.rows("INSERT INTO t VALUES(1)");
            EXPECT_EQ(modeOf(path), 0600u);
            EXPECT_EQ(modeOf(path.string() + "-wal"), 0600u);
            EXPECT_EQ(modeOf(path.string() + "-shm"), 0600u);
        }
        EXPECT_EQ(modeOf(existing / "a"), 0700u);
        EXPECT_EQ(modeOf(existing / "a" / "b"), 0700u);
        EXPECT_EQ(modeOf(existing), 0755u);
    }

    TemporaryDirectory directory;

    // A file where a directory belongs is the platform's error, not SQLite's.
    writeFile(directory / "plain", "x");
    try {
        connect(directory / "plain" / "store.sqlite");
        ADD_FAILURE() << "opened below a file";
    } catch (const Platform::SystemError& error) {
        EXPECT_EQ(error.errnoValue(), ENOTDIR);
    }
}

TEST(SQLite, TheObserverSeesEachStatementWithItsValues) {
    TemporaryDirectory directory;
    SQLite db = connect(directory / "store.sqlite");
    StatementLog log;
    db.rows("SELECT ?,?", {SQLValue::text("a"), SQLValue::integer(2)});
    ASSERT_EQ(log.entries.size(), 1u);
    EXPECT_EQ(log.entries[0].sql, "SELECT ?,?");
    EXPECT_EQ(log.entries[0].arguments, (std::vector<SQLValue>{SQLValue::text("a"), SQLValue::integer(2)}));
    EXPECT_FALSE(log.entries[0].readOnly);
    EXPECT_FALSE(log.entries[0].failure.has_value());
}
