#include "LocalStore/Database/Retention.hpp"

#include "LocalStore/Database/DatabaseSchema.hpp"

#include "DatabaseTestSupport.hpp"
#include "LocalStore/Store/RetentionTestSupport.hpp"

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
    db.rows(insertStoredTask("t"));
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

namespace {

// Frames every hour from 0 h to 72 h (ids 1 to 73), each change consumed, and one case's changes.
struct BoundaryCase {
    const char* name;
    std::vector<const char*> setup;
    // The hour of the expected boundary; none when nothing may go.
    std::optional<double> boundary;
};

class RetentionBoundary : public ::testing::TestWithParam<BoundaryCase>, public RetentionScene {};

// "B+" in a case's statements is the scene's start plus.
std::string withStart(std::string statement) {
    for (std::size_t at = statement.find("B+"); at != std::string::npos; at = statement.find("B+", at)) {
        statement.replace(at, 2, "1700000000+");
    }
    return statement;
}

}  // namespace

TEST_P(RetentionBoundary, HoldsTheLimitAndTheStepDeletesOnlyWhatLiesBeforeIt) {
    for (int h = 0; h <= 72; ++h) frame(h + 1, h);
    db().rows(insertStoredTask("t"));
    for (const char* statement : GetParam().setup) db().rows(withStart(statement));

    Retention retention(db(), proofs());
    const std::optional<double> boundary = retention.boundary();
    if (!GetParam().boundary) {
        EXPECT_EQ(boundary, std::nullopt);
    } else {
        ASSERT_TRUE(boundary.has_value());
        EXPECT_DOUBLE_EQ((*boundary - sceneStart) / hour, *GetParam().boundary);
    }

    const double limit = boundary.value_or(0);
    const std::int64_t before = integerOf(db(), "SELECT COUNT(*) AS n FROM observations WHERE at<" +
                                                    std::to_string(limit), "n");
    const std::int64_t kept = integerOf(db(), "SELECT COUNT(*) AS n FROM observations WHERE at>=" +
                                                  std::to_string(limit), "n");
    const std::int64_t deleted =
        StoreProbe::write(*store, [&] { return retention.step(Platform::Instant::fromUnix(sceneStart), 1000); });
    EXPECT_EQ(deleted, boundary ? before : 0);
    EXPECT_EQ(integerOf(db(), "SELECT COUNT(*) AS n FROM observations", "n"), kept + (boundary ? 0 : before));
    if (boundary) {
        EXPECT_EQ(integerOf(db(), "SELECT COUNT(*) AS n FROM observations WHERE at=" + std::to_string(limit), "n"), 1)
            << "the newest frame before the limit survives";
    }
    EXPECT_TRUE(db().rows("PRAGMA foreign_key_check").empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RetentionBoundary,
    ::testing::Values(
        BoundaryCase{"EmptyStore", {"DELETE FROM observation_changes", "DELETE FROM observations"}, std::nullopt},
        BoundaryCase{"OnlyTheLastDay",
                     {"DELETE FROM observation_changes WHERE frame_id<=49", "DELETE FROM observations WHERE id<=49"},
                     std::nullopt},
        BoundaryCase{"OneDayBeforeTheNewestFrame", {}, 47},
        BoundaryCase{"TheNewestIntervalKeepsItsFrames",
                     {"INSERT INTO activity_intervals VALUES('i','t',B+40*3600,B+41*3600,x'7b7d')"}, 39},
        BoundaryCase{"APendingFrame", {"UPDATE observations SET status='pending' WHERE id=31"}, 29},
        BoundaryCase{"APendingFrameAndTheIntervalItMayExtend",
                     {"UPDATE observations SET status='pending' WHERE id=31",
                      "INSERT INTO activity_intervals VALUES('i','t',B+20*3600,B+21*3600,x'7b7d')",
                      "INSERT INTO activity_intervals VALUES('j','t',B+50*3600,B+51*3600,x'7b7d')"},
                     19},
        BoundaryCase{"AnOpenAttemptAndTheFrameValidAtItsStart",
                     {"UPDATE observations SET valid_through=B+36*3600 WHERE id=36",
                      "INSERT INTO assessments(id,start,end,payload) VALUES('a',B+35.5*3600,NULL,x'7b7d')"},
                     34},
        BoundaryCase{"AnAttemptClosedWithinTheHourAndNotSettled",
                     {"INSERT INTO assessments(id,start,end,payload) VALUES('a',B+33*3600,B+71.5*3600,x'7b7d')"},
                     32},
        BoundaryCase{"ASettledAttemptHoldsNothing",
                     {"INSERT INTO assessments(id,start,end,payload) VALUES('a',B+33*3600,B+71.5*3600,x'7b7d')",
                      "INSERT INTO assessment_results(id,payload) VALUES('a',x'7b7d')"},
                     47},
        BoundaryCase{"ALaggingCursorHoldsUnconsumedChanges",
                     {"UPDATE consumer_cursors SET sequence=10 WHERE name='activity'"}, 9}),
    [](const ::testing::TestParamInfo<BoundaryCase>& info) { return std::string(info.param.name); });

TEST(Retention, AStepKeepsSightingsAndWhatKeptFramesStillUseAndDeletesTheRest) {
    RetentionScene scene;
    layDependants(scene);
    SQLite& db = scene.db();
    Retention retention(db, scene.proofs());

    StatementLog log;
    const std::int64_t deleted =
        StoreProbe::write(*scene.store, [&] { return retention.step(Platform::Instant::fromUnix(sceneStart), 2000); });
    EXPECT_EQ(deleted, 2);

    const auto column = [&db](const std::string& sql) { return quotedRows(db, {"v"}, sql); };
    using Rows = std::vector<std::string>;
    EXPECT_EQ(column("FROM (SELECT id AS v FROM observations ORDER BY id)"), (Rows{"3", "4"}));
    EXPECT_EQ(column("FROM (SELECT id AS v FROM parse_runs ORDER BY id)"), (Rows{"'r1'", "'r3'"}));
    EXPECT_EQ(column("FROM (SELECT run_id||'/'||local_id AS v FROM run_items ORDER BY run_id,local_id)"),
              (Rows{"'1/a'", "'3/a'", "'3/c'"}));
    EXPECT_EQ(column("FROM (SELECT sequence AS v FROM item_versions ORDER BY sequence)"), (Rows{"1", "4", "5"}));
    EXPECT_EQ(column("FROM (SELECT id AS v FROM semantic_contents ORDER BY id)"), (Rows{"2", "3"}));
    EXPECT_EQ(column("FROM (SELECT id AS v FROM observation_texts ORDER BY id)"), (Rows{"2"}));
    EXPECT_EQ(quotedRows(db, {"frame_id", "task_id"}, "FROM task_sightings"), (Rows{"1,'t'"}));
    EXPECT_EQ(column("FROM (SELECT id AS v FROM tasks)"), (Rows{"'t'"}));
    for (std::string_view table : Retention::perFrameTables) {
        EXPECT_TRUE(db.rows("SELECT frame_id FROM " + std::string(table) + " WHERE frame_id IN (1,2)").empty())
            << table;
    }
    EXPECT_TRUE(db.rows("SELECT frame_id FROM raw_expiries").empty());
    EXPECT_TRUE(db.rows("PRAGMA foreign_key_check").empty());

    // Each id list is one bound text: no statement carries a value of its own.
    for (const auto& entry : log.entries) {
        if (entry.sql.find("json_each") == std::string::npos) continue;
        ASSERT_FALSE(entry.arguments.empty()) << entry.sql;
        EXPECT_NE(entry.arguments.back().asText(), nullptr) << entry.sql;
    }
    EXPECT_TRUE(log.ran("DELETE FROM observations WHERE id IN (SELECT value FROM json_each(?))"));
}

TEST(Retention, IdListsAreCompactJsonArrays) {
    EXPECT_EQ(*Retention::list(std::vector<std::int64_t>{3, -1, 9007199254740993}).asText(),
              "[3,-1,9007199254740993]");
    EXPECT_EQ(*Retention::list(std::vector<std::string>{"a", "q\"')--"}).asText(), R"(["a","q\"')--"])");
    EXPECT_EQ(*Retention::list(std::vector<std::string>{}).asText(), "[]");
}

TEST(Retention, AnUndecodableClosedAttemptStopsTheStepAndDeletesNothing) {
    RetentionScene scene;
    layDependants(scene);
    scene.db().rows("INSERT INTO assessments(id,start,end,payload) VALUES('a',1,2,x'7b')");
    const auto before = scene.snapshot();
    Retention retention(scene.db(), scene.proofs());
    EXPECT_ANY_THROW(
        StoreProbe::write(*scene.store, [&] { return retention.step(Platform::Instant::fromUnix(sceneStart), 10); }));
    EXPECT_EQ(scene.snapshot(), before);
}
