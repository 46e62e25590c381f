#pragma once

#include "Platform/Concurrency/AsyncMutex.hpp"
#include "Platform/Concurrency/Awaitable.hpp"

#include <cstddef>

namespace Intelligence {

// The gate that lets one model request of this process run a worker at a time, first come first
// served. The holder hands it straight to the oldest waiter, so no newcomer can take it in between.
// Safe from any thread.
class ModelQueue {
public:
    using Guard = Platform::AsyncMutex::Guard;

    ModelQueue() = default;
    ModelQueue(const ModelQueue&) = delete;
    ModelQueue& operator=(const ModelQueue&) = delete;

    // The gate of this process, made on first use.
    static ModelQueue& shared();

    // Returns once the caller holds the gate, with a guard that releases it when dropped, on every
    // path. Throws Platform::CancellationError, holding nothing, when the calling task is cancelled
    // first: a waiter leaves the queue without a trace, and a waiter handed the gate just as its
    // task was cancelled passes it on at once.
    Platform::Awaitable<Guard> acquire() { return mutex_.scoped(); }

    bool isBusy() const { return mutex_.isLocked(); }
    std::size_t waiting() const { return mutex_.waiting(); }

private:
    Platform::AsyncMutex mutex_;
};

}  // namespace Intelligence
