#include "Platform/Process/ChildProcess.hpp"

#include "Platform/Foundation/Error.hpp"
#include "Support/BuildPaths.hpp"

#include <asio/co_spawn.hpp>
#include <asio/io_context.hpp>
#include <asio/read.hpp>
#include <asio/redirect_error.hpp>
#include <asio/use_awaitable.hpp>
#include <asio/write.hpp>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <csignal>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>
#include <unistd.h>

using namespace Platform;

namespace {

// What a child wrote and how it ended.
struct Outcome {
    std::string output;
    Termination termination;
};

// Starts a child on `io`, writes `input` and closes it, reads everything and waits for the end.
Awaitable<Outcome> exchange(ChildProcess::Parameters parameters, std::string input) {
    const Executor executor = co_await asio::this_coro::executor;
    ChildProcess child(executor, parameters);
    std::error_code ignored;
    co_await asio::async_write(child.input(), asio::buffer(input),
                               asio::redirect_error(asio::use_awaitable_t<Executor>(), ignored));
    child.input().close(ignored);
    Outcome outcome;
    std::error_code end;
    co_await asio::async_read(child.output(), asio::dynamic_buffer(outcome.output),
                              asio::redirect_error(asio::use_awaitable_t<Executor>(), end));
    EXPECT_EQ(end, asio::error::eof);
    outcome.termination = co_await child.wait();
    EXPECT_TRUE(child.reaped());
    EXPECT_FALSE(child.kill());
    co_return outcome;
}

template <class T>
T runToEnd(Awaitable<T> operation) {
    asio::io_context io;
    std::optional<T> result;
    std::exception_ptr failure;
    asio::co_spawn(io, std::move(operation), [&](std::exception_ptr error, T value) {
        failure = error;
        if (!error) result = std::move(value);
    });
    io.run();
    if (failure) std::rethrow_exception(failure);
    return std::move(*result);
}

ChildProcess::Parameters stub(std::vector<std::string> environment) {
    return {.executable = BuildPaths::workerStub(), .arguments = {}, .environment = std::move(environment)};
}

ChildProcess::Parameters shell(std::string script, std::vector<std::string> environment = {}) {
    return {.executable = "/bin/sh", .arguments = {"-c", std::move(script)}, .environment = std::move(environment)};
}

}  // namespace

TEST(ChildProcess, ExitStatusesSignalsAndOutput) {
    struct Case {
        const char* name;
        std::vector<std::string> environment;
        std::string input;
        Outcome expected;
    };
    const std::string large(300'000, 'q');  // more than a pipe holds
    const Case cases[] = {
        {"echo", {}, "hello", {"hello", {false, 0}}},
        {"echo larger than a pipe", {"WORKER_STUB_PIECE=7"}, large, {large, {false, 0}}},
        {"exit 74", {"WORKER_STUB_MODE=exit", "WORKER_STUB_STATUS=74"}, "x", {"", {false, 74}}},
        {"SIGSEGV", {"WORKER_STUB_MODE=segv"}, "x", {"", {true, SIGSEGV}}},
        {"standard error discarded", {"WORKER_STUB_STDERR=noise"}, "x", {"x", {false, 0}}},
    };
    for (const auto& c : cases) {
        Outcome outcome = runToEnd(exchange(stub(c.environment), c.input));
        EXPECT_EQ(outcome.output, c.expected.output) << c.name;
        EXPECT_EQ(outcome.termination, c.expected.termination) << c.name;
    }
}

TEST(ChildProcess, ChildStartsCleanWithOnlyItsOwnDescriptors) {
    // A descriptor this process leaves open across exec must not reach the child.
    const int leaked = ::dup(STDOUT_FILENO);
    ASSERT_GE(leaked, 0);
    const std::string script =
        "ls /proc/$$/fd; readlink /proc/$$/fd/2; grep -E '^Sig(Blk|Ign)' /proc/self/status; echo \"$ONLY\"";
    Outcome outcome = runToEnd(exchange(shell(script, {"ONLY=given", "PATH=/usr/bin:/bin"}), ""));
    ::close(leaked);
    // SIGPIPE, which this process ignores, is back at its default; the C library may keep its own
    // internal signals (32 and up) ignored.
    unsigned long long blocked = ~0ULL, ignored = ~0ULL;
    char fds[64] = {}, error[64] = {}, given[64] = {};
    ASSERT_EQ(std::sscanf(outcome.output.c_str(), "%63[0-9\n]%63s\nSigBlk:\t%llx\nSigIgn:\t%llx\n%63s", fds, error,
                          &blocked, &ignored, given),
              5)
        << outcome.output;
    EXPECT_STREQ(fds, "0\n1\n2\n");
    EXPECT_STREQ(error, "/dev/null");
    EXPECT_EQ(blocked, 0u);
    EXPECT_EQ(ignored & 0x7fffffffULL, 0u) << std::hex << ignored;
    EXPECT_STREQ(given, "given");
    EXPECT_EQ(outcome.termination, (Termination{false, 0}));
}

TEST(ChildProcess, InheritsTheEnvironmentWhenNoneIsGiven) {
    ::setenv("TOLVI_CHILD_PROCESS_TEST", "inherited", 1);
    ChildProcess::Parameters parameters{.executable = "/bin/sh", .arguments = {"-c", "echo $TOLVI_CHILD_PROCESS_TEST"}};
    Outcome outcome = runToEnd(exchange(parameters, ""));
    ::unsetenv("TOLVI_CHILD_PROCESS_TEST");
    EXPECT_EQ(outcome.output, "inherited\n");
}

TEST(ChildProcess, KillEndsAHangingChildAndItsOutputReachesEndOfFile) {
    auto body = []() -> Awaitable<Outcome> {
        const Executor executor = co_await asio::this_coro::executor;
        ChildProcess child(executor, stub({"WORKER_STUB_MODE=hang"}));
        EXPECT_TRUE(child.kill());
        // Only the child held the write end of its output: the kill alone ends the read.
        Outcome outcome;
        std::error_code end;
        co_await asio::async_read(child.output(), asio::dynamic_buffer(outcome.output),
                                  asio::redirect_error(asio::use_awaitable_t<Executor>(), end));
        EXPECT_EQ(end, asio::error::eof);
        outcome.termination = co_await child.wait();
        // Reaped: no signal goes out any more, whoever holds the PID now.
        EXPECT_FALSE(child.kill());
        co_return outcome;
    };
    Outcome outcome = runToEnd(body());
    EXPECT_EQ(outcome.output, "");
    EXPECT_EQ(outcome.termination, (Termination{true, SIGKILL}));
}

TEST(ChildProcess, WritingToAChildThatClosedItsInputFailsWithBrokenPipe) {
    auto body = []() -> Awaitable<int> {
        const Executor executor = co_await asio::this_coro::executor;
        ChildProcess child(executor, stub({"WORKER_STUB_MODE=closeStdin"}));
        const std::string request(1 << 20, 'r');
        std::error_code error;
        co_await asio::async_write(child.input(), asio::buffer(request),
                                   asio::redirect_error(asio::use_awaitable_t<Executor>(), error));
        co_await child.wait();
        co_return error.value();
    };
    // The process survives: the write fails instead of raising SIGPIPE.
    EXPECT_EQ(runToEnd(body()), EPIPE);
}

TEST(ChildProcess, MissingExecutableFailsWithThePosixError) {
    asio::io_context io;
    try {
        ChildProcess child(io.get_executor(), {.executable = "/nonexistent/worker"});
        FAIL() << "started";
    } catch (const SystemError& error) {
        EXPECT_EQ(error.domain(), posixErrorDomain);
        EXPECT_EQ(error.code(), ENOENT);
    }
}

TEST(ChildProcess, DestroyingAnUnreapedChildKillsAndReapsIt) {
    asio::io_context io;
    pid_t pid = -1;
    {
        ChildProcess child(io.get_executor(), stub({"WORKER_STUB_MODE=hang"}));
        pid = child.pid();
    }
    // Reaped: the PID is no child of ours any more.
    siginfo_t info{};
    EXPECT_EQ(::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

TEST(ChildProcess, ADetachedChildOutlivesItsObjectOnTheNullDeviceInASessionOfItsOwn) {
    asio::io_context io;
    pid_t pid = -1;
    {
        ChildProcess::Parameters parameters = stub({"WORKER_STUB_MODE=hang"});
        parameters.detached = true;
        ChildProcess child(io.get_executor(), parameters);
        pid = child.pid();
        EXPECT_FALSE(child.input().is_open());
        EXPECT_FALSE(child.output().is_open());
    }
    // Still running and not reaped: waiting without blocking finds nothing to report.
    siginfo_t info{};
    ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG), 0);
    EXPECT_EQ(info.si_pid, 0);
    for (const char* descriptor : {"0", "1", "2"}) {
        std::error_code error;
        EXPECT_EQ(std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/fd/" + descriptor, error),
                  "/dev/null")
            << descriptor;
    }
    EXPECT_EQ(::getsid(pid), pid);
    ::kill(pid, SIGKILL);
    ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED), 0);
    EXPECT_EQ(info.si_status, SIGKILL);
}

TEST(ChildProcess, StartDetachedReapsTheChildOnceItEnds) {
    asio::io_context io;
    const pid_t pid = startDetached(io.get_executor(), stub({"WORKER_STUB_MODE=exit", "WORKER_STUB_STATUS=3"}));
    ASSERT_GT(pid, 0);
    // The reaping is the only work left on the executor: run() returns once the child is reaped.
    io.run();
    siginfo_t info{};
    EXPECT_EQ(::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);

    try {
        startDetached(io.get_executor(), {.executable = "/nonexistent/worker"});
        FAIL() << "started";
    } catch (const SystemError& error) {
        EXPECT_EQ(error.code(), ENOENT);
    }
}

TEST(ChildProcess, OwnExecutableIsThisProgram) {
    EXPECT_EQ(ownExecutable().filename(), "PlatformProcessTests");
    EXPECT_TRUE(ownExecutable().is_absolute());
}

TEST(ChildProcess, AProgramReplacedInPlaceIsTheFileNowAtItsPath) {
    char pattern[] = "/tmp/tolvi-program-XXXXXX";
    const std::filesystem::path folder = ::mkdtemp(pattern);
    const std::filesystem::path named = folder / "Tolvi (deleted)";
    std::FILE* file = std::fopen(named.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
    struct Case {
        std::filesystem::path target;
        std::filesystem::path program;
    };
    for (const Case& c : std::vector<Case>{
             {"/opt/tolvi/Tolvi (deleted)", "/opt/tolvi/Tolvi"},
             {"/opt/tolvi/Tolvi", "/opt/tolvi/Tolvi"},
             {" (deleted)", " (deleted)"},
             {named, named},  // a file of that very name is the program
         }) {
        SCOPED_TRACE(c.target.string());
        EXPECT_EQ(programFromLink(c.target), c.program);
    }
    std::filesystem::remove_all(folder);
}
