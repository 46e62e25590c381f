#include "LocalStore/Database/StorageGeometry.hpp"

#include "LocalStore/Database/DatabasePreparation.hpp"

#include "DatabaseTestSupport.hpp"

#include <gtest/gtest.h>

using namespace LocalStore;
using namespace LocalStore::Testing;

namespace {

constexpr std::uint64_t plenty = std::uint64_t(1) << 50;

// The id of a task whose stored form takes a few hundred bytes.
std::string taskID(int i) { return "task " + std::to_string(i) + " " + std::string(100, 'a' + i % 26); }

Platform::Bytes json(int i) {
    const std::string text = storedTask(taskID(i));
    return Platform::Bytes(text.begin(), text.end());
}

// A store file at the current version with a few tasks, left in the write-ahead log. A file that
// exists empty before its first open keeps SQLite's default page size of 4096 bytes; a new one gets
// 512-byte pages.
struct GeometryFile {
    TemporaryDirectory directory;
    std::filesystem::path path = directory / "activity.sqlite";

    explicit GeometryFile(bool defaultPages) {
        if (defaultPages) writeFile(path, "");
        auto prepared = DatabasePreparation::open({.url = path});
        for (int i = 0; i < 50; ++i) {
            prepared.db->rows("INSERT INTO tasks(id,payload) VALUES(?,?)",
                              {SQLValue::text(taskID(i)), SQLValue::blob(json(i))});
        }
    }

    std::int64_t pragma(const std::string& name) {
        SQLite db = connect(path);
        return integerOf(db, "PRAGMA " + name, name);
    }
    std::string journalMode() {
        SQLite db = connect(path);
        return texts(db, "PRAGMA journal_mode", "journal_mode").front();
    }
    std::vector<std::string> tasks() {
        SQLite db = connect(path);
        return quotedRows(db, {"id", "payload"}, "FROM tasks ORDER BY id");
    }
};

}  // namespace

TEST(StorageGeometry, SmallPagesWithLittleFreeSpaceAreLeftAlone) {
    GeometryFile file(false);
    {
        SQLite db = connect(file.path);
        db.rows("CREATE TABLE scratch(b BLOB)");
        db.rows("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<10240) "
                "INSERT INTO scratch SELECT zeroblob(1000) FROM n");
        db.rows("DROP TABLE scratch");
        db.rows("PRAGMA wal_checkpoint(TRUNCATE)");
    }
    ASSERT_EQ(file.pragma("page_size"), 512);
    const std::int64_t freeBytes = file.pragma("freelist_count") * 512;
    ASSERT_GT(freeBytes, 10 * 1024 * 1024);
    ASSERT_LT(freeBytes, StorageGeometry::reclaimThreshold);
    const std::string bytes = fileText(file.path);

    EXPECT_FALSE(StorageGeometry::prepare(file.path, plenty, StorageGeometry::reclaimThreshold));
    EXPECT_EQ(fileText(file.path), bytes);

    // The same free pages over a lower threshold are given back.
    EXPECT_TRUE(StorageGeometry::prepare(file.path, plenty, freeBytes));
    EXPECT_EQ(file.pragma("freelist_count"), 0);
    EXPECT_EQ(file.journalMode(), "wal");
}

TEST(StorageGeometry, LargerPagesAreRebuiltToSmallOnesWithTheLogAndTheDataKept) {
    GeometryFile file(true);
    ASSERT_EQ(file.pragma("page_size"), 4096);
    const auto tasks = file.tasks();

    EXPECT_TRUE(StorageGeometry::prepare(file.path, plenty, StorageGeometry::reclaimThreshold));
    EXPECT_EQ(file.pragma("page_size"), 512);
    EXPECT_EQ(file.journalMode(), "wal");
    {
        SQLite db = connect(file.path);
        EXPECT_EQ(texts(db, "PRAGMA quick_check", "quick_check"), std::vector<std::string>{"ok"});
        EXPECT_TRUE(db.rows("PRAGMA foreign_key_check").empty());
    }
    EXPECT_EQ(file.tasks(), tasks);
}

TEST(StorageGeometry, OpeningACurrentFileRebuildsItsPages) {
    GeometryFile file(true);
    const auto tasks = file.tasks();
    // The machine's own free space may be short of the rebuild's reserve.
    DatabasePreparation::open({.url = file.path, .availableBytes = plenty});
    EXPECT_EQ(file.pragma("page_size"), 512);
    EXPECT_EQ(file.tasks(), tasks);
}

TEST(StorageGeometry, TooLittleSpaceOrAnotherConnectionGivesUpAtOnceWithTheFileAsItWas) {
    GeometryFile file(true);
    const auto tasks = file.tasks();
    const std::int64_t bytes = file.pragma("page_count") * 4096;
    const auto justShort = static_cast<std::uint64_t>(2 * bytes) + StorageGeometry::reserveBytes - 1;
    EXPECT_FALSE(StorageGeometry::prepare(file.path, justShort, StorageGeometry::reclaimThreshold));
    EXPECT_FALSE(StorageGeometry::prepare(file.path, 0, StorageGeometry::reclaimThreshold));
    {
        SQLite reader = connect(file.path);
        reader.rows("BEGIN");
        reader.rows("SELECT COUNT(*) FROM tasks");
        EXPECT_FALSE(StorageGeometry::prepare(file.path, plenty, StorageGeometry::reclaimThreshold));
        reader.rows("COMMIT");
    }
    EXPECT_EQ(file.pragma("page_size"), 4096);
    EXPECT_EQ(file.journalMode(), "wal");
    EXPECT_EQ(file.tasks(), tasks);
}

TEST(StorageGeometry, AVersionChangedSinceTheProbeIsRefused) {
    GeometryFile file(true);
    {
        SQLite db = connect(file.path);
        db.rows("PRAGMA user_version=110");
    }
    try {
        StorageGeometry::prepare(file.path, plenty, StorageGeometry::reclaimThreshold);
        FAIL() << "expected a refusal";
    } catch (const StoreError& error) {
        EXPECT_EQ(error.sqliteCode(), 1);
        EXPECT_EQ(error.sqliteMessage(), StorageGeometry::schemaChangedMessage);
    }
    EXPECT_EQ(file.pragma("page_size"), 4096);
    EXPECT_EQ(file.pragma("user_version"), 110);
}

TEST(StorageGeometry, FreeSizeOfTheFileSystem) {
    TemporaryDirectory directory;
    EXPECT_GT(StorageGeometry::systemFreeSize(directory.path()), 0u);
    EXPECT_THROW(StorageGeometry::systemFreeSize(directory / "missing" / "deeper"), Platform::SystemError);
}
