// One model-worker round trip through the runner, against the bare system calls for the same child:
// the runner's strand, pidfd and deadline should add little to the cost of the process itself.
// Target: the runner within 1.2 times the bare loop.
#include "Intelligence/WorkerProcess.hpp"
#include "Support/BuildPaths.hpp"

#include <asio/co_spawn.hpp>
#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <future>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

const std::string request(19 * 1024, 'r');

void runnerRoundTrip(benchmark::State& state) {
    asio::io_context io;
    auto work = asio::make_work_guard(io);
    std::thread thread([&] { io.run(); });
    Intelligence::WorkerProcess runner({.executable = BuildPaths::workerStub()});
    for (auto _ : state) {
        std::promise<std::string> promise;
        auto future = promise.get_future();
        asio::co_spawn(io, runner.run(request, 30), [&](std::exception_ptr error, std::string answer) {
            if (error) promise.set_exception(error);
            else promise.set_value(std::move(answer));
        });
        std::string answer = future.get();
        if (answer.size() != request.size()) state.SkipWithError("wrong answer");
    }
    work.reset();
    thread.join();
}

// posix_spawn with two pipes, one blocking write, reads to end of file and waitpid.
void bareRoundTrip(benchmark::State& state) {
    for (auto _ : state) {
        int in[2], out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe2");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        std::string stub = BuildPaths::workerStub();
        char* program = stub.data();
        char* argv[] = {program, nullptr};
        pid_t pid = -1;
        if (::posix_spawn(&pid, program, &actions, nullptr, argv, environ) != 0) throw std::runtime_error("spawn");
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        if (::write(in[1], request.data(), request.size()) != static_cast<ssize_t>(request.size()))
            throw std::runtime_error("write");
        ::close(in[1]);
        std::string answer;
        char chunk[16384];
        for (ssize_t got; (got = ::read(out[0], chunk, sizeof chunk)) > 0;) answer.append(chunk, static_cast<std::size_t>(got));
        ::close(out[0]);
        int status = 0;
        ::waitpid(pid, &status, 0);
        if (answer.size() != request.size()) state.SkipWithError("wrong answer");
    }
}

}  // namespace

BENCHMARK(bareRoundTrip)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(runnerRoundTrip)->Unit(benchmark::kMillisecond)->UseRealTime();
