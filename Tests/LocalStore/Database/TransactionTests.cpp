#include "LocalStore/Database/Transaction.hpp"

#include "DatabaseTestSupport.hpp"
#include "LocalStore/Database/StoredJson.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using namespace LocalStore;
using namespace LocalStore::Testing;

namespace {

std::int64_t count(SQLite& db) { return db.rows("SELECT COUNT(*) AS n FROM t").front().integer("n"); }

}  // namespace

TEST(Transaction, CommitsWhatTheBodyWroteAndRollsBackWhatAFailingBodyWrote) {
    TemporaryDirectory directory;
    SQLite db = connect(directory / "transaction.sqlite");
    db.rows("CREATE TABLE t(id INTEGER PRIMARY KEY)");

    const std::int64_t written = inTransaction(db, TransactionMode::immediate, [&] {
        db.rows("INSERT INTO t(id) VALUES(1)");
        return count(db);
    });
    EXPECT_EQ(written, 1);

    EXPECT_THROW(inTransaction(db, TransactionMode::immediate,
                               [&] {
                                   db.rows("INSERT INTO t(id) VALUES(2)");
                                   throw std::runtime_error("the body's own failure");
                               }),
                 std::runtime_error);
    EXPECT_EQ(count(db), 1);

    // A failing statement inside rolls back too, and the connection is free for the next one.
    EXPECT_THROW(inTransaction(db, TransactionMode::deferred,
                               [&] {
                                   db.rows("INSERT INTO t(id) VALUES(3)");
                                   db.rows("INSERT INTO t(id) VALUES(1)");
                               }),
                 StoreError);
    EXPECT_EQ(count(db), 1);
    EXPECT_EQ(inTransaction(db, TransactionMode::deferred, [&] { return count(db); }), 1);
}

TEST(StoredJson, ABlobColumnDecodesAndAnythingElseFailsAsTextThatIsNotJson) {
    SQLRow row;
    row.set("list", jsonBlob(nlohmann::json::array({"a", "b"})));
    row.set("text", SQLValue::text(R"(["a"])"));
    EXPECT_EQ(decodedJson<std::vector<std::string>>(row, "list"), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(blobText(row, "list"), R"(["a","b"])");
    for (const char* column : {"text", "missing"}) {
        EXPECT_EQ(blobText(row, column), "") << column;
        EXPECT_THROW(decodedJson<nlohmann::json>(row, column), Platform::DecodingError) << column;
    }
}
