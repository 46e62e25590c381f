#include "LocalStore/Database/SemanticLinks.hpp"

#include "LocalStore/Database/SQLite.hpp"

#include <cstdint>
#include <stdexcept>

namespace LocalStore {

namespace {

// In the order their rows are counted and their copies are checked.
constexpr std::array<std::string_view, 5> linkTables{"parse_runs", "item_versions", "run_items", "sources",
                                                     "actors"};

// Each copy statement fills the compact copy of one table; runs and versions are copied first, so
// that the rows referring to them find their sequences.
constexpr std::array<std::string_view, 5> copyStatements{
    "INSERT INTO compact_parse_runs(sequence,id,parser_id,parser_version,status,failure) "
    "SELECT rowid,id,parser_id,parser_version,status,failure FROM parse_runs",
    "INSERT INTO compact_item_versions(sequence,id,entity_id,content_id,payload,title,body,actor,status,"
    "metadata_json) SELECT rowid,id,entity_id,content_id,payload,title,body,actor,status,metadata_json "
    "FROM item_versions",
    "INSERT INTO compact_run_items(rowid,run_id,ordinal,local_id,parent_id,version_id) "
    "SELECT i.rowid,r.sequence,i.ordinal,i.local_id,i.parent_id,v.sequence FROM run_items i "
    "JOIN compact_parse_runs r ON r.id=i.run_id JOIN compact_item_versions v ON v.id=i.version_id",
    "INSERT INTO compact_sources(rowid,run_id,local_id,node_id,ordinal) "
    "SELECT s.rowid,r.sequence,s.local_id,s.node_id,s.ordinal FROM sources s "
    "JOIN compact_parse_runs r ON r.id=s.run_id",
    "INSERT INTO compact_actors(id,version_id,name) SELECT a.id,v.sequence,a.name FROM actors a "
    "JOIN compact_item_versions v ON v.id=a.version_id",
};

std::string concat(std::initializer_list<std::string_view> parts) {
    std::string text;
    for (std::string_view part : parts) text += part;
    return text;
}

std::int64_t count(SQLite& db, std::string_view table) {
    auto rows = db.rows(concat({"SELECT COUNT(*) AS n FROM ", table}));
    return rows.empty() ? 0 : rows.front().integer("n");
}

}  // namespace

std::vector<std::string> SemanticLinks::schema(bool compact, std::string_view prefix) {
    if (prefix != livePrefix && prefix != compactPrefix) throw std::invalid_argument("unknown link table prefix");

    const std::string runs = concat({prefix, "parse_runs"});
    const std::string versions = concat({prefix, "item_versions"});
    const std::string_view key =
        compact ? "sequence INTEGER PRIMARY KEY,id TEXT UNIQUE NOT NULL" : "id TEXT PRIMARY KEY";
    auto reference = [compact](const std::string& table) {
        return compact ? concat({"INTEGER NOT NULL REFERENCES ", table, "(sequence)"})
                       : concat({"TEXT NOT NULL REFERENCES ", table, "(id)"});
    };
    const std::string runReference = reference(runs);
    const std::string versionReference = reference(versions);
    const std::string sourceRun = compact ? runReference : std::string("TEXT NOT NULL");

    return {
        concat({"CREATE TABLE IF NOT EXISTS ", runs, "(", key,
                ",parser_id TEXT,parser_version TEXT,status TEXT NOT NULL,failure TEXT)"}),
        concat({"CREATE TABLE IF NOT EXISTS ", versions, "(", key,
                ",entity_id TEXT NOT NULL,content_id INTEGER NOT NULL REFERENCES semantic_contents(id),"
                "payload BLOB NOT NULL,title TEXT,body TEXT,actor TEXT,status TEXT,metadata_json TEXT)"}),
        concat({"CREATE TABLE IF NOT EXISTS ", prefix, "run_items(run_id ", runReference,
                ",ordinal INTEGER NOT NULL,local_id TEXT NOT NULL,parent_id TEXT,version_id ", versionReference,
                ",PRIMARY KEY(run_id,local_id))"}),
        concat({"CREATE TABLE IF NOT EXISTS ", prefix, "sources(run_id ",
                sourceRun,
                ",local_id TEXT NOT NULL,node_id INTEGER NOT NULL,ordinal INTEGER NOT NULL,"
                "PRIMARY KEY(run_id,local_id,ordinal))"}),
        concat({"CREATE TABLE IF NOT EXISTS ", prefix, "actors(id INTEGER PRIMARY KEY,version_id ",
                versionReference, " UNIQUE,name TEXT NOT NULL)"}),
    };
}

void SemanticLinks::upgrade() {
    for (const SQLRow& column : db_.rows("PRAGMA table_info(parse_runs)")) {
        if (column.string("name") == "sequence") return;
    }

    auto setting = db_.rows("PRAGMA legacy_alter_table");
    const std::int64_t legacyAlterTable = setting.empty() ? 0 : setting.front().integer("legacy_alter_table");
    db_.rows("PRAGMA legacy_alter_table=OFF");
    auto restore = [&] {
        try {
            db_.rows("PRAGMA legacy_alter_table=" + std::to_string(legacyAlterTable));
        } catch (...) {
        }
    };
    try {
        rebuild();
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

void SemanticLinks::rebuild() {
    std::array<std::int64_t, linkTables.size()> counts{};
    for (std::size_t i = 0; i < linkTables.size(); ++i) counts[i] = count(db_, linkTables[i]);

    for (const std::string& statement : schema(true, compactPrefix)) db_.rows(statement);
    for (std::string_view statement : copyStatements) db_.rows(statement);

    for (std::size_t i = 0; i < linkTables.size(); ++i) {
        if (count(db_, concat({compactPrefix, linkTables[i]})) != counts[i]) {
            throw StoreError::detected(19, concat({"Missing semantic link during upgrade: ", linkTables[i]}));
        }
    }

    // Rows that refer to others go first.
    for (std::string_view table : {"actors", "sources", "run_items", "item_versions", "parse_runs"}) {
        db_.rows(concat({"DROP TABLE ", table}));
    }
    // With legacy_alter_table off, the references between the copies follow the renames.
    for (std::string_view table : linkTables) {
        db_.rows(concat({"ALTER TABLE ", compactPrefix, table, " RENAME TO ", table}));
    }
    db_.rows("CREATE INDEX run_versions ON run_items(version_id)");

    if (!db_.rows("PRAGMA foreign_key_check").empty()) {
        throw StoreError::detected(19, "Invalid semantic reference after upgrade");
    }
}

}  // namespace LocalStore
