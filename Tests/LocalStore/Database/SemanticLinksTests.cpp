#include "LocalStore/Database/SemanticLinks.hpp"

#include "LocalStore/Database/DatabaseSchema.hpp"

#include "DatabaseTestSupport.hpp"

#include <gtest/gtest.h>

using namespace LocalStore;
using namespace LocalStore::Testing;

namespace {

// Legacy link tables as a file of version 107 has them, with two runs, two versions, three run
// items, a source and an actor. The legacy row ids differ from the insertion order on purpose.
void makeLegacyLinks(SQLite& db) {
    db.rows("PRAGMA synchronous=OFF");
    for (const std::string& statement : DatabasePreparation::schema()) {
        if (statement.find("semantic_contents(") != std::string::npos && statement.rfind("CREATE TABLE", 0) == 0) {
            db.rows(statement);
        }
    }
    for (const std::string& statement : SemanticLinks::schema(false, SemanticLinks::livePrefix)) db.rows(statement);
    db.rows("CREATE INDEX IF NOT EXISTS run_versions ON run_items(version_id)");
    db.rows("INSERT INTO semantic_contents(id,fingerprint,payload) VALUES(1,x'01',x'7b7d'),(2,x'02',x'7b7d')");
    db.rows("INSERT INTO parse_runs(rowid,id,parser_id,parser_version,status,failure) "
            "VALUES(9,'r2',NULL,NULL,'empty',NULL),(5,'r1','p','1','handled','f')");
    db.rows("INSERT INTO item_versions(rowid,id,entity_id,content_id,payload,title) "
            "VALUES(4,'v2','e2',2,x'',NULL),(3,'v1','e1',1,x'','T')");
    db.rows("INSERT INTO run_items(run_id,ordinal,local_id,parent_id,version_id) "
            "VALUES('r1',0,'a',NULL,'v1'),('r1',1,'b','a','v2'),('r2',0,'a',NULL,'v2')");
    db.rows("INSERT INTO sources(run_id,local_id,node_id,ordinal) VALUES('r1','a',7,0)");
    db.rows("INSERT INTO actors(id,version_id,name) VALUES(1,'v1','Ann')");
}

std::vector<std::string> rowsOf(SQLite& db, const std::string& table, const std::string& order = "rowid") {
    std::vector<std::string> columns = {"rowid"};
    for (const auto& column : columnsOf(db, table)) columns.push_back(column);
    return quotedRows(db, columns, "FROM " + table + " ORDER BY " + order);
}

StoreError upgradeFailure(SQLite& db) {
    try {
        SemanticLinks(db).upgrade();
    } catch (const StoreError& error) {
        return error;
    }
    ADD_FAILURE() << "the upgrade succeeded";
    return StoreError::detected(0, "none");
}

}  // namespace

TEST(SemanticLinks, UpgradeKeepsEveryLinkInTheCompactForm) {
    TemporaryDirectory directory;
    SQLite db = connect(directory / "links.sqlite");
    db.rows("PRAGMA foreign_keys=ON");
    makeLegacyLinks(db);
    db.rows("PRAGMA legacy_alter_table=ON");

    db.rows("BEGIN IMMEDIATE");
    SemanticLinks(db).upgrade();
    db.rows("COMMIT");

    // rowid first, then every column.
    EXPECT_EQ(rowsOf(db, "parse_runs"),
              (std::vector<std::string>{"5,5,'r1','p','1','handled','f'", "9,9,'r2',NULL,NULL,'empty',NULL"}));
    EXPECT_EQ(rowsOf(db, "item_versions"),
              (std::vector<std::string>{"3,3,'v1','e1',1,X'','T',NULL,NULL,NULL,NULL",
                                        "4,4,'v2','e2',2,X'',NULL,NULL,NULL,NULL,NULL"}));
    EXPECT_EQ(rowsOf(db, "run_items"),
              (std::vector<std::string>{"1,5,0,'a',NULL,3", "2,5,1,'b','a',4", "3,9,0,'a',NULL,4"}));
    EXPECT_EQ(rowsOf(db, "sources"), std::vector<std::string>{"1,5,'a',7,0"});
    EXPECT_EQ(rowsOf(db, "actors"), std::vector<std::string>{"1,1,3,'Ann'"});

    // The references follow the renames; nothing of the copies is left.
    EXPECT_EQ(texts(db, "SELECT \"table\"||'.'||\"to\" AS target FROM pragma_foreign_key_list('run_items') "
                        "ORDER BY \"table\"",
                    "target"),
              (std::vector<std::string>{"item_versions.sequence", "parse_runs.sequence"}));
    EXPECT_EQ(texts(db, "SELECT \"table\"||'.'||\"to\" AS target FROM pragma_foreign_key_list('actors')", "target"),
              std::vector<std::string>{"item_versions.sequence"});
    EXPECT_TRUE(db.rows("SELECT name FROM sqlite_master WHERE name LIKE 'compact%'").empty());
    EXPECT_EQ(texts(db, "SELECT tbl_name FROM sqlite_master WHERE name='run_versions'", "tbl_name"),
              std::vector<std::string>{"run_items"});
    EXPECT_TRUE(db.rows("PRAGMA foreign_key_check").empty());
    EXPECT_EQ(integerOf(db, "PRAGMA legacy_alter_table", "legacy_alter_table"), 1);

    // Compact tables are left alone.
    StatementLog log;
    SemanticLinks(db).upgrade();
    EXPECT_EQ(log.statements(), std::vector<std::string>{"PRAGMA table_info(parse_runs)"});
}

TEST(SemanticLinks, AMissingLinkFailsAndTheTransactionKeepsTheLegacyTables) {
    struct Case {
        const char* broken;
        const char* table;
    };
    const Case cases[] = {
        {"INSERT INTO run_items(run_id,ordinal,local_id,version_id) VALUES('r3',0,'z','v1')", "run_items"},
        {"INSERT INTO run_items(run_id,ordinal,local_id,version_id) VALUES('r1',5,'z','v9')", "run_items"},
        {"INSERT INTO sources(run_id,local_id,node_id,ordinal) VALUES('r3','a',1,0)", "sources"},
        {"INSERT INTO actors(id,version_id,name) VALUES(2,'v9','Bo')", "actors"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.broken);
        TemporaryDirectory directory;
        SQLite db = connect(directory / "links.sqlite");
        makeLegacyLinks(db);
        db.rows(c.broken);
        db.rows("PRAGMA legacy_alter_table=ON");
        auto snapshot = [&] {
            auto lines = quotedRows(db, {"type", "name", "sql"}, "FROM sqlite_master ORDER BY name");
            for (const char* table : {"parse_runs", "item_versions", "run_items", "sources", "actors"}) {
                for (const auto& row : rowsOf(db, table)) lines.push_back(table + (": " + row));
            }
            return lines;
        };
        const auto before = snapshot();

        db.rows("BEGIN IMMEDIATE");
        StoreError error = upgradeFailure(db);
        db.rows("ROLLBACK");
        EXPECT_EQ(error.sqliteCode(), 19);
        EXPECT_EQ(error.sqliteMessage(), std::string("Missing semantic link during upgrade: ") + c.table);
        EXPECT_EQ(error.extendedCode(), std::nullopt);
        EXPECT_EQ(integerOf(db, "PRAGMA legacy_alter_table", "legacy_alter_table"), 1);
        EXPECT_EQ(snapshot(), before);
    }
}

TEST(SemanticLinks, ABrokenReferenceAfterTheRebuildFails) {
    TemporaryDirectory directory;
    SQLite db = connect(directory / "links.sqlite");
    makeLegacyLinks(db);
    db.rows("UPDATE item_versions SET content_id=99 WHERE id='v2'");

    db.rows("BEGIN IMMEDIATE");
    StoreError error = upgradeFailure(db);
    db.rows("ROLLBACK");
    EXPECT_EQ(error.sqliteCode(), 19);
    EXPECT_EQ(error.sqliteMessage(), "Invalid semantic reference after upgrade");
    EXPECT_EQ(integerOf(db, "PRAGMA legacy_alter_table", "legacy_alter_table"), 0);
    EXPECT_EQ(integerOf(db, "SELECT COUNT(*) AS n FROM pragma_table_info('parse_runs') WHERE name='sequence'", "n"), 0);
}
