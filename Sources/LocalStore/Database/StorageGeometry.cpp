#include "LocalStore/Database/StorageGeometry.hpp"

#include "LocalStore/Database/DatabaseSchema.hpp"
#include "LocalStore/Database/SQLite.hpp"

#include "Platform/Foundation/Error.hpp"

#include <algorithm>
#include <string>
#include <sys/statvfs.h>

namespace LocalStore::StorageGeometry {

namespace {

std::int64_t pragmaInteger(SQLite& db, std::string_view pragma, std::string_view column) {
    const auto rows = db.rows(pragma);
    return rows.empty() ? 0 : rows.front().integer(column);
}

std::optional<std::string> pragmaText(SQLite& db, std::string_view pragma, std::string_view column) {
    const auto rows = db.rows(pragma);
    return rows.empty() ? std::nullopt : rows.front().string(column);
}

// Leaves exclusive locking and returns the file to the write-ahead log.
void restoreWAL(SQLite& db) {
    db.rows("PRAGMA locking_mode=NORMAL");
    // A read gives up the exclusive lock.
    db.rows("PRAGMA schema_version");
    if (pragmaText(db, "PRAGMA journal_mode=WAL", "journal_mode") != "wal") {
        throw StoreError::detected(1, std::string(restoreLogMessage));
    }
    db.rows("SELECT name FROM sqlite_schema LIMIT 1");
}

// Busy, locked and full: the rebuild gives way instead of failing the open.
bool givesWay(const StoreError& error) {
    const std::int32_t primary = error.sqliteCode() & 0xff;
    return primary == 5 || primary == 6 || primary == 13;
}

// Rebuilds the file held exclusively on `db`; answers false when the journal cannot leave the log.
bool rebuild(SQLite& db) {
    if (pragmaText(db, "PRAGMA journal_mode=DELETE", "journal_mode") != "delete") return false;
    try {
        db.rows("PRAGMA page_size=" + std::to_string(pageSize));
        db.rows("VACUUM");
        const bool sound = pragmaInteger(db, "PRAGMA page_size", "page_size") == pageSize &&
                           pragmaText(db, "PRAGMA quick_check", "quick_check") == "ok" &&
                           db.rows("PRAGMA foreign_key_check").empty();
        if (!sound) throw StoreError::detected(11, std::string(consistencyMessage));
    } catch (...) {
        try {
            restoreWAL(db);
        } catch (...) {
        }
        throw;
    }
    try {
        restoreWAL(db);
    } catch (...) {
        try {
            restoreWAL(db);
        } catch (...) {
        }
        throw;
    }
    return true;
}

}  // namespace

std::uint64_t systemFreeSize(const std::filesystem::path& path) {
    struct statvfs status {};
    if (::statvfs(path.c_str(), &status) != 0) Platform::throwSystemError("statvfs " + path.string());
    return static_cast<std::uint64_t>(status.f_bavail) * static_cast<std::uint64_t>(status.f_frsize);
}

bool prepare(const std::filesystem::path& url, std::optional<std::uint64_t> availableBytes,
             std::int64_t reclaimBytes) {
    SQLite db({.url = url, .readOnly = false, .busyTimeout = 2000});
    db.rows("PRAGMA busy_timeout=0");
    try {
        const std::int64_t currentPageSize = pragmaInteger(db, "PRAGMA page_size", "page_size");
        const std::int64_t freePages = pragmaInteger(db, "PRAGMA freelist_count", "freelist_count");
        if (currentPageSize == pageSize && freePages * currentPageSize < reclaimBytes) return false;

        const std::int64_t pages = pragmaInteger(db, "PRAGMA page_count", "page_count");
        const std::uint64_t available = availableBytes ? *availableBytes : systemFreeSize(url.parent_path());
        const std::uint64_t fileBytes =
            static_cast<std::uint64_t>(std::max<std::int64_t>(pages, 0)) *
            static_cast<std::uint64_t>(std::max<std::int64_t>(currentPageSize, 0));
        if (available < 2 * fileBytes + reserveBytes) return false;

        for (std::string_view statement :
             {"PRAGMA synchronous=FULL", "PRAGMA locking_mode=EXCLUSIVE", "BEGIN EXCLUSIVE", "COMMIT"}) {
            db.rows(statement);
        }
        const auto version = db.rows("PRAGMA user_version");
        if (version.empty() || version.front().integer("user_version") != currentSchemaVersion) {
            throw StoreError::detected(1, std::string(schemaChangedMessage));
        }
        return rebuild(db);
    } catch (const StoreError& error) {
        if (givesWay(error)) return false;
        throw;
    }
}

}  // namespace LocalStore::StorageGeometry
