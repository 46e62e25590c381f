#pragma once

#include "Platform/Concurrency/Awaitable.hpp"

#include <cstddef>
#include <memory>
#include <utility>

namespace Platform {

// A first-come-first-served lock that a coroutine holds across its waits. `unlock` hands the lock
// straight to the oldest waiter, so no newcomer can take it in between. Safe from any thread.
// Ours, not a one-slot Asio channel: that cannot tell how many wait, and lets a waiter go on while
// the unlocking thread is still in the waiter's executor.
class AsyncMutex {
public:
    AsyncMutex();
    ~AsyncMutex();
    AsyncMutex(const AsyncMutex&) = delete;
    AsyncMutex& operator=(const AsyncMutex&) = delete;

    // Returns once the caller holds the lock. Throws CancellationError, holding nothing, when the
    // calling task is cancelled before it got the lock: a waiter leaves the queue without a trace,
    // and a waiter handed the lock just as its task was cancelled passes it on at once.
    Awaitable<void> lock();

    // Gives the lock to the oldest waiter, or frees it.
    void unlock();

    bool isLocked() const;
    std::size_t waiting() const;

    // Holds the lock until destroyed.
    class Guard {
    public:
        Guard() = default;
        Guard(Guard&& other) noexcept : mutex_(std::exchange(other.mutex_, nullptr)) {}
        Guard& operator=(Guard&& other) noexcept {
            if (this != &other) {
                release();
                mutex_ = std::exchange(other.mutex_, nullptr);
            }
            return *this;
        }
        ~Guard() { release(); }
        void release() {
            if (mutex_) std::exchange(mutex_, nullptr)->unlock();
        }

    private:
        friend class AsyncMutex;
        explicit Guard(AsyncMutex* mutex) : mutex_(mutex) {}
        AsyncMutex* mutex_ = nullptr;
    };

    // lock() with a guard that unlocks on every path. Race this one, not lock(), against a
    // deadline: a guard that loses the race unlocks as it is dropped.
    Awaitable<Guard> scoped();

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace Platform
