#include "LocalStore/Database/DatabasePreparation.hpp"

#include "LocalStore/Database/SchemaMigrations.hpp"
#include "LocalStore/Database/StorageGeometry.hpp"
#include "LocalStore/Database/Transaction.hpp"

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>

namespace LocalStore::DatabasePreparation {

namespace {

// Preparation waits this long for a competing writer; the store's connection waits less once it
// is ready.
constexpr std::int32_t preparationBusyTimeout = 30000;

// SQLite's extended code for a read-only connection that meets a journal it cannot roll back.
constexpr std::int32_t readOnlyRollback = 776;

StoreError refusal(std::string_view message) { return StoreError::detected(1, std::string(message)); }

// The schema version of the file, or a refusal of a file this build does not recognise.
std::int64_t validateSchema(SQLite& db) {
    const auto rows = db.rows("PRAGMA user_version");
    const std::int64_t version = rows.empty() ? 0 : rows.front().integer("user_version");
    if (version > currentSchemaVersion) throw refusal(newerSchemaMessage);
    if (version >= 100) return version;
    if (version != 0) throw refusal(unrecognizedSchemaMessage);

    // '_' is escaped: only SQLite's own "sqlite_" tables are left out, not any name that merely
    // starts with "sqlite".
    const auto tables =
        db.rows("SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'");
    for (const SQLRow& table : tables) {
        const std::optional<std::string> name = table.string("name");
        if (!name) continue;
        if (std::find(unversionedTables.begin(), unversionedTables.end(), *name) == unversionedTables.end()) {
            throw refusal(unrecognizedSchemaMessage);
        }
    }
    return 0;
}

// Checks an existing file on a connection that cannot write it. A leftover journal that only a
// writer can roll back is met on a read-write connection instead, which rolls it back first.
std::int64_t probe(const std::filesystem::path& url) {
    try {
        SQLite reader({.url = url, .readOnly = true, .busyTimeout = preparationBusyTimeout});
        return validateSchema(reader);
    } catch (const StoreError& error) {
        if (error.extendedCode() != readOnlyRollback) throw;
    }
    SQLite writer({.url = url, .readOnly = false, .busyTimeout = preparationBusyTimeout});
    return validateSchema(writer);
}

bool fileExists(const std::filesystem::path& url) {
    struct stat status {};
    if (::stat(url.c_str(), &status) == 0) return true;
    if (errno == ENOENT || errno == ENOTDIR) return false;
    Platform::throwSystemError("stat " + url.string());
}


}  // namespace

PreparedDatabase open(const OpenParameters& parameters) {
    const std::filesystem::path& url = parameters.url;
    const bool existed = fileExists(url);
    if (existed) {
        std::int64_t version = probe(url);
        if (version == 109) version = SchemaMigrations::upgradeSharedTexts(url);
        if (version == 110) version = SchemaMigrations::upgradeRetention(url, parameters.registry, parameters.now);
        // A current file gives its free pages back before the store's connection exists.
        if (version == currentSchemaVersion) {
            StorageGeometry::prepare(url, parameters.availableBytes, StorageGeometry::reclaimThreshold);
        }
    }

    auto db = std::make_shared<SQLite>(
        SQLite::Options{.url = url, .readOnly = false, .busyTimeout = preparationBusyTimeout});
    if (!existed) db->rows("PRAGMA page_size=512");
    // Refuse a file that changed since the probe before any write setting touches it.
    validateSchema(*db);
    db->configureWrites(url);

    inTransaction(*db, TransactionMode::immediate, [&] {
        const std::int64_t version = validateSchema(*db);
        SchemaMigrations::runChain(*db, version, parameters.diagnosticRetention, parameters.registry,
                                   parameters.now);
        db->rows("PRAGMA user_version=111");

        const SQLValue retention = SQLValue::real(parameters.diagnosticRetention);
        if (parameters.retainRawForDiagnostics) {
            // No parsed frame keeps its raw batch longer than the retention after its capture.
            db->rows("UPDATE raw_expiries SET expires_at=(SELECT at+? FROM observations WHERE id=frame_id) "
                     "WHERE expires_at>(SELECT at+? FROM observations WHERE id=frame_id AND status!='pending')",
                     {retention, retention});
        } else {
            db->rows("DELETE FROM raw_batches WHERE frame_id IN (SELECT id FROM observations WHERE status!='pending')");
        }
        // Their deadline rows go with them.
        db->rows("DELETE FROM raw_batches WHERE frame_id IN (SELECT frame_id FROM raw_expiries WHERE expires_at<=?)",
                 {SQLValue::real(parameters.now().unixSeconds())});
    });

    inTransaction(*db, TransactionMode::immediate,
                  [&] { SchemaMigrations::fillTaskObjects(*db, parameters.registry, parameters.now); });

    db->rows("PRAGMA busy_timeout=2000");
    for (const std::string& statement : taskReferenceTracking()) db->rows(statement);
    // The first projection pass considers every task for removal; this bookkeeping is no change
    // of the store's data.
    db->executeUncounted("INSERT INTO temp.task_reference_changes(id) SELECT id FROM main.tasks");

    return PreparedDatabase{.db = std::move(db)};
}

}  // namespace LocalStore::DatabasePreparation
