#include "Support/FaultVfs.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

using Testing::FaultVfs;

// A database in a fresh private folder, in WAL mode as the store keeps it, with one table of numbers.
class FaultVfsTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/tolvi-faultvfs-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
        ASSERT_EQ(sqlite3_open((folder_ / "test.sqlite").c_str(), &db_), SQLITE_OK);
        exec("PRAGMA journal_mode=WAL");
        exec("CREATE TABLE numbers(value INTEGER)");
        exec("INSERT INTO numbers VALUES (1)");
    }
    void TearDown() override {
        FaultVfs::shared().disarm();
        sqlite3_close(db_);
        std::filesystem::remove_all(folder_);
    }
    int exec(const std::string& sql) { return sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr); }
    int count() {
        sqlite3_stmt* statement = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db_, "SELECT count(*) FROM numbers", -1, &statement, nullptr), SQLITE_OK);
        int result = sqlite3_step(statement);
        int value = result == SQLITE_ROW ? sqlite3_column_int(statement, 0) : -result;
        sqlite3_finalize(statement);
        return value;
    }

    std::filesystem::path folder_;
    sqlite3* db_ = nullptr;
};

TEST_F(FaultVfsTest, IsTheDefaultAndChangesNothingUnarmed) {
    EXPECT_STREQ(sqlite3_vfs_find(nullptr)->zName, FaultVfs::name);
    EXPECT_EQ(exec("INSERT INTO numbers VALUES (2)"), SQLITE_OK);
    EXPECT_EQ(count(), 2);
}

// Each operation fails with the chosen code from the armed call on; the stored rows stay, and
// disarming lets the same statement succeed.
TEST_F(FaultVfsTest, FailsTheArmedOperationWithTheChosenCode) {
    struct Case {
        const char* name;
        FaultVfs::Arming arming;
        const char* sql;
        int expected;  // the primary result code
    };
    const Case cases[] = {
        {"write", {FaultVfs::Operation::write, SQLITE_FULL, 0, "-wal"}, "INSERT INTO numbers VALUES (2)", SQLITE_FULL},
        {"sync", {FaultVfs::Operation::sync, SQLITE_IOERR_FSYNC, 0, {}}, "INSERT INTO numbers VALUES (2)",
         SQLITE_IOERR},
        {"lock", {FaultVfs::Operation::lock, SQLITE_IOERR_LOCK, 0, {}}, "SELECT * FROM numbers", SQLITE_IOERR},
        {"lock of a write", {FaultVfs::Operation::lock, SQLITE_IOERR_LOCK, 0, {}}, "INSERT INTO numbers VALUES (2)",
         SQLITE_IOERR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            FaultVfs::Scope scope(c.arming);
            EXPECT_EQ(exec(c.sql) & 0xff, c.expected);
            EXPECT_GE(FaultVfs::shared().failures(), 1);
        }
        EXPECT_EQ(count(), 1);
        EXPECT_EQ(exec(c.sql), SQLITE_OK);
        exec("DELETE FROM numbers WHERE value = 2");
    }
}

// Calls before the armed point succeed, and a file filter spares the other files.
TEST_F(FaultVfsTest, LetsTheCallsBeforeTheArmedPointThrough) {
    {
        FaultVfs::Scope scope({FaultVfs::Operation::sync, SQLITE_IOERR_FSYNC, 1000, {}});
        EXPECT_EQ(exec("INSERT INTO numbers VALUES (2)"), SQLITE_OK);
        EXPECT_EQ(FaultVfs::shared().failures(), 0);
    }
    {
        FaultVfs::Scope scope({FaultVfs::Operation::write, SQLITE_FULL, 0, "-journal"});
        EXPECT_EQ(exec("INSERT INTO numbers VALUES (3)"), SQLITE_OK) << "the WAL database has no rollback journal";
    }
    EXPECT_EQ(count(), 3);
}

// A limited arming fails only its first calls: the statement after it succeeds while still armed.
TEST_F(FaultVfsTest, AnArmingLimitedToOneCallFailsOnlyTheFirst) {
    FaultVfs::Scope scope({FaultVfs::Operation::lock, SQLITE_IOERR_LOCK, 0, {}, 1});
    const int failed = count();
    ASSERT_LT(failed, 0);
    EXPECT_EQ(-failed & 0xff, SQLITE_IOERR);
    EXPECT_EQ(FaultVfs::shared().failures(), 1);
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(exec("INSERT INTO numbers VALUES (2)"), SQLITE_OK);
    EXPECT_EQ(FaultVfs::shared().failures(), 1);
}

}  // namespace
