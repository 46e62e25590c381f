#pragma once

#include "Platform/Concurrency/Awaitable.hpp"
#include "Platform/Concurrency/CancellationError.hpp"
#include "Platform/Concurrency/Clock.hpp"
#include "Platform/Concurrency/Outcome.hpp"
#include "Platform/Concurrency/Suspension.hpp"

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>

namespace Platform {

// One thread that runs blocking operations one at a time, behind a single slot, each with its own
// deadline. A caller never waits longer than its own budget: at the deadline it gets the timeout
// error at once, while an operation that is still running finishes on the thread and keeps the
// slot until it returns; later callers wait for the slot within their own budget, looking again
// each time it is let go, or give up. Results reach the caller on its own executor, exactly once,
// never while a lock is held.
class SerialWorker {
public:
    struct Parameters {
        std::string name;              // the thread's name (at most 15 bytes are kept)
        std::shared_ptr<Clock> clock;  // deadlines (uptime) and deadline timers
    };

    explicit SerialWorker(Parameters parameters);
    // Ends the thread and waits for it: an operation that is running returns first; one that has
    // not started is skipped and its caller fails with CancellationError, as do later calls.
    ~SerialWorker();
    SerialWorker(const SerialWorker&) = delete;
    SerialWorker& operator=(const SerialWorker&) = delete;

    // Runs `operation` on the worker thread and returns its value or rethrows its error.
    // `timeout` (seconds) is the whole budget, counted from the call and including any wait for the
    // slot; when it runs out, or when the slot is held and `waitForSlot` is false, the call fails
    // with the error made by `timeoutError`. A cancellation of the calling task fails the call at
    // once with CancellationError. An operation whose caller has already given up before it
    // started is skipped.
    template <class T>
    Awaitable<T> run(double timeout, bool waitForSlot, std::function<T()> operation,
                     std::function<std::exception_ptr()> timeoutError);

private:
    struct Core;

    // A job runs its operation when given true, and skips it when given false.
    using Job = std::function<void(bool run)>;

    static bool takeSlot(Core& core);
    // Frees the slot and wakes every caller waiting for it.
    static void releaseSlot(Core& core);
    // Returns once the slot is let go (at once when it is free) or `seconds` have passed, whichever
    // comes first; a cancellation of the calling task fails it at once with CancellationError.
    static Awaitable<void> slotFreed(std::shared_ptr<Core> core, std::shared_ptr<Clock> clock, double seconds);
    // Queues `job` for the thread; skips it at once when the worker is being destroyed.
    static void submit(Core& core, Job job);

    std::shared_ptr<Core> core_;
    std::shared_ptr<Clock> clock_;
    std::thread thread_;
};

// Slot bookkeeping and the thread live in SerialWorker.cpp; this is the algorithm of one call.
template <class T>
Awaitable<T> SerialWorker::run(double timeout, bool waitForSlot, std::function<T()> operation,
                               std::function<std::exception_ptr()> timeoutError) {
    auto core = core_;
    auto clock = clock_;
    const double deadline = clock->uptime() + timeout;
    for (;;) {
        co_await checkCancellation();
        if (takeSlot(*core)) break;
        const double left = deadline - clock->uptime();
        if (waitForSlot && left > 0) {  // not when the budget is not a number
            auto waiting = slotFreed(core, clock, left);
            co_await std::move(waiting);
            continue;
        }
        std::rethrow_exception(timeoutError());
    }
    const double remaining = deadline - clock->uptime();
    if (!(remaining > 0)) {  // also when the budget is not a number
        releaseSlot(*core);
        std::rethrow_exception(timeoutError());
    }
    auto start = [&](std::shared_ptr<Resumer<T>> resumer) {
        // The timer does not keep an ended call's resumer, and finds nothing to do for it: the
        // job holds the resumer until it has resumed it.
        clock->schedule(remaining, [weak = std::weak_ptr<Resumer<T>>(resumer), timeoutError] {
            if (auto waiting = weak.lock(); waiting && !waiting->resolved()) waiting->fail(timeoutError());
        });
        submit(*core, [core, resumer, operation = std::move(operation)](bool run) {
            Outcome<T> outcome;
            if (run && !resumer->resolved()) {
                outcome = capture(operation);
            } else {
                outcome = Outcome<T>::failure(std::make_exception_ptr(CancellationError()));
            }
            releaseSlot(*core);
            resumer->resume(std::move(outcome));  // dropped when the caller has already gone
        });
    };
    auto waiting = suspend<T>(std::move(start));
    co_return co_await std::move(waiting);
}

}  // namespace Platform

