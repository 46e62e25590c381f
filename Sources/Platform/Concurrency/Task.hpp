#pragma once

#include "Platform/Concurrency/Awaitable.hpp"
#include "Platform/Concurrency/LocalsExecutor.hpp"
#include "Platform/Concurrency/Outcome.hpp"
#include "Platform/Concurrency/Suspension.hpp"

#include <asio/bind_cancellation_slot.hpp>
#include <asio/cancellation_signal.hpp>
#include <asio/cancellation_type.hpp>
#include <asio/co_spawn.hpp>
#include <asio/post.hpp>
#include <asio/this_coro.hpp>

#include <atomic>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace Platform {

namespace detail {

// How a coroutine started by `launch` is cancelled: `request` from any thread.
struct Cancellation {
    Executor executor;                 // serial: where the coroutine runs
    asio::cancellation_signal signal;  // emitted only on `executor`
    std::atomic<bool> requested{false};

    explicit Cancellation(Executor e) : executor(std::move(e)) {}

    static void request(const std::shared_ptr<Cancellation>& self) {
        self->requested = true;
        asio::post(self->executor, [self] { self->signal.emit(asio::cancellation_type::terminal); });
    }
};

// Runs `body` to its end and keeps what it returned or threw. Operations in it report a
// cancellation of their task as CancellationError (not as Asio's own aborted-operation error).
// Started with co_spawn, as the first coroutine of its task. A cancellation asked for through
// `cancellation` before the body started counts from its start.
template <class T>
Awaitable<Outcome<T>> settle(Awaitable<T> body, std::shared_ptr<Cancellation> cancellation = nullptr) {
    co_await asio::this_coro::throw_if_cancelled(false);
    if (cancellation && cancellation->requested) cancellation->signal.emit(asio::cancellation_type::terminal);
    std::exception_ptr error;
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(body);
            co_return Outcome<void>::success();
        } else {
            T value = co_await std::move(body);
            co_return Outcome<T>::success(std::move(value));
        }
    } catch (...) {
        error = std::current_exception();
    }
    co_return Outcome<T>::failure(error);
}

// Starts `body` as a new coroutine on the executor of `cancellation`, which cancels it; `done`
// receives its outcome on that executor.
template <class T, class Done>
void launch(const std::shared_ptr<Cancellation>& cancellation, Awaitable<T> body, Done done) {
    auto slot = cancellation->signal.slot();
    asio::co_spawn(cancellation->executor, settle(std::move(body), cancellation),
                   asio::bind_cancellation_slot(slot, [cancellation, done = std::move(done)](
                                                          std::exception_ptr error, Outcome<T> outcome) mutable {
                       if (error) outcome = Outcome<T>::failure(error);
                       done(std::move(outcome));
                   }));
}

// Runs `body` as a new coroutine on `strand` and resumes the caller with its outcome.
// `body` sees `locals`, by default the caller's. A cancellation of the caller is passed on to
// `body`; the caller still waits for `body` to end.
template <class T>
Awaitable<T> runOn(Strand strand, Awaitable<T> body, std::optional<Locals> locals = std::nullopt) {
    Executor executor = withLocals(strand, locals ? std::move(*locals) : currentLocals());
    auto cancellation = std::make_shared<Cancellation>(std::move(executor));
    auto start = [&](std::shared_ptr<Resumer<T>> resumer) {
        resumer->onCancel([weak = std::weak_ptr<Cancellation>(cancellation)] {
            if (auto strong = weak.lock()) Cancellation::request(strong);
        });
        launch(cancellation, std::move(body), [resumer](Outcome<T> outcome) { resumer->resume(std::move(outcome)); });
    };
    auto waiting = suspend<T>(std::move(start));
    co_return co_await std::move(waiting);
}

template <class T>
struct TaskState {
    explicit TaskState(Executor executor) : cancellation(std::make_shared<Cancellation>(std::move(executor))) {}

    std::shared_ptr<Cancellation> cancellation;
    std::mutex mutex;
    Outcome<T> outcome;  // set once the task has ended
    std::vector<std::shared_ptr<Resumer<T>>> waiters;
};

}  // namespace detail

// A running coroutine with a handle: the owner may cancel it and anyone may await its end.
// Dropping the handle neither cancels nor stops the task.
template <class T = void>
class Task {
public:
    Task() = default;

    // Starts `body` on its own strand of `executor`. The body must own everything it uses (pass
    // values as coroutine parameters, never as captures of a temporary lambda). The task starts
    // with the task-local values in force where it is spawned (see TaskLocal).
    static Task spawn(const Executor& executor, Awaitable<T> body) {
        Task task;
        task.state_ = std::make_shared<detail::TaskState<T>>(detail::taskExecutor(executor));
        auto state = task.state_;
        detail::launch(state->cancellation, std::move(body), [state](Outcome<T> outcome) {
            std::vector<std::shared_ptr<Resumer<T>>> waiters;
            {
                std::lock_guard lock(state->mutex);
                state->outcome = std::move(outcome);
                waiters.swap(state->waiters);
            }
            for (auto& waiter : waiters) waiter->resume(state->outcome);
        });
        return task;
    }

    bool isValid() const { return state_ != nullptr; }

    // Asks the task to stop: its current and later waits end with CancellationError (a task that
    // has not started yet starts cancelled). Safe from any thread; no effect once the task ended.
    void cancel() const {
        if (state_) detail::Cancellation::request(state_->cancellation);
    }

    bool isDone() const {
        if (!state_) return true;
        std::lock_guard lock(state_->mutex);
        return state_->outcome.isSet();
    }

    // Waits for the task's end and gives its value or its error; any number of tasks may wait,
    // each gets a copy. A cancellation of the waiting task does not end this wait and does not
    // reach the awaited task.
    Awaitable<T> value() const {
        auto state = state_;
        auto start = [state](std::shared_ptr<Resumer<T>> resumer) {
            resumer->ignoreCancellation();
            {
                std::lock_guard lock(state->mutex);
                if (!state->outcome.isSet()) {
                    state->waiters.push_back(resumer);
                    return;
                }
            }
            resumer->resume(state->outcome);
        };
        auto waiting = suspend<T>(std::move(start));
        co_return co_await std::move(waiting);
    }

private:
    std::shared_ptr<detail::TaskState<T>> state_;
};

template <class T>
Task<T> spawn(const Executor& executor, Awaitable<T> body) {
    return Task<T>::spawn(executor, std::move(body));
}

namespace detail {

template <class Owner, class Pass, class Pause>
Awaitable<void> weakLoop(std::weak_ptr<Owner> owner, Pass pass, Pause pause) {
    for (;;) {
        co_await checkCancellation();
        {
            std::shared_ptr<Owner> strong = owner.lock();
            if (!strong) co_return;
            auto passing = pass(*strong);
            bool more = co_await std::move(passing);
            if (!more) co_return;
        }
        auto pausing = pause();
        co_await std::move(pausing);
    }
}

}  // namespace detail

// A loop that holds its owner weakly: each round runs `pass(owner)` (returning whether to go on)
// while holding the owner, then `pause()` without it. The loop ends when the owner is gone, when a
// pass says so, or with CancellationError when the task is cancelled.
//   pass:  Owner& -> Awaitable<bool>      pause: () -> Awaitable<void>
template <class Owner, class Pass, class Pause>
Task<void> spawnLoop(const Executor& executor, std::weak_ptr<Owner> owner, Pass pass, Pause pause) {
    return Task<void>::spawn(executor, detail::weakLoop(std::move(owner), std::move(pass), std::move(pause)));
}

}  // namespace Platform

