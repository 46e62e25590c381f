#pragma once

#include "Platform/Concurrency/Awaitable.hpp"
#include "Platform/Foundation/Instant.hpp"

#include <functional>
#include <memory>

namespace Platform {

// The clocks the system reads and waits on, injected wherever time matters so that tests can
// drive a VirtualClock instead. Every member is safe from any thread.
class Clock {
public:
    virtual ~Clock() = default;

    // The wall clock. It may jump, forwards and backwards.
    virtual Instant now() const = 0;

    // Seconds since boot, not counting time the machine spent asleep; never goes backwards.
    virtual double uptime() const = 0;

    // Seconds since boot, counting time the machine spent asleep; never goes backwards.
    virtual double continuous() const = 0;

    // Waits `seconds` of continuous time. Fails with CancellationError when the calling task is
    // cancelled, at once (also when it was cancelled before the call, whatever `seconds`). A
    // duration of zero or less, or not a number, returns at once.
    virtual Awaitable<void> sleep(double seconds) = 0;

    // Runs `work` once, on another thread, after `seconds` of continuous time.
    virtual void schedule(double seconds, std::function<void()> work) = 0;
};

// The machine's clocks: Instant::now(), CLOCK_MONOTONIC and CLOCK_BOOTTIME. Sleeps run on the
// caller's executor; scheduled work on the background executor.
std::shared_ptr<Clock> systemClock();

// Waits until the wall clock of `clock` shows `target`: fails with CancellationError when the task
// is cancelled (before anything else), returns at once when `target` has passed, and otherwise
// sleeps the difference on the continuous clock.
Awaitable<void> sleepUntil(Clock& clock, Instant target);

// Threads for work that belongs to no particular executor: loops, deadline timers.
Executor backgroundExecutor();

}  // namespace Platform
