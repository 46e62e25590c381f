#pragma once

#include "LocalStore/Database/SQLValue.hpp"
#include "LocalStore/Database/StoreError.hpp"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

struct sqlite3;

namespace LocalStore {

class SQLite;

// One statement as a statement observer sees it.
struct SQLStatement {
    const SQLite& connection;
    std::string_view sql;
    const std::vector<SQLValue>& arguments;
};

// Sees every statement that any connection runs, with its values: for tests and benchmarks, which
// count statements, check which ones ran, replay writes or stop a process at a chosen statement.
// Called on the thread that runs the statement.
class SQLStatementObserver {
public:
    virtual ~SQLStatementObserver() = default;
    // Before the statement is prepared.
    virtual void willRun(const SQLStatement& statement) = 0;
    // When it failed, before the error leaves `SQLite::rows`.
    virtual void didFail(const SQLStatement& statement, const StoreError& error) {
        (void)statement;
        (void)error;
    }
};

// One connection to an SQLite database, over the C library. Every statement goes through `rows`,
// which binds and steps it and returns all its rows. The connection keeps the prepared form of the
// statements it ran, by SQL text (up to `cachedStatements` of them; past that the oldest half is
// finalised), and resets each one and clears its bindings when a call ends, also when it fails, so
// a kept statement holds no lock and no value between calls. Text is bound as NUL-terminated UTF-8 and blobs with their byte count, both copied by
// SQLite at bind time. The connection is opened in SQLite's serialized mode, but belongs to one
// owner, which uses it one call at a time.
class SQLite {
public:
    struct Options {
        std::filesystem::path url;
        bool readOnly = false;
        std::int32_t busyTimeout = 0;  // milliseconds
    };

    // Opens the database at `url`. Read-only opens never create anything. A read-write open first
    // makes every missing directory above the file with mode 0700 (an existing one keeps its mode)
    // and a missing file with mode 0600, whatever the umask, so that the journal files SQLite
    // creates beside it get 0600 too; failures there are Platform::SystemErrors. A failing SQLite
    // open is a StoreError with the open's result code.
    explicit SQLite(const Options& options);
    ~SQLite();
    SQLite(const SQLite&) = delete;
    SQLite& operator=(const SQLite&) = delete;

    // Runs one statement with `arguments` bound to its parameters 1, 2, ... and returns every row
    // in SQLite's order (none for statements without rows). A failure to prepare, bind or step is a
    // StoreError; rows read before a failing step are discarded.
    std::vector<SQLRow> rows(std::string_view sql, const std::vector<SQLValue>& arguments = {});

    // Runs one statement like `rows`, ignoring its rows, and counts every row change it makes as
    // uncounted, also when it fails partway (the failure is rethrown after counting).
    void executeUncounted(std::string_view sql, const std::vector<SQLValue>& arguments = {});

    // Puts a read-write connection into the store's write configuration, in this order: foreign
    // keys on, write-ahead log, synchronous NORMAL, automatic checkpoints every 16384 pages, the
    // database file's mode set to 0600, temporary storage in memory, an 8 MiB page cache. The
    // first failure ends it: a failing chmod is a Platform::SystemError and leaves the last two
    // settings at SQLite's defaults.
    void configureWrites(const std::filesystem::path& url);

    // The connection's row changes minus the uncounted ones. Only the difference between two
    // readings means anything.
    std::int64_t changes() const;
    // Row changes made through `executeUncounted` since the connection opened.
    std::int64_t uncounted() const { return uncounted_; }
    // The row id of the most recent successful INSERT on the connection.
    std::int64_t lastInsertRowID() const;
    bool readOnly() const { return readOnly_; }

    // Installs the observer that sees every statement of every connection (null: none). The
    // observer must outlive its installation.
    static void observe(SQLStatementObserver* observer);

    // How many prepared statements a connection keeps.
    static constexpr std::size_t cachedStatements = 128;

private:
    struct Close {
        void operator()(sqlite3* db) const;
    };

    std::vector<SQLRow> run(std::string_view sql, const std::vector<SQLValue>& arguments);
    StoreError connectionError(int code) const;

    struct Statements;

    std::unique_ptr<sqlite3, Close> db_;
    // Declared after the connection: its statements are finalised before the connection closes.
    std::unique_ptr<Statements> statements_;
    std::int64_t uncounted_ = 0;
    bool readOnly_ = false;
};

}  // namespace LocalStore
