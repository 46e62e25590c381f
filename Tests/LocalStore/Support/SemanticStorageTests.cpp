#include "LocalStore/Support/SemanticStorage.hpp"

#include "LocalStore/Database/DatabasePreparation.hpp"
#include "LocalStore/Database/DatabaseTestSupport.hpp"
#include "Platform/Foundation/CodingError.hpp"
#include "Platform/Foundation/Hex.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace LocalStore {
namespace {

using namespace Testing;

semantic::SemanticItem sampleItem() {
    semantic::SemanticItem item;
    item.localID = "m1";
    item.parentLocalID = "p";
    item.kind = semantic::SemanticKind::message;
    item.itemKey = "k";
    item.identityQuality = semantic::IdentityQuality::stable;
    item.title = "Hello";
    item.body = "World";
    item.actor = "Ann";
    item.occurredAt = "2024-01-01T00:00:00Z";
    item.timestampPrecision = "minute";
    item.status = "read";
    item.metadata = {{"b", "2"}, {"a", "1"}};
    item.sourceNodes = {semantic::NodeId(3), semantic::NodeId(4)};
    return item;
}

// The item as a content row gives it back: no parent, no source nodes.
semantic::SemanticItem stored(semantic::SemanticItem item) {
    item.parentLocalID.reset();
    item.sourceNodes.clear();
    return item;
}

std::string hex(const Platform::Bytes& bytes) { return Platform::Hex::encode(bytes); }

class SemanticStorageTest : public ::testing::Test {
protected:
    SemanticStorageTest()
        : prepared_(DatabasePreparation::open({.url = directory_ / "activity.sqlite"})),
          db(*prepared_.db),
          storage(db) {}

    // The version row joined to its content, as the version reads select it.
    SQLRow versionRow(const std::string& version) {
        auto rows = db.rows("SELECT c.payload,c.payload_format,c.body AS content_body FROM item_versions v "
                            "JOIN semantic_contents c ON c.id=v.content_id WHERE v.id=?",
                            {SQLValue::text(version)});
        if (rows.empty()) throw std::runtime_error("no version " + version);
        return rows.front();
    }

    std::vector<std::string> contents() {
        return quotedRows(db, {"id", "hex(fingerprint)", "payload", "payload_format", "title", "body", "actor",
                               "status", "metadata_json"},
                          "FROM semantic_contents ORDER BY id");
    }
    std::vector<std::string> versions() {
        return quotedRows(db, {"sequence", "id", "entity_id", "content_id", "payload", "title", "body", "actor",
                               "status", "metadata_json"},
                          "FROM item_versions ORDER BY sequence");
    }

    TemporaryDirectory directory_;
    PreparedDatabase prepared_;
    SQLite& db;
    SemanticStorage storage;
};

TEST(SemanticStorageFingerprint, FollowsTheFieldLayout) {
    using Texts = SemanticStorage::Texts;
    struct Case {
        std::string name;
        Texts texts;
        std::string digest;
    };
    const std::vector<Case> cases{
        {"every text absent", {}, "f175340c8337011e00d157c012f3d5770d968ffe6e82287ad205c18eac27b6ed"},
        {"a title and empty metadata",
         {.title = "T", .metadataJSON = "{}"},
         "d96e9c94cdee6265f7dd1bb0df8825717823ff2349db49e7a499afb4284ce533"},
        {"an empty title is not an absent one",
         {.title = ""},
         "130ecdacf8cf86c593695751be1773969e7ad0b37ad473a01eaae0fa5bbc6f79"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Platform::digestHex(SemanticStorage::fingerprint(Platform::bytesOf("{}"), c.texts)), c.digest);
    }
}

TEST_F(SemanticStorageTest, StoresAGoldenItem) {
    const std::string payload =
        R"({"actor":"Ann","body":"World","identity_quality":"stable","item_key":"k","kind":"message",)"
        R"("local_id":"m1","metadata":{"a":"1","b":"2"},"occurred_at":"2024-01-01T00:00:00Z","source_nodes":[],)"
        R"("status":"read","timestamp_precision":"minute","title":"Hello"})";
    EXPECT_EQ(SemanticStorage::payload(sampleItem()), payload);

    const std::int64_t sequence = storage.write("v1", "e1", sampleItem());
    EXPECT_EQ(versions(), std::vector<std::string>{std::to_string(sequence) + ",'v1','e1',1,X'',NULL,NULL,NULL,NULL,NULL"});

    const auto rows = db.rows("SELECT fingerprint,payload,payload_format,title,body,actor,status,metadata_json "
                              "FROM semantic_contents");
    ASSERT_EQ(rows.size(), 1u);
    const SQLRow& row = rows.front();
    // The fingerprint covers the full payload although the row keeps the residual one.
    EXPECT_EQ(hex(row.data("fingerprint")), "360edb1d77820a8fa6545fbaef2ad913b4af281b1d80ff4a295c75e629d27d73");
    const Platform::Bytes residual = row.data("payload");
    EXPECT_EQ(std::string(residual.begin(), residual.end()),
              R"({"actor":"Ann","identity_quality":"stable","item_key":"k","kind":"message","local_id":"m1",)"
              R"("metadata":{"a":"1","b":"2"},"occurred_at":"2024-01-01T00:00:00Z","source_nodes":[],)"
              R"("status":"read","timestamp_precision":"minute","title":"Hello"})");
    EXPECT_EQ(row.integer("payload_format"), 1);
    EXPECT_EQ(row.string("title"), "Hello");
    EXPECT_EQ(row.string("body"), "World");
    EXPECT_EQ(row.string("actor"), "Ann");
    EXPECT_EQ(row.string("status"), "read");
    EXPECT_EQ(row.string("metadata_json"), R"({"a":"1","b":"2"})");

    EXPECT_EQ(SemanticStorage::item(versionRow("v1")), stored(sampleItem()));
}

TEST_F(SemanticStorageTest, AVersionStandsForOneContentAndContentsAreShared) {
    const std::int64_t first = storage.write("v1", "e1", sampleItem());
    semantic::SemanticItem changed = sampleItem();
    changed.title = "Another";
    // A version id stored before keeps its content: nothing is read from the item.
    EXPECT_EQ(storage.write("v1", "e9", changed), first);
    EXPECT_EQ(integerOf(db, "SELECT COUNT(*) AS n FROM item_versions", "n"), 1);

    // The same content under another version (its parent and source nodes are not content).
    semantic::SemanticItem moved = sampleItem();
    moved.parentLocalID = "q";
    moved.sourceNodes = {semantic::NodeId(9)};
    const std::int64_t second = storage.write("v2", "e1", moved);
    EXPECT_NE(second, first);
    EXPECT_EQ(integerOf(db, "SELECT COUNT(*) AS n FROM semantic_contents", "n"), 1);
    EXPECT_EQ(integerOf(db, "SELECT COUNT(DISTINCT content_id) AS n FROM item_versions", "n"), 1);

    storage.write("v3", "e1", changed);
    EXPECT_EQ(integerOf(db, "SELECT COUNT(*) AS n FROM semantic_contents", "n"), 2);
}

TEST_F(SemanticStorageTest, PayloadFormatFollowsTheBody) {
    struct Case {
        std::string name;
        std::optional<std::string> body;
        std::int64_t format;
        std::optional<std::string> bodyColumn;
    };
    const std::vector<Case> cases{
        {"no body", std::nullopt, 0, std::nullopt},
        {"a body with NUL", std::string("before\0after", 12), 0, "before"},
        {"a body", "text", 1, "text"},
        {"an empty body", "", 1, ""},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        semantic::SemanticItem item = sampleItem();
        item.itemKey = "key " + std::to_string(n);
        item.body = c.body;
        const std::string version = "v" + std::to_string(n++);
        storage.write(version, "e", item);

        const auto rows = db.rows("SELECT c.payload_format,c.body FROM item_versions v JOIN semantic_contents c "
                                  "ON c.id=v.content_id WHERE v.id=?",
                                  {SQLValue::text(version)});
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows.front().integer("payload_format"), c.format);
        EXPECT_EQ(rows.front().string("body"), c.bodyColumn);
        // The whole body comes back, NUL included, from whichever form was stored.
        EXPECT_EQ(SemanticStorage::item(versionRow(version)), stored(item));
    }
}

TEST_F(SemanticStorageTest, TextsAreCutBeforeTheirFirstNul) {
    semantic::SemanticItem item = sampleItem();
    item.title = std::string("ti\0tle", 6);
    item.actor = std::string("\0", 1);
    item.metadata = {{"k", std::string("a\0b", 3)}};
    storage.write("v1", "e", item);
    const auto rows = db.rows("SELECT title,actor,metadata_json FROM semantic_contents");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows.front().string("title"), "ti");
    EXPECT_EQ(rows.front().string("actor"), "");
    // The JSON escapes the NUL, so nothing is cut from it.
    EXPECT_EQ(rows.front().string("metadata_json"), R"({"k":"a\u0000b"})");
    EXPECT_EQ(SemanticStorage::item(versionRow("v1")), stored(item));
}

TEST(SemanticStorageItem, ReadsTheRowItIsGiven) {
    const std::string residual = R"({"identity_quality":"derived","item_key":"k","kind":"page","local_id":"a",)"
                                 R"("metadata":{},"source_nodes":[]})";
    auto row = [&](std::optional<std::int64_t> format, std::optional<SQLValue> body) {
        SQLRow result;
        result.set("payload", SQLValue::blob(Platform::Bytes(residual.begin(), residual.end())));
        if (format) result.set("payload_format", SQLValue::integer(*format));
        if (body) result.set("content_body", *body);
        return result;
    };
    EXPECT_EQ(SemanticStorage::item(row(1, SQLValue::text("b"))).body, "b");
    EXPECT_EQ(SemanticStorage::item(row(1, SQLValue::null())).body, std::nullopt);
    EXPECT_EQ(SemanticStorage::item(row(1, std::nullopt)).body, std::nullopt);
    EXPECT_EQ(SemanticStorage::item(row(0, SQLValue::text("b"))).body, std::nullopt);
    EXPECT_EQ(SemanticStorage::item(row(std::nullopt, SQLValue::text("b"))).body, std::nullopt);

    SQLRow textPayload;
    textPayload.set("payload", SQLValue::text(residual));
    EXPECT_THROW(SemanticStorage::item(textPayload), Platform::DecodingError);
    EXPECT_THROW(SemanticStorage::item(SQLRow()), Platform::DecodingError);
}

// A stored row under the fingerprint of the content being written, with one column changed.
TEST_F(SemanticStorageTest, AFingerprintCollisionWritesNothing) {
    const semantic::SemanticItem item = sampleItem();
    const std::string full = SemanticStorage::payload(item);
    const SemanticStorage::Texts texts{.title = "Hello", .body = "World", .actor = "Ann", .status = "read",
                                       .metadataJSON = R"({"a":"1","b":"2"})"};
    const Platform::Sha256Digest digest = SemanticStorage::fingerprint(Platform::bytesOf(full), texts);
    const SQLValue fingerprint = SQLValue::blob(Platform::Bytes(digest.begin(), digest.end()));

    struct Case {
        std::string name;
        std::string column;
        SQLValue value;
    };
    const std::vector<Case> cases{
        {"another payload", "payload", SQLValue::blob(Platform::Bytes{'{', '}'})},
        {"a payload that is no blob", "payload", SQLValue::text("{}")},
        {"the full payload marked residual", "payload_format", SQLValue::integer(1)},
        {"another title", "title", SQLValue::text("Hello!")},
        {"a missing body", "body", SQLValue::null()},
        {"another actor", "actor", SQLValue::text("Bob")},
        {"a missing status", "status", SQLValue::null()},
        {"other metadata", "metadata_json", SQLValue::text("{}")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db.rows("DELETE FROM semantic_contents");
        db.rows("INSERT INTO semantic_contents(fingerprint,payload,payload_format,title,body,actor,status,"
                "metadata_json) VALUES(?,?,0,'Hello','World','Ann','read',?)",
                {fingerprint, SQLValue::blob(Platform::Bytes(full.begin(), full.end())),
                 SQLValue::text(*texts.metadataJSON)});
        db.rows("UPDATE semantic_contents SET " + c.column + "=?", {c.value});
        const auto before = contents();

        try {
            storage.write("v1", "e1", item);
            ADD_FAILURE() << "the collision went unnoticed";
        } catch (const StoreError& error) {
            EXPECT_EQ(error.sqliteCode(), 19);
            EXPECT_EQ(error.sqliteMessage(), "Semantic content fingerprint collision");
            EXPECT_EQ(error.extendedCode(), std::nullopt);
        }
        EXPECT_EQ(contents(), before);
        EXPECT_TRUE(versions().empty());
    }
}

// A content kept in full (as the upgrade of an older file keeps it) is the same content as the
// residual form a new write would store.
TEST_F(SemanticStorageTest, AFullPayloadRowIsSharedByANewWrite) {
    const semantic::SemanticItem item = sampleItem();
    const std::string full = SemanticStorage::payload(item);
    const SemanticStorage::Texts texts{.title = "Hello", .body = "World", .actor = "Ann", .status = "read",
                                       .metadataJSON = R"({"a":"1","b":"2"})"};
    const Platform::Sha256Digest digest = SemanticStorage::fingerprint(Platform::bytesOf(full), texts);
    db.rows("INSERT INTO semantic_contents(id,fingerprint,payload,payload_format,title,body,actor,status,metadata_json) "
            "VALUES(7,?,?,0,'Hello','World','Ann','read',?)",
            {SQLValue::blob(Platform::Bytes(digest.begin(), digest.end())),
             SQLValue::blob(Platform::Bytes(full.begin(), full.end())), SQLValue::text(*texts.metadataJSON)});

    storage.write("v1", "e1", item);
    EXPECT_EQ(integerOf(db, "SELECT content_id FROM item_versions WHERE id='v1'", "content_id"), 7);
    EXPECT_EQ(integerOf(db, "SELECT COUNT(*) AS n FROM semantic_contents", "n"), 1);
    EXPECT_EQ(SemanticStorage::item(versionRow("v1")), stored(item));
}

// A file whose item versions still hold their contents inline, as older versions wrote them.
class SemanticStorageUpgradeTest : public ::testing::Test {
protected:
    SemanticStorageUpgradeTest() : db(connect(directory_ / "legacy.sqlite")), storage(db) {
        for (const char* statement : {
                 "CREATE TABLE semantic_contents(id INTEGER PRIMARY KEY,fingerprint BLOB UNIQUE NOT NULL,"
                 "payload BLOB NOT NULL,title TEXT,body TEXT,actor TEXT,status TEXT,metadata_json TEXT,"
                 "payload_format INTEGER NOT NULL DEFAULT 0)",
                 "CREATE TABLE item_versions(id TEXT PRIMARY KEY,entity_id TEXT NOT NULL,payload BLOB NOT NULL,"
                 "title TEXT,body TEXT,actor TEXT,status TEXT,metadata_json TEXT)",
                 "CREATE TABLE item_versions_fts(title,body)",
                 "CREATE TRIGGER item_versions_ai AFTER INSERT ON item_versions BEGIN "
                 "INSERT INTO item_versions_fts(title,body) VALUES(new.title,new.body); END",
                 "CREATE TRIGGER semantic_contents_ad AFTER DELETE ON semantic_contents BEGIN SELECT 1; END",
             }) {
            db.rows(statement);
        }
    }

    // `count` versions; every third one shares the content of the one before it.
    void addLegacyVersions(int count) {
        db.rows("BEGIN");
        for (int n = 1; n <= count; ++n) {
            const int content = n - (n % 3 == 0 ? 1 : 0);
            const std::string payload = R"({"local_id":"l)" + std::to_string(content) + R"("})";
            db.rows("INSERT INTO item_versions(id,entity_id,payload,title,body,actor,status,metadata_json) "
                    "VALUES(?,'e',?,?,?,NULL,'s','{}')",
                    {SQLValue::text("v" + std::to_string(n)), SQLValue::blob(Platform::Bytes(payload.begin(), payload.end())),
                     SQLValue::text("t" + std::to_string(content)),
                     content % 2 == 0 ? SQLValue::text("b" + std::to_string(content)) : SQLValue::null()});
        }
        db.rows("COMMIT");
    }

    std::vector<std::string> dump() {
        std::vector<std::string> lines =
            quotedRows(db, {"rowid", "id", "content_id", "payload", "title", "body", "actor", "status", "metadata_json"},
                       "FROM item_versions ORDER BY rowid");
        for (const auto& line : quotedRows(db, {"id", "hex(fingerprint)", "payload", "payload_format", "title", "body",
                                                "actor", "status", "metadata_json"},
                                           "FROM semantic_contents ORDER BY id")) {
            lines.push_back(line);
        }
        for (const auto& line : texts(db, "SELECT type||' '||name AS entry FROM sqlite_master ORDER BY name", "entry")) {
            lines.push_back(line);
        }
        return lines;
    }

    TemporaryDirectory directory_;
    SQLite db;
    SemanticStorage storage;
};

TEST_F(SemanticStorageUpgradeTest, MovesInlineContentsInBatchesOnce) {
    addLegacyVersions(130);
    StatementLog log;
    // As preparation runs it: inside the caller's transaction.
    db.rows("BEGIN");
    storage.upgrade();
    db.rows("COMMIT");

    EXPECT_EQ(integerOf(db, "SELECT COUNT(*) AS n FROM item_versions WHERE content_id IS NULL OR payload!=X'' OR "
                            "title IS NOT NULL OR body IS NOT NULL OR status IS NOT NULL OR metadata_json IS NOT NULL",
                        "n"),
              0);
    // 130 versions, of which 43 repeat the content before them.
    EXPECT_EQ(integerOf(db, "SELECT COUNT(*) AS n FROM semantic_contents", "n"), 87);
    EXPECT_EQ(integerOf(db, "SELECT COUNT(*) AS n FROM item_versions v JOIN item_versions w "
                            "ON w.rowid=v.rowid-1 WHERE v.rowid%3=0 AND v.content_id=w.content_id",
                        "n"),
              43);
    EXPECT_EQ(texts(db, "SELECT name FROM sqlite_master WHERE type IN ('trigger','table') ORDER BY name", "name"),
              (std::vector<std::string>{"item_versions", "semantic_contents"}));

    // A converted content keeps its payload in full with the texts as they were stored.
    const auto rows = db.rows("SELECT c.payload,c.payload_format,c.title,c.body,c.actor,c.status,c.metadata_json "
                              "FROM item_versions v JOIN semantic_contents c ON c.id=v.content_id WHERE v.id='v2'");
    ASSERT_EQ(rows.size(), 1u);
    const Platform::Bytes payload = rows.front().data("payload");
    EXPECT_EQ(std::string(payload.begin(), payload.end()), R"({"local_id":"l2"})");
    EXPECT_EQ(rows.front().integer("payload_format"), 0);
    EXPECT_EQ(rows.front().string("title"), "t2");
    EXPECT_EQ(rows.front().string("body"), "b2");
    EXPECT_EQ(rows.front().value("actor")->kind(), SQLValue::Kind::null);
    EXPECT_EQ(rows.front().string("status"), "s");
    EXPECT_EQ(rows.front().string("metadata_json"), "{}");

    // Batches of 128 in row order, each after the last row of the one before, until one is empty.
    std::vector<std::vector<SQLValue>> batches;
    for (const auto& entry : log.entries) {
        if (entry.sql.rfind("SELECT rowid AS sequence", 0) == 0) batches.push_back(entry.arguments);
    }
    EXPECT_EQ(batches, (std::vector<std::vector<SQLValue>>{{}, {SQLValue::integer(128)}, {SQLValue::integer(130)}}));
    EXPECT_TRUE(log.ran("SELECT rowid AS sequence,payload,title,body,actor,status,metadata_json FROM item_versions "
                        "WHERE content_id IS NULL ORDER BY rowid LIMIT 128"));
    EXPECT_TRUE(log.ran("SELECT rowid AS sequence,payload,title,body,actor,status,metadata_json FROM item_versions "
                        "WHERE content_id IS NULL AND rowid>? ORDER BY rowid LIMIT 128"));

    // Again: nothing left to do.
    const auto after = dump();
    StatementLog again;
    storage.upgrade();
    EXPECT_EQ(dump(), after);
    for (const auto& entry : again.entries) EXPECT_EQ(entry.sql.rfind("ALTER", 0), std::string::npos) << entry.sql;
}

TEST_F(SemanticStorageUpgradeTest, AVersionLeftWithoutContentFailsTheUpgrade) {
    addLegacyVersions(3);
    db.rows("ALTER TABLE item_versions ADD COLUMN content_id INTEGER");
    db.rows("CREATE TRIGGER lose_content AFTER UPDATE OF content_id ON item_versions WHEN new.id='v2' "
            "BEGIN UPDATE item_versions SET content_id=NULL WHERE id='v2'; END");
    try {
        storage.upgrade();
        ADD_FAILURE() << "the upgrade passed";
    } catch (const StoreError& error) {
        EXPECT_EQ(error.sqliteCode(), 19);
        EXPECT_EQ(error.sqliteMessage(), "Missing semantic content after upgrade");
        EXPECT_EQ(error.extendedCode(), std::nullopt);
    }
}

TEST_F(SemanticStorageUpgradeTest, AddsThePayloadFormatOnce) {
    db.rows("DROP TABLE semantic_contents");
    db.rows("CREATE TABLE semantic_contents(id INTEGER PRIMARY KEY,fingerprint BLOB UNIQUE NOT NULL,"
            "payload BLOB NOT NULL,title TEXT,body TEXT,actor TEXT,status TEXT,metadata_json TEXT)");
    db.rows("INSERT INTO semantic_contents(fingerprint,payload,body) VALUES(X'01',X'7B7D','b')");
    storage.upgradePayloadFormat();
    EXPECT_EQ(quotedRows(db, {"payload_format", "body"}, "FROM semantic_contents"),
              std::vector<std::string>{"0,'b'"});

    const auto schema = texts(db, "SELECT sql FROM sqlite_master ORDER BY name", "sql");
    StatementLog again;
    storage.upgradePayloadFormat();
    EXPECT_EQ(again.statements(), std::vector<std::string>{"PRAGMA table_info(semantic_contents)"});
    EXPECT_EQ(texts(db, "SELECT sql FROM sqlite_master ORDER BY name", "sql"), schema);
}

// A new file runs both upgrades in its preparation; they find nothing to convert.
TEST(SemanticStorageUpgrade, ACurrentFileIsLeftAsItIs) {
    TemporaryDirectory directory;
    PreparedDatabase prepared = DatabasePreparation::open({.url = directory / "activity.sqlite"});
    SemanticStorage storage(*prepared.db);
    storage.write("v1", "e1", sampleItem());
    const auto before = quotedRows(*prepared.db, {"sequence", "id", "content_id", "payload"}, "FROM item_versions");
    const auto schema = texts(*prepared.db, "SELECT sql FROM sqlite_master ORDER BY name", "sql");
    storage.upgrade();
    storage.upgradePayloadFormat();
    EXPECT_EQ(quotedRows(*prepared.db, {"sequence", "id", "content_id", "payload"}, "FROM item_versions"), before);
    EXPECT_EQ(texts(*prepared.db, "SELECT sql FROM sqlite_master ORDER BY name", "sql"), schema);
}

}  // namespace
}  // namespace LocalStore
