#pragma once

#include "LocalStore/Database/SQLite.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <istream>
#include <optional>
#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace LocalStore::Testing {

// A fresh directory of its own, removed with everything in it at the end.
class TemporaryDirectory {
public:
    TemporaryDirectory() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tolvi-store-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TemporaryDirectory() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// Every statement run while it is installed, with its values and whether it failed.
class StatementLog : public SQLStatementObserver {
public:
    struct Entry {
        std::string sql;
        std::vector<SQLValue> arguments;
        bool readOnly = false;
        std::optional<StoreError> failure;
    };

    StatementLog() { SQLite::observe(this); }
    ~StatementLog() override { SQLite::observe(nullptr); }

    void willRun(const SQLStatement& statement) override {
        entries.push_back(Entry{std::string(statement.sql), statement.arguments, statement.connection.readOnly(),
                                std::nullopt});
    }
    void didFail(const SQLStatement&, const StoreError& error) override { entries.back().failure = error; }

    std::vector<std::string> statements() const {
        std::vector<std::string> texts;
        for (const auto& entry : entries) texts.push_back(entry.sql);
        return texts;
    }
    std::size_t count(const std::string& sql) const {
        std::size_t n = 0;
        for (const auto& entry : entries) n += entry.sql == sql;
        return n;
    }
    bool ran(const std::string& sql) const { return count(sql) > 0; }

    std::vector<Entry> entries;
};

// The stream's bytes from its start, read at once: a character at a time takes seconds for a
// store's files in the sanitizer build.
inline std::string streamText(std::istream& in) {
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    in.seekg(0, std::ios::beg);
    std::string bytes(size > 0 ? static_cast<std::size_t>(size) : 0, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

inline std::string fileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return streamText(in);
}

inline void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline unsigned modeOf(const std::filesystem::path& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return 07777;  // no file: never a mode a test expects
    return status.st_mode & 07777;
}

// The names of the entries of `directory`.
inline std::set<std::string> listing(const std::filesystem::path& directory) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

inline SQLite connect(const std::filesystem::path& path, bool readOnly = false) {
    return SQLite({.url = path, .readOnly = readOnly, .busyTimeout = 0});
}

// The text values of `column` over the rows of `sql`, in row order.
inline std::vector<std::string> texts(SQLite& db, const std::string& sql, const std::string& column) {
    std::vector<std::string> values;
    for (const SQLRow& row : db.rows(sql)) values.push_back(row.string(column).value_or("<not text>"));
    return values;
}

// Each row of `sql` over `from` as its columns' SQL literals joined by ",": "5,'r1',NULL,X'00'".
inline std::vector<std::string> quotedRows(SQLite& db, const std::vector<std::string>& columns,
                                           const std::string& from) {
    std::string select;
    for (const auto& column : columns) select += (select.empty() ? "" : "||','||") + ("quote(" + column + ")");
    return texts(db, "SELECT " + select + " AS row " + from, "row");
}

// The column names of `table`, in order.
inline std::vector<std::string> columnsOf(SQLite& db, const std::string& table) {
    return texts(db, "SELECT name FROM pragma_table_info('" + table + "') ORDER BY cid", "name");
}

inline std::int64_t integerOf(SQLite& db, const std::string& sql, const std::string& column) {
    auto rows = db.rows(sql);
    return rows.empty() ? -1 : rows.front().integer(column);
}

// The stored form of a task of the application "a" under `id`, with an empty object, as this build
// writes every task.
inline std::string storedTask(const std::string& id) {
    return R"({"appID":"a","appName":"A","id":")" + id + R"(","identity":")" + id +
           R"(","object":{},"source":"app","title":")" + id + R"("})";
}

// The statement that stores that task.
inline std::string insertStoredTask(const std::string& id) {
    return "INSERT INTO tasks(id,payload) VALUES('" + id + "',CAST('" + storedTask(id) + "' AS BLOB))";
}

// Sets the process umask for its lifetime.
class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask) : previous_(::umask(mask)) {}
    ~ScopedUmask() { ::umask(previous_); }

private:
    mode_t previous_;
};

}  // namespace LocalStore::Testing
