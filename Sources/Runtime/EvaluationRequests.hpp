#pragma once

#include "Domain/Focus/FocusInput.hpp"
#include "Platform/Concurrency/Task.hpp"
#include "Platform/Foundation/Instant.hpp"
#include "Platform/Foundation/Uuid.hpp"

#include <optional>
#include <utility>

namespace Runtime {

// The runtime's one model evaluation in flight: the request whose answers may still be applied,
// its deadline watcher, and the model conversation started last, which may outlive the request
// while a cancelled conversation winds down. A value inside the runtime, changed only by its steps;
// the tasks it holds are cancelled from here, never awaited.
struct EvaluationRequests {
    struct Request {
        // Also the request id of its error-log entries.
        Platform::Uuid id{};
        Domain::FocusInput input{};
        // input.cutoff + 30 seconds.
        Platform::Instant deadline{};
    };

    std::optional<Request> current;
    std::optional<Platform::Task<void>> expiration;
    std::optional<std::pair<Platform::Uuid, Platform::Task<void>>> execution;

    // Records the conversation and the deadline watcher of `request`, which must be `current`
    // (throws std::logic_error otherwise); earlier tasks are replaced, not cancelled.
    void attach(Platform::Task<void> conversation, Platform::Task<void> watcher, const Request& request);

    // Ends the request `id`; true when it was `current`. A matching conversation is cancelled and
    // kept (so the next one can wait for it) when `cancel` is set, and forgotten otherwise; the
    // watcher of the current request is always cancelled.
    bool finish(const Platform::Uuid& id, bool cancel);
};

}  // namespace Runtime
