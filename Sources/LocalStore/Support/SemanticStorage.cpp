#include "LocalStore/Support/SemanticStorage.hpp"

#include "LocalStore/Database/SQLite.hpp"
#include "LocalStore/Database/StoredJson.hpp"
#include "LocalStore/Support/StoredText.hpp"
#include "Platform/Foundation/Json.hpp"

namespace LocalStore {

namespace {

constexpr std::int64_t semanticStorageUpgradeBatch = 128;

Platform::Bytes bytes(std::string_view text) {
    const Platform::ByteView view = Platform::bytesOf(text);
    return Platform::Bytes(view.begin(), view.end());
}

SQLValue textValue(const std::optional<std::string>& text) { return text ? SQLValue::text(*text) : SQLValue::null(); }

// The item as a content row stores it: no parent, no source nodes.
semantic::SemanticItem storedItem(semantic::SemanticItem item) {
    item.parentLocalID.reset();
    item.sourceNodes.clear();
    return item;
}

void appendField(Platform::ByteBuilder& builder, const std::optional<std::string>& text) {
    if (!text) {
        builder.appendU8(0).appendU64(0);
        return;
    }
    builder.appendU8(1).appendField(*text);
}

// The value of a text column; absent when it is NULL or not text.
std::optional<std::string> columnText(const SQLRow& row, std::string_view column) { return row.string(column); }

bool hasColumn(SQLite& db, std::string_view tableInfo, std::string_view column) {
    for (const SQLRow& row : db.rows(tableInfo)) {
        if (row.string("name") == column) return true;
    }
    return false;
}

}  // namespace

std::string SemanticStorage::payload(const semantic::SemanticItem& item) {
    return Platform::Json::dump(storedItem(item).toJson());
}

Platform::Sha256Digest SemanticStorage::fingerprint(Platform::ByteView payload, const Texts& texts) {
    Platform::ByteBuilder builder;
    builder.appendU8(1).appendField(payload);
    appendField(builder, texts.title);
    appendField(builder, texts.body);
    appendField(builder, texts.actor);
    appendField(builder, texts.status);
    appendField(builder, texts.metadataJSON);
    return builder.sha256();
}

std::int64_t SemanticStorage::write(const std::string& version, const std::string& entity,
                                    const semantic::SemanticItem& item) {
    const auto existing = db_->rows("SELECT sequence FROM item_versions WHERE id=?", {SQLValue::text(version)});
    if (!existing.empty()) return existing.front().integer("sequence");

    semantic::SemanticItem stored = storedItem(item);
    const Platform::Bytes full = bytes(Platform::Json::dump(stored.toJson()));

    nlohmann::json metadata = Platform::Json::object();
    for (const auto& [key, value] : stored.metadata) metadata[key] = value;
    const Texts texts{
        .title = StoredText::cutAtNul(stored.title),
        .body = StoredText::cutAtNul(stored.body),
        .actor = StoredText::cutAtNul(stored.actor),
        .status = StoredText::cutAtNul(stored.status),
        .metadataJSON = StoredText::cutAtNul(std::optional<std::string>(Platform::Json::dump(metadata))),
    };

    std::optional<Platform::Bytes> residual;
    if (stored.body && stored.body->find('\0') == std::string::npos) {
        stored.body.reset();
        residual = bytes(Platform::Json::dump(stored.toJson()));
    }

    const std::int64_t content = intern(full, residual, texts);
    db_->rows("INSERT INTO item_versions(id,entity_id,content_id,payload) VALUES(?,?,?,X'')",
              {SQLValue::text(version), SQLValue::text(entity), SQLValue::integer(content)});
    return db_->lastInsertRowID();
}

std::int64_t SemanticStorage::intern(const Platform::Bytes& payload, const std::optional<Platform::Bytes>& residual,
                                     const Texts& texts) {
    const Platform::Sha256Digest digest = fingerprint(Platform::ByteView(payload), texts);
    const SQLValue key = SQLValue::blob(Platform::Bytes(digest.begin(), digest.end()));
    const auto rows = db_->rows(
        "SELECT id,payload,payload_format,title,body,actor,status,metadata_json FROM semantic_contents "
        "WHERE fingerprint=?",
        {key});
    if (!rows.empty()) {
        const SQLRow& row = rows.front();
        const bool residualRow = row.integer("payload_format") == 1;
        const std::optional<Platform::Bytes> expected = residualRow ? residual : std::optional(payload);
        const SQLValue* stored = row.value("payload");
        const std::optional<Platform::Bytes> found =
            stored && stored->asBlob() ? std::optional(*stored->asBlob()) : std::nullopt;
        const bool same = found == expected && columnText(row, "title") == texts.title &&
                          columnText(row, "body") == texts.body && columnText(row, "actor") == texts.actor &&
                          columnText(row, "status") == texts.status &&
                          columnText(row, "metadata_json") == texts.metadataJSON;
        if (!same) throw StoreError::detected(19, "Semantic content fingerprint collision");
        return row.integer("id");
    }

    db_->rows("INSERT INTO semantic_contents(fingerprint,payload,payload_format,title,body,actor,status,"
              "metadata_json) VALUES(?,?,?,?,?,?,?,?)",
              {key, SQLValue::blob(residual ? *residual : payload), SQLValue::integer(residual ? 1 : 0),
               textValue(texts.title), textValue(texts.body), textValue(texts.actor), textValue(texts.status),
               textValue(texts.metadataJSON)});
    return db_->lastInsertRowID();
}

semantic::SemanticItem SemanticStorage::item(const SQLRow& row) {
    semantic::SemanticItem item = decodedJson<semantic::SemanticItem>(row, "payload");
    if (row.integer("payload_format") == 1) item.body = row.string("content_body");
    return item;
}

void SemanticStorage::upgradePayloadFormat() {
    if (hasColumn(*db_, "PRAGMA table_info(semantic_contents)", "payload_format")) return;
    db_->rows("ALTER TABLE semantic_contents ADD COLUMN payload_format INTEGER NOT NULL DEFAULT 0");
}

void SemanticStorage::upgrade() {
    for (std::string_view statement : {
             "DROP TRIGGER IF EXISTS item_versions_ai",
             "DROP TRIGGER IF EXISTS item_versions_ad",
             "DROP TRIGGER IF EXISTS semantic_contents_ai",
             "DROP TRIGGER IF EXISTS semantic_contents_ad",
             "DROP TABLE IF EXISTS item_versions_fts",
         }) {
        db_->rows(statement);
    }
    if (!hasColumn(*db_, "PRAGMA table_info(item_versions)", "content_id")) {
        db_->rows("ALTER TABLE item_versions ADD COLUMN content_id INTEGER REFERENCES semantic_contents(id)");
    }

    constexpr std::string_view select =
        "SELECT rowid AS sequence,payload,title,body,actor,status,metadata_json FROM item_versions "
        "WHERE content_id IS NULL";
    const std::string order = " ORDER BY rowid LIMIT " + std::to_string(semanticStorageUpgradeBatch);
    std::optional<std::int64_t> after;
    for (;;) {
        const auto rows = after ? db_->rows(std::string(select) + " AND rowid>?" + order, {SQLValue::integer(*after)})
                                : db_->rows(std::string(select) + order);
        if (rows.empty()) break;
        for (const SQLRow& row : rows) {
            const Texts texts{
                .title = row.string("title"),
                .body = row.string("body"),
                .actor = row.string("actor"),
                .status = row.string("status"),
                .metadataJSON = row.string("metadata_json"),
            };
            const std::int64_t content = intern(row.data("payload"), std::nullopt, texts);
            db_->rows("UPDATE item_versions SET content_id=?,payload=X'',title=NULL,body=NULL,actor=NULL,"
                      "status=NULL,metadata_json=NULL WHERE rowid=?",
                      {SQLValue::integer(content), SQLValue::integer(row.integer("sequence"))});
        }
        after = rows.back().integer("sequence");
    }

    if (!db_->rows("SELECT id FROM item_versions WHERE content_id IS NULL LIMIT 1").empty()) {
        throw StoreError::detected(19, "Missing semantic content after upgrade");
    }
}

}  // namespace LocalStore
