#pragma once

#include "Platform/Concurrency/Awaitable.hpp"
#include "Platform/Concurrency/Clock.hpp"

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Intelligence {

// Carries out one model request as one child process: starts the worker executable, writes the
// request on its standard input, reads its answer from its standard output within a size limit and
// a deadline, waits for its end, and turns every way this can fail into an error. Make one runner
// per request.
class WorkerProcess {
public:
    static constexpr std::size_t largestRequest = 8'388'608;  // accepted at exactly this size
    static constexpr std::size_t largestAnswer = 2'097'152;   // accepted at exactly this size
    static constexpr std::size_t readChunk = 16'384;

    struct Parameters {
        std::filesystem::path executable;
        // "NAME=value" entries; absent: the child inherits this process's environment.
        std::optional<std::vector<std::string>> environment{};
        // The clock of the deadline; the system's clocks when absent.
        std::shared_ptr<Platform::Clock> clock{};
    };

    explicit WorkerProcess(Parameters parameters);

    // Runs the child with `request` and gives every byte it wrote to its standard output (possibly
    // none) once it has exited with status 0. The child gets no arguments, inherits the working
    // folder, and its standard error is discarded. Throws, the first cause to stop the run winning:
    // - WorkerFailure::requestTooLarge past largestRequest, before anything starts;
    // - Platform::CancellationError when the calling task is cancelled, before or during the run;
    // - WorkerFailure::launch when the child cannot be started;
    // - WorkerFailure::communication when writing the request or reading the answer fails, also
    //   when the child closed its input unread;
    // - WorkerFailure::responseTooLarge past largestAnswer (nothing of the answer is returned);
    // - ModelError::timedOut when the child has not ended `timeout` seconds after its start (at
    //   once for zero or less);
    // - WorkerFailure::signal for a signal the runner did not send, WorkerFailure::exit for a
    //   non-zero status.
    // A stop kills the child; the run returns only once the child has been reaped and its pipes are
    // closed. The reads, the write, the wait and the deadline run on one strand of the caller's
    // executor; no thread is blocked.
    Platform::Awaitable<std::string> run(std::string request, double timeout);

private:
    Parameters parameters_;
};

}  // namespace Intelligence
