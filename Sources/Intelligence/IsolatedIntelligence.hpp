#pragma once

#include "Intelligence/Intelligence.hpp"
#include "Intelligence/ModelAvailabilityIssue.hpp"
#include "Platform/Concurrency/Clock.hpp"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Intelligence {

// The model client of the application: each judgement runs in a fresh TolviModel worker process,
// so the language model never runs inside the application. Only one worker of this process runs
// at a time (ModelQueue::shared, first come first served), and every request has one deadline,
// counted from the call, that covers the wait at the gate, the worker's start, its work and the
// reading of its answer. Holds no mutable state: copies may be used from any number of tasks.
class IsolatedIntelligence final : public Intelligence {
public:
    struct Parameters {
        // The worker executable; absent when none was found (every request then fails).
        std::optional<std::filesystem::path> executable;
        // Seconds from the call to the deadline of each request.
        double timeout = 30;
        // The clock of the deadlines (continuous time); the system's clocks when absent.
        std::shared_ptr<Platform::Clock> clock{};
        // The worker's environment as "NAME=value" entries; absent: this process's environment.
        std::optional<std::vector<std::string>> environment{};
    };

    explicit IsolatedIntelligence(Parameters parameters);

    // The file "TolviModel" in the folder of this process's own executable (/proc/self/exe, never
    // the first argument or PATH, which whoever starts the application chooses) when it is a
    // regular file that may be executed; otherwise none.
    static std::optional<std::filesystem::path> workerExecutable();
    // The same test for the file "TolviModel" in `folder`.
    static std::optional<std::filesystem::path> workerExecutable(const std::filesystem::path& folder);

    // Fails, in this order of checks: WorkerFailure::missing without an executable; ModelError::
    // timedOut for a timeout that is not positive and finite, or when the deadline passes before the
    // answer has been examined; Platform::CancellationError when the calling task is cancelled; the
    // WorkerFailure of the run (WorkerProcess::run); the DecodingError of output that is no
    // WorkerResponse; the ModelFailure of a failure answer, whole; WorkerFailure::
    // unexpectedOperation for an answer of the other judgement. Returns only once the worker has
    // ended and the gate has been released or handed on.
    Platform::Awaitable<Domain::Cognition> cognition(Domain::FocusInput request) override;
    Platform::Awaitable<Domain::Relation> relation(Domain::FocusInput::Context anchor,
                                                   Domain::FocusInput::Context current) override;

    // The availability of the language model, read in this process; no worker is started.
    std::optional<ModelAvailabilityIssue> availabilityIssue() const;
    std::optional<std::string> unavailableReason() const override;

private:
    Parameters parameters_;
};

}  // namespace Intelligence
