#pragma once

// Crash tests of the store: a child process that stops at a chosen statement, the store's files as
// they are before each statement of a run, and what they left.

#include "LocalStore/Database/SQLite.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>

namespace LocalStore::Testing {

// Runs `body` in a child process that exits with its result (99 when it throws): the child's exit
// status, or -1 when it did not exit.
inline int inChild(const std::function<int()>& body) {
    const pid_t child = ::fork();
    if (child < 0) return -1;
    if (child == 0) {
        int code = 99;
        try {
            code = body();
        } catch (...) {
        }
        ::_exit(code);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// Ends the process at the n-th statement it sees, before that statement runs.
class StopAtStatement : public SQLStatementObserver {
public:
    static constexpr int exitCode = 86;
    explicit StopAtStatement(std::size_t n) : remaining_(n) {}
    void willRun(const SQLStatement&) override {
        if (--remaining_ == 0) ::_exit(exitCode);
    }

private:
    std::size_t remaining_;
};

// The store's files: the database, its write-ahead log and index, its rollback journal.
inline constexpr const char* storeSuffixes[] = {"", "-wal", "-shm", "-journal"};

// Copies those of the store's files at `from` that exist to `to`.
inline void copyStore(const std::filesystem::path& from, const std::filesystem::path& to) {
    for (const char* suffix : storeSuffixes) {
        if (std::filesystem::exists(from.string() + suffix)) {
            std::filesystem::copy_file(from.string() + suffix, to.string() + suffix);
        }
    }
}

// Before the n-th statement runs, copies the store's files as they are on disk to
// `directory`/killed-n.sqlite*. That copy is what a process killed before the n-th statement leaves
// behind: a kill takes only the process's memory (SQLite's page cache, a write-ahead index kept in
// memory under exclusive locking, its locks) and keeps every byte it had written to the files,
// because SQLite writes straight to the file descriptors with no buffer of its own, and the page
// cache of the system, which a copy reads, holds every write. Between statements no SQLite call is
// running, and the observed run (an upgrade, a retention step) is on this one thread, so the files
// are not changing while they are copied; the copy itself runs no statement. What is lost with the
// locks is lost with the copy too, since locks are never part of a file. The next process that
// opens either finds the same bytes.
class StoreFilesBeforeEachStatement : public SQLStatementObserver {
public:
    StoreFilesBeforeEachStatement(std::filesystem::path store, std::filesystem::path directory)
        : store_(std::move(store)), directory_(std::move(directory)) {
        SQLite::observe(this);
    }
    ~StoreFilesBeforeEachStatement() override { SQLite::observe(nullptr); }
    StoreFilesBeforeEachStatement(const StoreFilesBeforeEachStatement&) = delete;
    StoreFilesBeforeEachStatement& operator=(const StoreFilesBeforeEachStatement&) = delete;

    static std::string name(std::size_t n) { return "killed-" + std::to_string(n) + ".sqlite"; }

    void willRun(const SQLStatement&) override { copyStore(store_, directory_ / name(++count_)); }
    std::size_t count() const { return count_; }

private:
    std::filesystem::path store_;
    std::filesystem::path directory_;
    std::size_t count_ = 0;
};

}  // namespace LocalStore::Testing
