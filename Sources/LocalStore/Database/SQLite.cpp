#include "LocalStore/Database/SQLite.hpp"

#include "Platform/Foundation/Text.hpp"

#include <sqlite3.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <deque>
#include <string>
#include <unordered_map>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace LocalStore {

namespace {

std::atomic<SQLStatementObserver*> statementObserver{nullptr};

struct Finalize {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, Finalize>;

constexpr mode_t directoryMode = 0700;
constexpr mode_t fileMode = 0600;

// Makes `directory` and every missing directory above it with mode 0700. Directories that exist
// already are left as they are.
void makeDirectories(const std::filesystem::path& directory) {
    if (directory.empty()) return;
    struct stat status {};
    if (::stat(directory.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) return;

    std::filesystem::path prefix;
    for (const auto& component : directory) {
        prefix /= component;
        if (::mkdir(prefix.c_str(), directoryMode) == 0) {
            // mkdir applies the umask; the mode must not depend on it.
            if (::chmod(prefix.c_str(), directoryMode) != 0) Platform::throwSystemError("chmod " + prefix.string());
            continue;
        }
        if (errno != EEXIST) Platform::throwSystemError("create directory " + prefix.string());
        if (::stat(prefix.c_str(), &status) != 0) Platform::throwSystemError("create directory " + prefix.string());
        if (!S_ISDIR(status.st_mode)) throw Platform::SystemError(ENOTDIR, "create directory " + prefix.string());
    }
}

// Creates `file` empty with mode 0600 unless something exists under its name.
void makeFile(const std::filesystem::path& file) {
    int descriptor = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, fileMode);
    if (descriptor < 0) {
        if (errno == EEXIST) return;
        Platform::throwSystemError("create " + file.string());
    }
    int failed = ::fchmod(descriptor, fileMode);
    int error = errno;
    ::close(descriptor);
    if (failed != 0) throw Platform::SystemError(error, "chmod " + file.string());
}

SQLValue columnValue(sqlite3_stmt* statement, int column) {
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
        return SQLValue::integer(sqlite3_column_int64(statement, column));
    case SQLITE_FLOAT:
        return SQLValue::real(sqlite3_column_double(statement, column));
    case SQLITE_TEXT: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
        // Up to the first NUL, like every text bound by this wrapper.
        return SQLValue::text(Platform::Text::repairUtf8(text ? std::string_view(text) : std::string_view()));
    }
    case SQLITE_BLOB: {
        const auto* bytes = static_cast<const std::uint8_t*>(sqlite3_column_blob(statement, column));
        int count = sqlite3_column_bytes(statement, column);
        if (!bytes || count <= 0) return SQLValue::blob({});
        return SQLValue::blob(Platform::Bytes(bytes, bytes + count));
    }
    default:
        return SQLValue::null();
    }
}

int bind(sqlite3_stmt* statement, int index, const SQLValue& value) {
    switch (value.kind()) {
    case SQLValue::Kind::text:
        // Length -1: SQLite reads up to the first NUL.
        return sqlite3_bind_text(statement, index, value.asText()->c_str(), -1, SQLITE_TRANSIENT);
    case SQLValue::Kind::integer:
        return sqlite3_bind_int64(statement, index, *value.asInteger());
    case SQLValue::Kind::real:
        return sqlite3_bind_double(statement, index, *value.asReal());
    case SQLValue::Kind::blob: {
        const Platform::Bytes& bytes = *value.asBlob();
        // A null pointer would bind NULL; an empty blob must stay a zero-length blob.
        if (bytes.empty()) return sqlite3_bind_zeroblob(statement, index, 0);
        return sqlite3_bind_blob64(statement, index, bytes.data(), bytes.size(), SQLITE_TRANSIENT);
    }
    case SQLValue::Kind::null:
        return sqlite3_bind_null(statement, index);
    }
    return SQLITE_MISUSE;
}

}  // namespace

void SQLite::Close::operator()(sqlite3* db) const { sqlite3_close_v2(db); }

// The prepared statements of the connection, by SQL text, with the order they were first prepared in.
struct SQLite::Statements {
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
    };
    std::unordered_map<std::string, Statement, Hash, std::equal_to<>> bySQL;
    std::deque<std::string> order;

    sqlite3_stmt* find(std::string_view sql) const {
        const auto found = bySQL.find(sql);
        return found == bySQL.end() ? nullptr : found->second.get();
    }
    sqlite3_stmt* keep(std::string_view sql, Statement statement) {
        if (bySQL.size() >= cachedStatements) {
            // Statements built from varying SQL must not grow the cache without end.
            for (std::size_t i = 0; i < cachedStatements / 2; ++i) {
                bySQL.erase(order.front());
                order.pop_front();
            }
        }
        sqlite3_stmt* kept = statement.get();
        order.emplace_back(sql);
        bySQL.emplace(std::string(sql), std::move(statement));
        return kept;
    }
};

namespace {

// Resets a kept statement and clears its bindings when a call ends.
class Reset {
public:
    explicit Reset(sqlite3_stmt* statement) : statement_(statement) {}
    ~Reset() {
        sqlite3_reset(statement_);
        sqlite3_clear_bindings(statement_);
    }
    Reset(const Reset&) = delete;
    Reset& operator=(const Reset&) = delete;

private:
    sqlite3_stmt* statement_;
};

}  // namespace

SQLite::SQLite(const Options& options) : statements_(std::make_unique<Statements>()), readOnly_(options.readOnly) {
    int flags = SQLITE_OPEN_FULLMUTEX;
    if (options.readOnly) {
        flags |= SQLITE_OPEN_READONLY;
    } else {
        makeDirectories(options.url.parent_path());
        makeFile(options.url);
        flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    }
    sqlite3* handle = nullptr;
    int result = sqlite3_open_v2(options.url.c_str(), &handle, flags, nullptr);
    db_.reset(handle);
    if (result != SQLITE_OK) {
        if (!handle) {
            throw StoreError(
                {.sqliteCode = result, .sqliteMessage = sqlite3_errstr(result), .extendedCode = std::nullopt});
        }
        throw StoreError({.sqliteCode = result,
                          .sqliteMessage = sqlite3_errmsg(handle),
                          .extendedCode = sqlite3_extended_errcode(handle)});
    }
    sqlite3_busy_timeout(handle, options.busyTimeout);
}

SQLite::~SQLite() = default;

void SQLite::observe(SQLStatementObserver* observer) { statementObserver.store(observer, std::memory_order_release); }

StoreError SQLite::connectionError(int code) const {
    return StoreError({.sqliteCode = code,
                       .sqliteMessage = sqlite3_errmsg(db_.get()),
                       .extendedCode = sqlite3_extended_errcode(db_.get())});
}

std::vector<SQLRow> SQLite::rows(std::string_view sql, const std::vector<SQLValue>& arguments) {
    SQLStatementObserver* observer = statementObserver.load(std::memory_order_acquire);
    const SQLStatement statement{*this, sql, arguments};
    if (observer) observer->willRun(statement);
    try {
        return run(sql, arguments);
    } catch (const StoreError& error) {
        if (observer) observer->didFail(statement, error);
        throw;
    }
}

std::vector<SQLRow> SQLite::run(std::string_view sql, const std::vector<SQLValue>& arguments) {
    if (sql.size() > static_cast<std::size_t>(INT_MAX)) {
        throw StoreError::detected(SQLITE_ERROR, "SQL text is too long");
    }

    int result = SQLITE_OK;
    sqlite3_stmt* statement = statements_->find(sql);
    if (!statement) {
        sqlite3_stmt* prepared = nullptr;
        result = sqlite3_prepare_v3(db_.get(), sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                                    &prepared, nullptr);
        if (result != SQLITE_OK) throw connectionError(sqlite3_errcode(db_.get()));
        if (!prepared) return {};  // only white space or comments
        statement = statements_->keep(sql, Statement(prepared));
    }
    const Reset reset(statement);

    for (std::size_t i = 0; i < arguments.size(); ++i) {
        result = bind(statement, static_cast<int>(i + 1), arguments[i]);
        if (result != SQLITE_OK) throw connectionError(result);
    }

    std::vector<SQLRow> rows;
    while ((result = sqlite3_step(statement)) == SQLITE_ROW) {
        // Read after the step: a kept statement is prepared again there when the schema changed,
        // and its columns may have changed with it ("SELECT *").
        const int columns = sqlite3_column_count(statement);
        SQLRow row;
        for (int column = 0; column < columns; ++column) {
            const char* name = sqlite3_column_name(statement, column);
            row.set(name ? name : "", columnValue(statement, column));
        }
        rows.push_back(std::move(row));
    }
    if (result != SQLITE_DONE) throw connectionError(result);
    return rows;
}

void SQLite::executeUncounted(std::string_view sql, const std::vector<SQLValue>& arguments) {
    const std::int64_t before = sqlite3_total_changes64(db_.get());
    try {
        rows(sql, arguments);
    } catch (...) {
        uncounted_ += sqlite3_total_changes64(db_.get()) - before;
        throw;
    }
    uncounted_ += sqlite3_total_changes64(db_.get()) - before;
}

void SQLite::configureWrites(const std::filesystem::path& url) {
    rows("PRAGMA foreign_keys=ON");
    rows("PRAGMA journal_mode=WAL");
    rows("PRAGMA synchronous=NORMAL");
    rows("PRAGMA wal_autocheckpoint=16384");
    if (::chmod(url.c_str(), fileMode) != 0) Platform::throwSystemError("chmod " + url.string());
    rows("PRAGMA temp_store=MEMORY");
    rows("PRAGMA cache_size=-8192");
}

std::int64_t SQLite::changes() const { return sqlite3_total_changes64(db_.get()) - uncounted_; }

std::int64_t SQLite::lastInsertRowID() const { return sqlite3_last_insert_rowid(db_.get()); }

}  // namespace LocalStore
