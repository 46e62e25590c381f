#include "LocalStore/Database/Retention.hpp"

#include "LocalStore/Database/DatabaseSchema.hpp"

#include "DatabaseTestSupport.hpp"

#include <gtest/gtest.h>

using namespace LocalStore;
using namespace LocalStore::Testing;

namespace {

std::set<std::string> names(SQLite& db, const std::string& type) {
    auto list = texts(db, "SELECT name FROM sqlite_master WHERE type='" + type + "' AND name NOT LIKE 'sqlite\\_%' "
                          "ESCAPE '\\'", "name");
    return std::set<std::string>(list.begin(), list.end());
}

}  // namespace

TEST(Retention, RetireUnreadDropsWhatNothingReadsAndFreesSightings) {
    TemporaryDirectory directory;
    SQLite db = connect(directory / "retire.sqlite");
    db.rows("PRAGMA foreign_keys=ON");
    db.rows("PRAGMA synchronous=OFF");
    // A file just below the current version: every statement of the list, the full-text index of
    // item versions, and sightings bound to their frames.
    for (const std::string& statement : DatabasePreparation::preparationList(110)) db.rows(statement);
    db.rows("DROP TABLE task_sightings");
    db.rows("CREATE TABLE task_sightings(frame_id INTEGER PRIMARY KEY REFERENCES observations(id),"
            "task_id TEXT NOT NULL REFERENCES tasks(id),at REAL NOT NULL,captured_at REAL NOT NULL)");
    db.rows("CREATE TABLE item_versions_fts(content)");
    for (const char* trigger : {"semantic_contents_ai AFTER INSERT ON semantic_contents",
                                "semantic_contents_ad AFTER DELETE ON semantic_contents",
                                "item_versions_ai AFTER INSERT ON item_versions",
                                "item_versions_ad AFTER DELETE ON item_versions"}) {
        db.rows(std::string("CREATE TRIGGER ") + trigger + " BEGIN INSERT INTO item_versions_fts VALUES(1); END");
    }
    db.rows("INSERT INTO observations(id,batch_id,at,valid_through,window,window_id,status,interactions,gaps,fallback) "
            "VALUES(1,'b',100,103,'w','wid','handled',x'5b5d',x'5b5d','')");
    db.rows("INSERT INTO tasks(id,payload) VALUES('t',x'7b7d')");
    db.rows("INSERT INTO task_sightings(frame_id,task_id,at,captured_at) VALUES(1,'t',100,-978307100)");
    EXPECT_THROW(db.rows("DELETE FROM observations WHERE id=1"), StoreError);

    db.rows("BEGIN IMMEDIATE");
    Retention::retireUnread(db);
    db.rows("COMMIT");

    const auto tables = names(db, "table");
    for (const char* gone :
         {"interval_evidence", "sources", "actors", "item_versions_fts", "task_sightings_retained"}) {
        EXPECT_EQ(tables.count(gone), 0u) << gone;
    }
    EXPECT_EQ(tables.count("assessment_results"), 1u);
    EXPECT_TRUE(names(db, "trigger").empty());
    const auto indexes = names(db, "index");
    for (const char* index : {"observations_fallback", "item_versions_content", "sightings_at", "sightings_task"}) {
        EXPECT_EQ(indexes.count(index), 1u) << index;
    }
    EXPECT_EQ(texts(db, "SELECT \"table\" FROM pragma_foreign_key_list('task_sightings')", "table"),
              std::vector<std::string>{"tasks"});
    EXPECT_TRUE(db.rows("PRAGMA foreign_key_check").empty());

    // The frame can now go; its sighting stays as it was.
    db.rows("DELETE FROM observations WHERE id=1");
    EXPECT_EQ(quotedRows(db, {"frame_id", "task_id", "at", "captured_at"}, "FROM task_sightings"),
              std::vector<std::string>{"1,'t',100.0,-978307100.0"});

    // A second run finds nothing to rebuild.
    StatementLog log;
    Retention::retireUnread(db);
    EXPECT_EQ(log.statements().size(), 12u);
    EXPECT_FALSE(log.ran("DROP TABLE task_sightings"));
}
