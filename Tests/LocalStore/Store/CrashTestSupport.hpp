#pragma once

// Crash tests of the store: a child process that stops at a chosen statement, and what it left.

#include "LocalStore/Database/SQLite.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <functional>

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

}  // namespace LocalStore::Testing
