#pragma once

#include "LocalStore/Database/DatabaseSchema.hpp"
#include "LocalStore/Database/SQLite.hpp"

#include "Platform/Foundation/Instant.hpp"
#include "semantic/Registry/ParserRegistry.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <cstdint>

namespace LocalStore {

// A database ready for the store.
struct PreparedDatabase {
    // The store's read-write connection: foreign keys on, write-ahead log, a busy timeout of
    // 2000 ms, and the temporary objects that track task references, with every task id recorded.
    std::shared_ptr<SQLite> db;
};

namespace DatabasePreparation {

struct OpenParameters {
    // The database file. A missing file is created (and every missing directory above it).
    std::filesystem::path url;
    // Keep raw capture batches of parsed frames for `diagnosticRetention` seconds after capture;
    // otherwise they are deleted once their frame is parsed.
    bool retainRawForDiagnostics = false;
    double diagnosticRetention = 21600;
    // The parsers, for the objects that tasks of earlier files get.
    semantic::ParserRegistry registry{};
    // The wall clock, for the deadlines of raw batches and the retention after a version 110 upgrade.
    std::function<Platform::Instant()> now = [] { return Platform::Instant::now(); };
    // The free bytes the page rebuild may count on; unset asks the file system holding `url`.
    std::optional<std::uint64_t> availableBytes{};
};

// Opens the store's database at `url`, creating it when missing, and brings it to the current
// schema. Files this build does not recognise are refused without a change to a byte:
//   - `user_version` above the current one: StoreError 1 "Database schema is newer than this app";
//   - `user_version` 1 to 99, or below 0, or an unversioned file with a table other than "stream",
//     "journal", "record" and "evidence": StoreError 1 "Unrecognized database schema; no history
//     was reset";
//   - a file that is not a database, or is damaged: SQLite's StoreError (26, 11).
// A file left with a hot journal by a crashed writer is rolled back by SQLite on the way.
// A file already at the current version first gets its free pages back and 512-byte pages
// (StorageGeometry::prepare), when the disk has room for it; its failures fail the open.
// A file of versions 100 to 110 is upgraded in place (SchemaMigrations::runChain); a task, fact,
// interval or evidence payload of it that does not decode fails the open, and the transaction that
// met it is rolled back.
// Every schema change and the new version commit together or not at all. Before that, on
// connections of their own, a file of version 109 moves its fallback texts
// (SchemaMigrations::upgradeSharedTexts), and one of version 110 is brought to the current version
// and shrunk to the retention boundary in transactions of at most 20000 frames
// (SchemaMigrations::upgradeRetention).
PreparedDatabase open(const OpenParameters& parameters);

}  // namespace DatabasePreparation
}  // namespace LocalStore
