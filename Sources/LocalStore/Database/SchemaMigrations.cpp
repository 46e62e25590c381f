#include "LocalStore/Database/SchemaMigrations.hpp"

#include "LocalStore/Database/DatabaseSchema.hpp"
#include "LocalStore/Database/Retention.hpp"
#include "LocalStore/Database/SQLite.hpp"
#include "LocalStore/Database/SemanticLinks.hpp"
#include "LocalStore/Activity/IntervalStorage.hpp"
#include "LocalStore/Focus/FocusProofs.hpp"
#include "LocalStore/Frames/EvidenceQueries.hpp"
#include "LocalStore/Support/ObservationTexts.hpp"
#include "LocalStore/Support/SemanticStorage.hpp"

#include <algorithm>
#include <string>

namespace LocalStore::SchemaMigrations {

namespace {

// `name` in double quotes, each double quote inside it written twice.
std::string quotedIdentifier(std::string_view name) {
    std::string quoted = "\"";
    for (char c : name) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

// An unversioned file holds only tables that count as empty (the version check made sure of that
// inside this transaction); each is dropped under the name from our own list, never under a name
// read from the file.
void dropEveryTable(SQLite& db) {
    const auto tables =
        db.rows("SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'");
    for (const SQLRow& table : tables) {
        const std::optional<std::string> name = table.string("name");
        if (!name) continue;
        const auto& known = DatabasePreparation::unversionedTables;
        auto found = std::find(known.begin(), known.end(), *name);
        if (found == known.end()) {
            throw StoreError::detected(1, std::string(DatabasePreparation::unrecognizedSchemaMessage));
        }
        db.rows("DROP TABLE IF EXISTS " + quotedIdentifier(*found));
    }
}

bool hasColumn(SQLite& db, std::string_view tableInfo, std::string_view column) {
    for (const SQLRow& row : db.rows(tableInfo)) {
        if (row.string("name") == column) return true;
    }
    return false;
}

void addMissingColumns(SQLite& db) {
    if (!hasColumn(db, "PRAGMA table_info(raw_batches)", "encoding")) {
        db.rows("ALTER TABLE raw_batches ADD COLUMN encoding TEXT NOT NULL DEFAULT 'json'");
    }
    if (!hasColumn(db, "PRAGMA table_info(observation_media)", "estimated")) {
        db.rows("ALTER TABLE observation_media ADD COLUMN estimated INTEGER NOT NULL DEFAULT 0");
    }
}

// Every parsed frame's raw batch gets a deadline in `raw_expiries`: its old one, at most its
// capture instant plus the retention. Pending frames get none.
void moveRawDeadlines(SQLite& db, double diagnosticRetention) {
    db.rows("INSERT OR IGNORE INTO raw_expiries(frame_id,expires_at,attempts) "
            "SELECT r.frame_id,MIN(COALESCE(r.expires_at,o.at+?),o.at+?),r.attempts FROM raw_batches r "
            "JOIN observations o ON o.id=r.frame_id WHERE o.status!='pending'",
            {SQLValue::real(diagnosticRetention), SQLValue::real(diagnosticRetention)});
    db.rows("DROP INDEX IF EXISTS raw_expiry");
}

}  // namespace

// Runs `body` in a write transaction, rolled back (a failure of the rollback ignored) when it
// throws.
template <class Body>
auto inTransaction(SQLite& db, Body&& body) -> decltype(body()) {
    db.rows("BEGIN IMMEDIATE");
    try {
        auto result = body();
        db.rows("COMMIT");
        return result;
    } catch (...) {
        try {
            db.rows("ROLLBACK");
        } catch (...) {
        }
        throw;
    }
}

bool canUpgrade(std::int64_t version) {
    return version == 0 || version == 107 || version == 109 || version == 110 || version >= currentSchemaVersion;
}

std::int64_t upgradeSharedTexts(const std::filesystem::path& url) {
    SQLite db({.url = url, .readOnly = false, .busyTimeout = 30000});
    db.rows("PRAGMA foreign_keys=ON");
    return inTransaction(db, [&] {
        const auto rows = db.rows("PRAGMA user_version");
        const std::int64_t found = rows.empty() ? 0 : rows.front().integer("user_version");
        if (found != 109) return found;
        db.rows(DatabasePreparation::observationTextsStatement);
        ObservationTexts(db).upgrade();
        SemanticStorage(db).upgradePayloadFormat();
        db.rows("PRAGMA user_version=110");
        return std::int64_t{110};
    });
}

std::int64_t upgradeRetention(const std::filesystem::path& url, const std::function<Platform::Instant()>& now) {
    SQLite db({.url = url, .readOnly = false, .busyTimeout = 30000});
    db.rows("PRAGMA foreign_keys=ON");
    const std::int64_t version = inTransaction(db, [&] {
        const auto rows = db.rows("PRAGMA user_version");
        const std::int64_t found = rows.empty() ? 0 : rows.front().integer("user_version");
        if (found != 110) return found;
        for (const std::string& statement : DatabasePreparation::preparationList(110)) db.rows(statement);
        fillTaskObjects(db);
        Retention::retireUnread(db);
        db.rows("PRAGMA user_version=111");
        return currentSchemaVersion;
    });
    if (version != currentSchemaVersion) return version;

    IntervalStorage intervals(IntervalStorage::Parameters{.db = &db, .now = now});
    EvidenceQueries evidence(db);
    FocusProofs proofs(FocusProofs::Parameters{.db = &db, .evidence = &evidence, .intervalStorage = &intervals});
    Retention retention(db, proofs);
    while (inTransaction(db, [&] { return retention.step(now(), upgradeRetentionFrames); }) > 0) {
    }
    return version;
}

void runChain(SQLite& db, std::int64_t version, double diagnosticRetention) {
    if (!canUpgrade(version)) {
        throw StoreError::detected(1, std::string(DatabasePreparation::upgradeNotAvailableMessage));
    }
    if (version == 0) dropEveryTable(db);
    if (version <= 102) {
        db.rows("DROP INDEX IF EXISTS playback_listing");
        db.rows("DROP INDEX IF EXISTS playback_task_listing");
    }

    for (const std::string& statement : DatabasePreparation::preparationList(version)) db.rows(statement);
    addMissingColumns(db);
    for (std::string_view table : {"review_jobs", "reviews", "nudging"}) {
        db.rows("DROP TABLE IF EXISTS " + std::string(table));
    }

    if (version < 105) moveRawDeadlines(db, diagnosticRetention);
    if (version < 107) SemanticStorage(db).upgrade();
    if (version <= 107) SemanticLinks(db).upgrade();
    if (version < 110) {
        ObservationTexts(db).upgrade();
        SemanticStorage(db).upgradePayloadFormat();
    }
    if (version <= 110) {
        fillTaskObjects(db);
        Retention::retireUnread(db);
    }
}

void fillTaskObjects(SQLite& db) {
    // Tasks written without an object keep their payload as it is: building objects needs the
    // activity converter and the frames' evidence, which this build does not read yet, and nothing
    // reads a task's object before then. A later open fills them.
    db.rows("SELECT payload FROM tasks WHERE json_extract(CAST(payload AS TEXT),'$.object') IS NULL");
}

}  // namespace LocalStore::SchemaMigrations
