#include "Intelligence/IsolatedIntelligence.hpp"

#include "Intelligence/AppleIntelligence.hpp"
#include "Intelligence/ModelError.hpp"
#include "Intelligence/ModelFailure.hpp"
#include "Intelligence/ModelQueue.hpp"
#include "Intelligence/WorkerFailure.hpp"
#include "Intelligence/WorkerProcess.hpp"
#include "Intelligence/WorkerRequest.hpp"
#include "Intelligence/WorkerResponse.hpp"
#include "Localization/Localization.hpp"
#include "Platform/Concurrency/Deadline.hpp"
#include "Platform/Foundation/Json.hpp"
#include "Platform/Process/ChildProcess.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <exception>
#include <utility>
#include <variant>

namespace Intelligence {

namespace {

using Platform::Awaitable;

// What the worker task of one request needs, owned by its frame.
struct Job {
    std::filesystem::path executable;
    std::optional<std::vector<std::string>> environment;
    std::shared_ptr<Platform::Clock> clock;
    double deadline = 0;  // on the clock's continuous time
    std::string request;
};

// Waits for the gate, runs the worker with the time left and examines its answer. The guard gives
// the gate back on every path, also when the deadline race drops this task.
Awaitable<WorkerResponse> workerTask(Job job) {
    auto acquiring = ModelQueue::shared().acquire();
    ModelQueue::Guard gate = co_await std::move(acquiring);  // passes the gate on when cancelled

    const double left = job.deadline - job.clock->continuous();
    if (!(left > 0)) throw ModelError::timedOut();

    WorkerProcess process({.executable = job.executable, .environment = job.environment, .clock = job.clock});
    auto running = process.run(std::move(job.request), left);
    const std::string output = co_await std::move(running);
    WorkerResponse response = WorkerResponse::fromJson(Platform::Json::parse(output));

    co_await Platform::checkCancellation();
    // An answer complete only at the deadline never counts.
    if (!(job.clock->continuous() < job.deadline)) throw ModelError::timedOut();
    if (const auto* failure = std::get_if<ModelFailure>(&response.value)) throw *failure;
    co_return response;
}

// One request: the worker task raced against the deadline; both have ended when this returns.
Awaitable<WorkerResponse> perform(IsolatedIntelligence::Parameters parameters, WorkerRequest::Operation operation) {
    if (!parameters.executable) throw WorkerFailure::missing();
    if (!(parameters.timeout > 0) || !std::isfinite(parameters.timeout)) throw ModelError::timedOut();

    const WorkerRequest request{.language = Localization::language(), .operation = std::move(operation)};
    std::shared_ptr<Platform::Clock> clock = parameters.clock ? parameters.clock : Platform::systemClock();
    Job job{.executable = std::move(*parameters.executable),
            .environment = std::move(parameters.environment),
            .clock = clock,
            .deadline = clock->continuous() + parameters.timeout,
            .request = Platform::Json::dump(request.toJson())};
    auto working = workerTask(std::move(job));
    auto racing = Platform::withDeadline(*clock, parameters.timeout, std::move(working),
                                         [] { return std::make_exception_ptr(ModelError::timedOut()); });
    co_return co_await std::move(racing);
}

}  // namespace

IsolatedIntelligence::IsolatedIntelligence(Parameters parameters) : parameters_(std::move(parameters)) {}

std::optional<std::filesystem::path> IsolatedIntelligence::workerExecutable(const std::filesystem::path& folder) {
    std::filesystem::path candidate = folder / "TolviModel";
    struct stat status {};
    if (::stat(candidate.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
    if (::access(candidate.c_str(), X_OK) != 0) return std::nullopt;
    return candidate;
}

std::optional<std::filesystem::path> IsolatedIntelligence::workerExecutable() {
    std::filesystem::path own;
    try {
        own = Platform::ownExecutable();
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return workerExecutable(own.parent_path());
}

Awaitable<Domain::Cognition> IsolatedIntelligence::cognition(Domain::FocusInput request) {
    WorkerRequest::Operation operation = WorkerRequest::Cognition{std::move(request)};
    auto performing = perform(parameters_, std::move(operation));
    WorkerResponse response = co_await std::move(performing);
    if (auto* answer = std::get_if<Domain::Cognition>(&response.value)) co_return std::move(*answer);
    throw WorkerFailure::unexpectedOperation();
}

Awaitable<Domain::Relation> IsolatedIntelligence::relation(Domain::FocusInput::Context anchor,
                                                           Domain::FocusInput::Context current) {
    WorkerRequest::Operation operation = WorkerRequest::Relation{std::move(anchor), std::move(current)};
    auto performing = perform(parameters_, std::move(operation));
    WorkerResponse response = co_await std::move(performing);
    if (auto* answer = std::get_if<Domain::Relation>(&response.value)) co_return std::move(*answer);
    throw WorkerFailure::unexpectedOperation();
}

std::optional<ModelAvailabilityIssue> IsolatedIntelligence::availabilityIssue() const {
    return AppleIntelligence().availabilityIssue();
}

std::optional<std::string> IsolatedIntelligence::unavailableReason() const {
    return AppleIntelligence().unavailableReason();
}

}  // namespace Intelligence
