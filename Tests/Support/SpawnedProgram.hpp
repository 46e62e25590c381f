#pragma once

// A program a test runs, with its standard output and error on pipes. It is started with posix_spawn,
// which the sanitizers follow in both trees; Qt's process class starts its children through a raw
// clone that clang's ThreadSanitizer runtime cannot follow.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

namespace Testing {

class SpawnedProgram {
public:
    struct Parameters {
        std::string program;
        std::vector<std::string> arguments{};             // after the program's name
        std::map<std::string, std::string> environment{}; // set over the test's own
        std::vector<std::string> unset{};                 // left out of the test's own
        std::string workingDirectory{};                   // empty: the test's own
    };

    // How long the program may take to answer or end, at most; the tests go on as soon as it does.
    static constexpr std::chrono::seconds patience{60};

    // Starts the program, its standard input the null device. Throws std::runtime_error when it
    // cannot be started.
    explicit SpawnedProgram(const Parameters& parameters) {
        std::vector<std::string> variables;
        for (char** entry = environ; *entry; ++entry) {
            const std::string variable = *entry;
            const std::string name = variable.substr(0, variable.find('='));
            if (!parameters.environment.count(name) &&
                std::find(parameters.unset.begin(), parameters.unset.end(), name) == parameters.unset.end())
                variables.push_back(variable);
        }
        for (const auto& [name, value] : parameters.environment) variables.push_back(name + "=" + value);
        std::vector<std::string> argv{parameters.program};
        argv.insert(argv.end(), parameters.arguments.begin(), parameters.arguments.end());

        int out[2], err[2];
        if (::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe2");
        if (::pipe2(err, O_CLOEXEC) != 0) {
            ::close(out[0]);
            ::close(out[1]);
            throw std::runtime_error("pipe2");
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_adddup2(&actions, err[1], 2);
        if (!parameters.workingDirectory.empty())
            posix_spawn_file_actions_addchdir_np(&actions, parameters.workingDirectory.c_str());
        std::vector<char*> args, envs;
        for (std::string& a : argv) args.push_back(a.data());
        args.push_back(nullptr);
        for (std::string& e : variables) envs.push_back(e.data());
        envs.push_back(nullptr);
        const int spawned = ::posix_spawn(&pid_, argv[0].c_str(), &actions, nullptr, args.data(), envs.data());
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        ::close(err[1]);
        out_ = out[0];
        err_ = err[0];
        if (spawned != 0) {
            pid_ = -1;
            ::close(std::exchange(out_, -1));
            ::close(std::exchange(err_, -1));
            throw std::runtime_error(std::string("posix_spawn ") + parameters.program + ": " + std::strerror(spawned));
        }
    }

    ~SpawnedProgram() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0) ::close(out_);
        if (err_ >= 0) ::close(err_);
    }

    SpawnedProgram(const SpawnedProgram&) = delete;
    SpawnedProgram& operator=(const SpawnedProgram&) = delete;

    // Reads both pipes until the program closes them and gives its exit status, -1 when a signal
    // ended it. A program that keeps them open past `patience` is killed.
    int finish() {
        const auto deadline = std::chrono::steady_clock::now() + patience;
        while (readSome(deadline)) {
        }
        if ((out_ >= 0 || err_ >= 0) && pid_ > 0) ::kill(pid_, SIGKILL);
        return reap(0).value_or(-1);
    }

    // Reads what the pipes hold now and tells whether the program has ended (and then reaps it),
    // without waiting: for tests that keep their own event loop turning meanwhile.
    bool ended() {
        while (readSome(std::chrono::steady_clock::now())) {
        }
        return exit_.has_value() || reap(WNOHANG).has_value();
    }

    // The exit status once the program has ended and been reaped, -1 when a signal ended it.
    std::optional<int> exitStatus() const { return exit_; }

    // Reads until standard error holds `count` lines containing all `texts`; false when the time is
    // up or the program closed its pipes first.
    bool waitForLines(const std::vector<std::string>& texts, int count) {
        const auto deadline = std::chrono::steady_clock::now() + patience;
        while (linesWith(texts) < count)
            if (!readSome(deadline)) return false;
        return true;
    }

    // The lines of standard error that contain every one of `texts`.
    int linesWith(const std::vector<std::string>& texts) const {
        int count = 0;
        std::istringstream lines(error_);
        for (std::string line; std::getline(lines, line);)
            if (std::all_of(texts.begin(), texts.end(),
                            [&](const std::string& text) { return line.find(text) != std::string::npos; }))
                ++count;
        return count;
    }

    // Ends the program with SIGTERM and gives its raw wait status.
    int terminate() {
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return status;
    }

    const std::string& output() const { return output_; }
    const std::string& error() const { return error_; }

private:
    // Waits for data on either pipe until `deadline` (a deadline already past only reads what is
    // there); false at the deadline, with nothing to read, or when both pipes are closed.
    bool readSome(std::chrono::steady_clock::time_point deadline) {
        if (out_ < 0 && err_ < 0) return false;
        pollfd fds[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (::poll(fds, 2, static_cast<int>(std::max<long long>(left.count(), 0))) <= 0) return false;
        char buffer[4096];
        for (int index = 0; index < 2; ++index) {
            if (!(fds[index].revents & (POLLIN | POLLHUP))) continue;
            int& fd = index == 0 ? out_ : err_;
            const ssize_t count = ::read(fd, buffer, sizeof buffer);
            if (count <= 0) {
                ::close(std::exchange(fd, -1));
                continue;
            }
            (index == 0 ? output_ : error_).append(buffer, static_cast<std::size_t>(count));
        }
        return true;
    }

    // Reaps the program (waitpid with `options`); its exit status once it has ended.
    std::optional<int> reap(int options) {
        if (exit_ || pid_ <= 0) return exit_;
        int status = 0;
        if (::waitpid(pid_, &status, options) != pid_) return std::nullopt;
        pid_ = -1;
        exit_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return exit_;
    }

    pid_t pid_ = -1;
    int out_ = -1, err_ = -1;
    std::string output_, error_;
    std::optional<int> exit_;
};

}  // namespace Testing
