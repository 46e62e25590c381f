#pragma once

#include "Platform/Concurrency/Awaitable.hpp"
#include "Platform/Concurrency/Clock.hpp"
#include "Platform/Foundation/Instant.hpp"

#include <functional>
#include <memory>

namespace Runtime {

// The clocks the runtime's loops consult: the wall clock of their deadlines, a monotonic clock for
// the storage back-off, whether start() runs the timer loop, and the sleep the loops wait with.
// The callables hold no mutable state of their own and may be called from any task.
struct RuntimeSchedule {
    using Now = std::function<Platform::Instant()>;
    using Monotonic = std::function<double()>;
    using SleepUntil = std::function<Platform::Awaitable<void>(Platform::Instant)>;

    Now now;
    // Seconds that never go backwards; the storage back-off only.
    Monotonic monotonic;
    bool automaticTicks = true;
    // Returns once `now` shows the given instant; may throw CancellationError.
    SleepUntil sleepUntil;

    // Without `monotonic`, the machine's uptime (seconds awake since boot).
    RuntimeSchedule(Now now, SleepUntil sleepUntil, Monotonic monotonic = {});

    // The schedule the system runs on: `clock`'s wall clock and uptime, and a sleep that throws at
    // once when the task is cancelled, returns at once when the target has passed, and otherwise
    // waits the difference on `clock`'s continuous clock.
    static RuntimeSchedule live(std::shared_ptr<Platform::Clock> clock);
};

}  // namespace Runtime
