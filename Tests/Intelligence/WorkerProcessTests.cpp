#include "Intelligence/WorkerProcess.hpp"

#include "Domain/ErrorIdentity.hpp"
#include "Intelligence/ModelError.hpp"
#include "Intelligence/WorkerFailure.hpp"
#include "Platform/Concurrency/CancellationError.hpp"
#include "Platform/Concurrency/Task.hpp"
#include "Platform/Concurrency/VirtualClock.hpp"
#include "Platform/Foundation/Error.hpp"
#include "Support/BuildPaths.hpp"

#include <asio/co_spawn.hpp>
#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/strand.hpp>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>
#include <unistd.h>
#include <sys/stat.h>

using Intelligence::ModelError;
using Intelligence::WorkerFailure;
using Intelligence::WorkerProcess;
using Platform::Awaitable;

namespace {

// What a run gave: the answer, or what it threw. The error is taken apart on the thread that caught
// it, so that no exception object is shared between threads.
struct Result {
    std::optional<std::string> answer;
    std::optional<WorkerFailure> failure;
    bool timedOut = false;
    bool cancelled = false;
    std::string error;  // the identity text of what was thrown

    std::string describe() const { return answer ? "answer of " + std::to_string(answer->size()) + " bytes" : error; }
};

Result takeApart(const std::exception_ptr& error) {
    Result result;
    result.error = Domain::ErrorIdentity::text(Domain::ErrorIdentity::chain(error));
    result.cancelled = Platform::isCancellation(error);
    try {
        std::rethrow_exception(error);
    } catch (const WorkerFailure& failure) {
        result.failure = failure;
    } catch (const ModelError& e) {
        result.timedOut = e.kind() == ModelError::Kind::timedOut;
    } catch (...) {
    }
    return result;
}

Awaitable<Result> capture(WorkerProcess runner, std::string request, double timeout) {
    std::exception_ptr error;
    try {
        auto running = runner.run(std::move(request), timeout);
        Result result;
        result.answer = co_await std::move(running);
        co_return result;
    } catch (...) {
        error = std::current_exception();
    }
    co_return takeApart(error);
}

// Runs of the stand-in worker on an I/O context of two threads, with the deadline on a virtual
// clock. Synchronisation is on pipes, FIFOs and exit statuses; nothing waits on the wall clock.
class WorkerProcessTest : public ::testing::Test {
protected:
    WorkerProcessTest() : work_(asio::make_work_guard(io_)) {
        folder_ = std::filesystem::temp_directory_path() /
                  ("tolvi-worker-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
    }

    ~WorkerProcessTest() override {
        stopThreads();
        std::filesystem::remove_all(folder_);
    }

    void startThreads() {
        for (int i = 0; i < 2; ++i) threads_.emplace_back([this] { io_.run(); });
    }
    void stopThreads() {
        work_.reset();
        for (auto& thread : threads_) thread.join();
        threads_.clear();
    }

    WorkerProcess runner(std::vector<std::string> environment) {
        return WorkerProcess({.executable = BuildPaths::workerStub(), .environment = std::move(environment), .clock = clock_});
    }

    // Starts a run as a task (not yet running until the threads are).
    Platform::Task<Result> start(std::vector<std::string> environment, std::string request, double timeout = 30) {
        return Platform::spawn(io_.get_executor(), capture(runner(std::move(environment)), std::move(request), timeout));
    }

    // Waits for the task's end from this (non-I/O) thread.
    Result finish(const Platform::Task<Result>& task) {
        std::promise<Result> promise;
        auto future = promise.get_future();
        // Coroutines of the concurrency kit run on serial executors.
        asio::co_spawn(
            asio::make_strand(io_), [](Platform::Task<Result> t) -> Awaitable<Result> { co_return co_await t.value(); }(task),
            [&promise](std::exception_ptr error, Result result) {
                promise.set_value(error ? takeApart(error) : std::move(result));
            });
        return future.get();
    }

    Result run(std::vector<std::string> environment, std::string request, double timeout = 30) {
        if (threads_.empty()) startThreads();
        return finish(start(std::move(environment), std::move(request), timeout));
    }

    // A FIFO the stub writes "started" into: reading it waits until the child runs.
    std::string startSignal() {
        const std::string path = (folder_ / "started.fifo").string();
        EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
        return path;
    }
    static void awaitStart(const std::string& fifo) {
        std::ifstream in(fifo);
        std::string line;
        std::getline(in, line);
        EXPECT_EQ(line, "started");
    }

    // Waits (without sleeping) until the run has armed its deadline on the virtual clock.
    void awaitDeadlineArmed(std::size_t timers = 1) {
        while (clock_->pendingTimers() < timers) std::this_thread::yield();
    }

    std::string markerPath() const { return (folder_ / "marker").string(); }
    bool markerExists() const { return std::filesystem::exists(folder_ / "marker"); }

    asio::io_context io_;
    asio::executor_work_guard<asio::io_context::executor_type> work_;
    std::vector<std::thread> threads_;
    std::shared_ptr<Platform::VirtualClock> clock_ = std::make_shared<Platform::VirtualClock>();
    std::filesystem::path folder_;
};

}  // namespace

TEST_F(WorkerProcessTest, OutcomesOfTheChild) {
    std::string request;
    for (int i = 0; i < 5000; ++i) request += static_cast<char>(i % 251);  // every byte value, NUL included
    struct Case {
        const char* name;
        std::vector<std::string> environment;
        std::optional<std::string> answer;
        std::optional<WorkerFailure> failure;
    };
    const Case cases[] = {
        {"exact bytes", {}, request, std::nullopt},
        {"exact bytes in small pieces", {"WORKER_STUB_PIECE=3"}, request, std::nullopt},
        {"empty answer", {"WORKER_STUB_MODE=silent"}, std::string(), std::nullopt},
        {"exit 74", {"WORKER_STUB_MODE=exit", "WORKER_STUB_STATUS=74"}, std::nullopt, WorkerFailure::exit(74)},
        {"SIGSEGV", {"WORKER_STUB_MODE=segv"}, std::nullopt, WorkerFailure::signal(SIGSEGV)},
        {"standard error discarded", {"WORKER_STUB_STDERR=secret diagnostics"}, request, std::nullopt},
    };
    for (const auto& c : cases) {
        Result result = run(c.environment, request);
        EXPECT_EQ(result.answer, c.answer) << c.name << ": " << result.describe();
        EXPECT_EQ(result.failure, c.failure) << c.name << ": " << result.describe();
    }
    EXPECT_EQ(WorkerFailure::exit(74).name(), "worker.exit.74");
    EXPECT_EQ(WorkerFailure::signal(11).name(), "worker.signal.11");
}

TEST_F(WorkerProcessTest, HangingChildIsKilledAtTheDeadlineAndReportedAsTimedOut) {
    const std::string fifo = startSignal();
    auto task = start({"WORKER_STUB_MODE=hang", "WORKER_STUB_MARKER=" + fifo}, "request", 5);
    startThreads();
    awaitStart(fifo);
    awaitDeadlineArmed();
    clock_->advance(4.999);
    EXPECT_FALSE(task.isDone());
    clock_->advance(0.001);
    Result result = finish(task);
    EXPECT_TRUE(result.timedOut) << result.describe();  // never signal 9: the runner sent it
}

TEST_F(WorkerProcessTest, TimeoutOfZeroOrLessEndsTheRunAtOnce) {
    for (double timeout : {0.0, -3.0}) {
        Result result = run({"WORKER_STUB_MODE=hang"}, "request", timeout);
        EXPECT_TRUE(result.timedOut) << timeout << ": " << result.describe();
    }
}

TEST_F(WorkerProcessTest, RequestSizeLimit) {
    Result largest = run({"WORKER_STUB_MODE=silent"}, std::string(WorkerProcess::largestRequest, 'r'));
    EXPECT_EQ(largest.answer, std::string()) << largest.describe();

    Result tooLarge = run({"WORKER_STUB_MARKER=" + markerPath()}, std::string(WorkerProcess::largestRequest + 1, 'r'));
    EXPECT_EQ(tooLarge.failure, WorkerFailure::requestTooLarge()) << tooLarge.describe();
    EXPECT_FALSE(markerExists());  // no child was started
}

TEST_F(WorkerProcessTest, AnswerSizeLimit) {
    const std::string largest = std::to_string(WorkerProcess::largestAnswer);
    const std::string oneMore = std::to_string(WorkerProcess::largestAnswer + 1);
    Result whole = run({"WORKER_STUB_MODE=write", "WORKER_STUB_BYTES=" + largest}, "r");
    ASSERT_TRUE(whole.answer) << whole.describe();
    EXPECT_EQ(*whole.answer, std::string(WorkerProcess::largestAnswer, 'x'));

    Result tooLarge = run({"WORKER_STUB_MODE=write", "WORKER_STUB_BYTES=" + oneMore}, "r");
    EXPECT_EQ(tooLarge.answer, std::nullopt);
    EXPECT_EQ(tooLarge.failure, WorkerFailure::responseTooLarge()) << tooLarge.describe();
}

TEST_F(WorkerProcessTest, AnswerOverTheLimitWinsOverALaterDeadline) {
    // The child would never end by itself: the oversized answer stops the run, and the deadline
    // that passes afterwards changes nothing.
    const std::string oneMore = std::to_string(WorkerProcess::largestAnswer + 1);
    auto task = start({"WORKER_STUB_MODE=write", "WORKER_STUB_BYTES=" + oneMore, "WORKER_STUB_HANG=1"}, "r", 5);
    startThreads();
    Result result = finish(task);
    clock_->advance(10);
    EXPECT_EQ(result.answer, std::nullopt);
    EXPECT_EQ(result.failure, WorkerFailure::responseTooLarge()) << result.describe();
    EXPECT_EQ(clock_->pendingTimers(), 0u);
}

TEST_F(WorkerProcessTest, ChildThatClosesItsInputUnreadGivesBrokenPipe) {
    // A request larger than the pipe holds: the write fails, and this process lives on.
    for (const char* status : {"0", "3"}) {
        Result result =
            run({"WORKER_STUB_MODE=closeStdin", std::string("WORKER_STUB_STATUS=") + status}, std::string(1 << 20, 'r'));
        EXPECT_EQ(result.failure,
                  WorkerFailure::communication({Domain::ErrorIdentity(Platform::posixErrorDomain, EPIPE)}))
            << status << ": " << result.describe();
    }
}

TEST_F(WorkerProcessTest, CancelledBeforeTheStartStartsNoChild) {
    auto task = start({"WORKER_STUB_MARKER=" + markerPath()}, "request");
    task.cancel();
    startThreads();
    Result result = finish(task);
    EXPECT_TRUE(result.cancelled) << result.describe();
    EXPECT_FALSE(markerExists());
}

TEST_F(WorkerProcessTest, CancelledWhileRunningKillsTheChild) {
    const std::string fifo = startSignal();
    auto task = start({"WORKER_STUB_MODE=hang", "WORKER_STUB_MARKER=" + fifo}, "request");
    startThreads();
    awaitStart(fifo);
    task.cancel();
    // Returns only once the child has been reaped: a hanging child that was not killed would hold it.
    Result result = finish(task);
    EXPECT_TRUE(result.cancelled) << result.describe();
}

TEST_F(WorkerProcessTest, MissingExecutableFailsToLaunch) {
    WorkerProcess missing({.executable = folder_ / "absent", .environment = std::vector<std::string>{}, .clock = clock_});
    startThreads();
    std::promise<Result> promise;
    auto future = promise.get_future();
    asio::co_spawn(asio::make_strand(io_), capture(std::move(missing), "request", 30),
                   [&](std::exception_ptr, Result result) { promise.set_value(std::move(result)); });
    Result result = future.get();
    ASSERT_TRUE(result.failure) << result.describe();
    EXPECT_EQ(result.failure->name(), std::string("worker.launch:") + Platform::posixErrorDomain + " 2");
}

TEST_F(WorkerProcessTest, TwoRunsAtOnceEndIndependently) {
    const std::string fifo = startSignal();
    auto hanging = start({"WORKER_STUB_MODE=hang", "WORKER_STUB_MARKER=" + fifo}, "slow", 5);
    startThreads();
    awaitStart(fifo);
    // The second run returns when its own child exits, while the first child still runs.
    Result quick = run({}, "quick");
    EXPECT_EQ(quick.answer, "quick") << quick.describe();
    EXPECT_FALSE(hanging.isDone());
    awaitDeadlineArmed();
    clock_->advance(5);
    EXPECT_TRUE(finish(hanging).timedOut);
}
