#pragma once

#include "Platform/Concurrency/Awaitable.hpp"
#include "Platform/Concurrency/CancellationError.hpp"
#include "Platform/Concurrency/Outcome.hpp"

#include <asio/associated_cancellation_slot.hpp>
#include <asio/associated_executor.hpp>
#include <asio/async_result.hpp>
#include <asio/cancellation_signal.hpp>
#include <asio/cancellation_type.hpp>
#include <asio/execution/outstanding_work.hpp>
#include <asio/post.hpp>
#include <asio/prefer.hpp>
#include <asio/use_awaitable.hpp>

#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace Platform {

// The waiting end of a suspended coroutine, shared by everything that may end its wait (the
// operation, a deadline timer, a cancellation). The first outcome is final: the coroutine resumes
// exactly once, with that outcome, on its own executor; later outcomes are dropped. Nothing is
// resumed inline: the resumption is posted, so no lock of the caller is ever held while the
// coroutine runs. The coroutine goes on only once the call that posted its resumption has
// returned: from then on nothing here touches its executor, which its owner may then destroy.
template <class T>
class Resumer {
public:
    virtual ~Resumer() = default;

    // Ends the wait with `outcome` unless it has already ended; returns whether this was the first.
    bool resume(Outcome<T> outcome) {
        std::function<void()> cancelAction;  // released after the lock
        std::lock_guard lock(mutex_);       // held while the resumption is handed over
        if (resolved_) return false;
        resolved_ = true;
        cancelAction = std::move(cancelAction_);
        deliver(std::move(outcome));
        return true;
    }
    bool fail(std::exception_ptr error) { return resume(Outcome<T>::failure(std::move(error))); }

    // Whether the wait has ended.
    bool resolved() const {
        std::lock_guard lock(mutex_);
        return resolved_;
    }

    // What a cancellation of the waiting coroutine does. Without an action it ends the wait with
    // CancellationError. The action runs on the coroutine's executor and must not capture this
    // resumer strongly.
    void onCancel(std::function<void()> action) {
        std::lock_guard lock(mutex_);
        cancelAction_ = std::move(action);
        hasCancelAction_ = true;
    }

    // Cancellation has no effect on this wait.
    void ignoreCancellation() { onCancel([] {}); }

    // Called when the waiting coroutine's task is cancelled.
    void cancelled() {
        std::function<void()> action;
        bool hasAction = false;
        {
            std::lock_guard lock(mutex_);
            if (resolved_) return;
            action = cancelAction_;
            hasAction = hasCancelAction_;
        }
        if (!hasAction) {
            fail(std::make_exception_ptr(CancellationError()));
        } else if (action) {
            action();
        }
    }

protected:
    // Posts the resumption with `outcome` to the coroutine's executor. Runs once, under the lock;
    // the posted work calls handedOver() before the coroutine goes on.
    virtual void deliver(Outcome<T>&& outcome) = 0;

    // Returns once the resume() that delivered has returned.
    void handedOver() const { std::lock_guard lock(mutex_); }

private:
    mutable std::mutex mutex_;
    bool resolved_ = false;
    bool hasCancelAction_ = false;
    std::function<void()> cancelAction_;
};

namespace detail {

template <class T, class Handler>
class HandlerResumer final : public Resumer<T>, public std::enable_shared_from_this<HandlerResumer<T, Handler>> {
public:
    explicit HandlerResumer(Handler handler)
        : work_(asio::prefer(asio::get_associated_executor(handler), asio::execution::outstanding_work.tracked)),
          handler_(std::move(handler)) {}

private:
    void deliver(Outcome<T>&& outcome) override {
        // What refers to the coroutine's executor (the handler, the work guard) leaves with the
        // posted work and is released over there; this object keeps nothing of it.
        Executor executor = std::exchange(work_, Executor());
        asio::post(executor, [self = this->shared_from_this(), handler = std::move(*handler_),
                              outcome = std::move(outcome), work = executor]() mutable {
            self->handedOver();
            std::move(handler)(std::move(outcome));
        });
        handler_.reset();
    }

    Executor work_;  // tracked: the coroutine's executor stays busy while it waits here
    std::optional<Handler> handler_;
};

}  // namespace detail

// Suspends the calling coroutine and hands its resumer to `start`, which arranges for it to be
// resumed. `start` runs on the coroutine's executor once the coroutine has suspended. A
// cancellation of the calling task while it waits, or before it got here, triggers the resumer's
// cancel action.
template <class T, class Start>
Awaitable<T> suspend(Start start) {
    // A cancellation that reached the task earlier was signalled while nothing here listened.
    const bool cancelledBefore = co_await isCancelled();
    // Awaitables are made in statements of their own: g++ 12 may destroy a temporary that is passed
    // by value inside a co_await expression twice.
    auto initiation = [start = std::move(start), cancelledBefore](auto handler) mutable {
            auto slot = asio::get_associated_cancellation_slot(handler);
            auto resumer = std::make_shared<detail::HandlerResumer<T, decltype(handler)>>(std::move(handler));
            std::shared_ptr<Resumer<T>> shared = resumer;
            start(shared);
            if (cancelledBefore) {
                shared->cancelled();
            } else if (slot.is_connected() && !shared->resolved()) {
                slot.assign([weak = std::weak_ptr<Resumer<T>>(shared)](asio::cancellation_type) {
                    if (auto strong = weak.lock()) strong->cancelled();
                });
            }
        };
    auto operation = asio::async_initiate<const asio::use_awaitable_t<Executor>&, void(Outcome<T>)>(
        std::move(initiation), asio::use_awaitable_t<Executor>());
    Outcome<T> outcome = co_await std::move(operation);
    co_return std::move(outcome).take();
}

}  // namespace Platform

