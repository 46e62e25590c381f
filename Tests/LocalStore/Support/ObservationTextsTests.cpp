#include "LocalStore/Support/ObservationTexts.hpp"

#include "LocalStore/Database/DatabasePreparation.hpp"
#include "LocalStore/Database/DatabaseTestSupport.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace LocalStore {
namespace {

using namespace Testing;

SQLValue digestOf(std::string_view text) {
    const Platform::Sha256Digest digest = Platform::Sha256::digest(text);
    return SQLValue::blob(Platform::Bytes(digest.begin(), digest.end()));
}

class ObservationTextsTest : public ::testing::Test {
protected:
    ObservationTextsTest()
        : prepared_(DatabasePreparation::open({.url = directory_ / "activity.sqlite"})), db(*prepared_.db), texts(db) {}

    std::vector<std::string> rows() {
        return quotedRows(db, {"id", "hex(fingerprint)", "text"}, "FROM observation_texts ORDER BY id");
    }

    TemporaryDirectory directory_;
    PreparedDatabase prepared_;
    SQLite& db;
    ObservationTexts texts;
};

TEST_F(ObservationTextsTest, TextsEmptyBeforeTheirFirstNulAreNotStored) {
    for (const std::string& text : {std::string(), std::string("\0abc", 4), std::string(1, '\0')}) {
        StatementLog log;
        EXPECT_EQ(texts.intern(text), std::nullopt);
        EXPECT_TRUE(log.entries.empty());
    }
    EXPECT_TRUE(rows().empty());
}

TEST_F(ObservationTextsTest, StoresTheTextBeforeItsFirstNulUnderItsDigest) {
    const std::optional<std::int64_t> id = texts.intern(std::string("abc\0def", 7));
    ASSERT_TRUE(id.has_value());
    EXPECT_EQ(rows(), std::vector<std::string>{
                          std::to_string(*id) + ",'BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD','abc'"});
    // The same text without the tail is the same text.
    EXPECT_EQ(texts.intern("abc"), id);
}

TEST_F(ObservationTextsTest, TheLastTextCostsNoStatement) {
    const auto first = texts.intern("first");
    {
        StatementLog log;
        EXPECT_EQ(texts.intern("first"), first);
        EXPECT_TRUE(log.entries.empty());
    }
    const auto second = texts.intern("second");
    EXPECT_NE(second, first);
    {
        // Another text came between: the row is found by its digest, not written again.
        StatementLog log;
        EXPECT_EQ(texts.intern("first"), first);
        EXPECT_EQ(log.statements(), std::vector<std::string>{"SELECT id,text FROM observation_texts WHERE fingerprint=?"});
    }
    EXPECT_EQ(rows().size(), 2u);

    // Forgetting it costs a lookup again.
    texts.forget();
    StatementLog log;
    EXPECT_EQ(texts.intern("first"), first);
    EXPECT_EQ(log.entries.size(), 1u);
}

TEST_F(ObservationTextsTest, AFingerprintCollisionWritesNothing) {
    db.rows("INSERT INTO observation_texts(id,fingerprint,text) VALUES(5,?,'xyz')", {digestOf("abc")});
    const auto before = rows();
    try {
        texts.intern("abc");
        ADD_FAILURE() << "the collision went unnoticed";
    } catch (const StoreError& error) {
        EXPECT_EQ(error.sqliteCode(), 19);
        EXPECT_EQ(error.sqliteMessage(), "Observation text fingerprint collision");
        EXPECT_EQ(error.extendedCode(), std::nullopt);
    }
    EXPECT_EQ(rows(), before);
    // Nothing was remembered either: the next call looks again.
    StatementLog log;
    EXPECT_THROW(texts.intern("abc"), StoreError);
    EXPECT_EQ(log.entries.size(), 1u);
}

TEST_F(ObservationTextsTest, ReadsAFramesFallback) {
    db.rows("INSERT INTO observation_texts(id,fingerprint,text) VALUES(3,X'00','interned')");
    struct Case {
        std::string name;
        std::optional<SQLValue> fallbackID;
        std::optional<SQLValue> fallback;
        std::string expected;
    };
    const std::vector<Case> cases{
        {"an interned text", SQLValue::integer(3), SQLValue::text("inline"), "interned"},
        {"an inline text", SQLValue::null(), SQLValue::text("x"), "x"},
        {"an inline text without reference column", std::nullopt, SQLValue::text("x"), "x"},
        {"neither", SQLValue::null(), SQLValue::null(), ""},
        {"a reference that is no integer", SQLValue::text("3"), std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SQLRow row;
        if (c.fallbackID) row.set("fallback_id", *c.fallbackID);
        if (c.fallback) row.set("fallback", *c.fallback);
        EXPECT_EQ(ObservationTexts::fallback(row, db), c.expected);
    }

    SQLRow missing;
    missing.set("fallback_id", SQLValue::integer(4));
    missing.set("fallback", SQLValue::text("inline"));
    try {
        ObservationTexts::fallback(missing, db);
        ADD_FAILURE() << "a missing text was read";
    } catch (const StoreError& error) {
        EXPECT_EQ(error.sqliteCode(), 11);
        EXPECT_EQ(error.sqliteMessage(), "Missing observation text");
        EXPECT_EQ(error.extendedCode(), std::nullopt);
    }
}

// Frames of an older file that keep their fallback text inline.
class ObservationTextsUpgradeTest : public ::testing::Test {
protected:
    ObservationTextsUpgradeTest() : db(connect(directory_ / "legacy.sqlite")), texts(db) {
        db.rows("CREATE TABLE observation_texts(id INTEGER PRIMARY KEY,fingerprint BLOB UNIQUE NOT NULL,"
                "text TEXT NOT NULL)");
        db.rows("CREATE TABLE observations(id INTEGER PRIMARY KEY,fallback TEXT NOT NULL)");
    }

    std::vector<std::string> frames() {
        return quotedRows(db, {"id", "fallback", "fallback_id"}, "FROM observations ORDER BY id");
    }

    TemporaryDirectory directory_;
    SQLite db;
    ObservationTexts texts;
};

TEST_F(ObservationTextsUpgradeTest, MovesInlineTextsInBatchesOnce) {
    // 1030 frames: a shared text, texts of their own, empty ones, one that is empty before a NUL.
    db.rows("BEGIN");
    for (int id = 1; id <= 1030; ++id) {
        std::string fallback = id % 5 == 0 ? "" : id % 2 == 0 ? "shared" : "own " + std::to_string(id);
        if (id == 7) fallback = std::string("\0hidden", 7);
        db.rows("INSERT INTO observations(id,fallback) VALUES(?,?)", {SQLValue::integer(id), SQLValue::text(fallback)});
    }
    db.rows("UPDATE observations SET fallback=CAST(X'0068696464656E' AS TEXT) WHERE id=7");
    texts.intern("shared");

    StatementLog log;
    // As preparation runs it: inside the caller's transaction.
    texts.upgrade();
    db.rows("COMMIT");

    EXPECT_EQ(integerOf(db, "SELECT COUNT(*) AS n FROM observations WHERE fallback!=''", "n"), 0);
    EXPECT_EQ(integerOf(db, "SELECT COUNT(*) AS n FROM observations WHERE fallback_id IS NULL", "n"), 206 + 1);
    const auto ids = db.rows("SELECT DISTINCT fallback_id FROM observations WHERE id%2=0 AND id%5!=0");
    ASSERT_EQ(ids.size(), 1u);
    for (int id : {1, 3, 1029}) {
        SQLRow row = db.rows("SELECT fallback,fallback_id FROM observations WHERE id=?", {SQLValue::integer(id)}).front();
        EXPECT_EQ(ObservationTexts::fallback(row, db), "own " + std::to_string(id));
    }

    std::vector<std::vector<SQLValue>> batches;
    for (const auto& entry : log.entries) {
        if (entry.sql == "SELECT id,fallback FROM observations WHERE id>? AND fallback!='' ORDER BY id LIMIT 512") {
            batches.push_back(entry.arguments);
        }
    }
    // 824 frames have a text: batches end after frames 639 and 1029 (the 512th and 824th of them).
    EXPECT_EQ(batches, (std::vector<std::vector<SQLValue>>{
                           {SQLValue::integer(0)}, {SQLValue::integer(639)}, {SQLValue::integer(1029)}}));
    EXPECT_TRUE(log.ran("ALTER TABLE observations ADD COLUMN fallback_id INTEGER REFERENCES observation_texts(id)"));

    // The text remembered before the upgrade is forgotten.
    {
        StatementLog after;
        texts.intern("shared");
        EXPECT_EQ(after.entries.size(), 1u);
    }

    const auto before = frames();
    std::vector<std::string> statements;
    {
        StatementLog again;
        texts.upgrade();
        statements = again.statements();
    }
    EXPECT_EQ(frames(), before);
    EXPECT_EQ(statements,
              (std::vector<std::string>{"PRAGMA table_info(observations)",
                                        "SELECT id,fallback FROM observations WHERE id>? AND fallback!='' ORDER BY id "
                                        "LIMIT 512"}));
}

}  // namespace
}  // namespace LocalStore
