#pragma once

#include "Platform/Concurrency/Awaitable.hpp"

#include <asio/posix/stream_descriptor.hpp>

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace Platform {

// How a child process ended: with an exit status, or through a signal it did not handle.
struct Termination {
    bool signalled = false;
    int value = 0;  // the exit status, or the signal number when signalled

    bool operator==(const Termination&) const = default;
};

// The file of the running program, from /proc/self/exe (never from argv[0]), as
// programFromLink reads it. Fails with SystemError.
std::filesystem::path ownExecutable();

// The program file that the target of /proc/<pid>/exe names. Once the program's file has been
// replaced or removed (an update in place) the target reads "<path> (deleted)": when no file of
// that name exists, the program is taken to be the one now at <path>.
std::filesystem::path programFromLink(const std::filesystem::path& target);

// Makes a write to a pipe whose reader has gone fail with EPIPE instead of ending the process.
// Idempotent; ChildProcess calls it before its first spawn.
void ignoreBrokenPipeSignal();

// One child process with its standard input and output on pipes and its standard error on the
// null device. It inherits no other descriptor, starts with the default signal dispositions and an
// empty signal mask, and is waited for and killed only through its pidfd, so a signal never reaches
// a process that has taken over a reaped child's PID. No thread is started: the pipes and the pidfd
// are descriptors of the given executor. Use one object from one strand at a time.
class ChildProcess {
public:
    struct Parameters {
        std::filesystem::path executable;
        std::vector<std::string> arguments{};                      // after the program name
        std::optional<std::vector<std::string>> environment{};     // "NAME=value"; absent: inherited
    };

    // Starts the child. Fails with SystemError (domain posixErrorDomain, code errno), also when the
    // executable is missing or cannot be run.
    ChildProcess(const Executor& executor, const Parameters& parameters);
    // A child not yet reaped is killed and reaped; every descriptor is closed.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }

    // The write end of the child's standard input, and the read end of its standard output. The
    // child's own ends are already closed here, so closing `input` gives the child end of file, and
    // `output` reaches end of file once the child (and anything it passed the pipe to) has ended.
    asio::posix::stream_descriptor& input() { return input_; }
    asio::posix::stream_descriptor& output() { return output_; }

    // Sends SIGKILL through the pidfd. Returns false once the child has been reaped, and then sends
    // nothing.
    bool kill();

    // Waits until the child has ended, reaps it and tells how it ended. After the first call has
    // completed, further calls give the same result at once. Fails with SystemError.
    Awaitable<Termination> wait();

    bool reaped() const { return termination_.has_value(); }

private:
    std::optional<Termination> reap(bool block);

    pid_t pid_ = -1;
    asio::posix::stream_descriptor input_;
    asio::posix::stream_descriptor output_;
    asio::posix::stream_descriptor pidfd_;
    std::optional<Termination> termination_;
};

}  // namespace Platform
