#pragma once

#include "Platform/Concurrency/Awaitable.hpp"
#include "Platform/Concurrency/CancellationError.hpp"
#include "Platform/Concurrency/Outcome.hpp"

#include <asio/associated_cancellation_slot.hpp>
#include <asio/associated_executor.hpp>
#include <asio/async_result.hpp>
#include <asio/cancellation_signal.hpp>
#include <asio/dispatch.hpp>
#include <asio/execution/outstanding_work.hpp>
#include <asio/post.hpp>
#include <asio/prefer.hpp>
#include <asio/use_awaitable.hpp>

#include <functional>
#include <memory>
#include <mutex>
#include <typeinfo>

namespace Platform {

// The waiting end of a suspended coroutine, shared by everything that may end its wait (the
// operation, a deadline timer, a cancellation). The first outcome is final: the coroutine resumes
// exactly once, with that outcome, on its own executor; later outcomes are dropped. Nothing is
// resumed inline: the resumption is posted, so no lock of the caller is ever held while the
// coroutine runs.
template <class T>
class Resumer {
public:
    virtual ~Resumer() = default;

    // Ends the wait with `outcome` unless it has already ended; returns whether this was the first.
    bool resume(Outcome<T> outcome) {
        {
            std::lock_guard lock(mutex_);
            if (resolved_) return false;
            resolved_ = true;
            cancelAction_ = nullptr;
        }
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
    virtual void deliver(Outcome<T>&& outcome) = 0;

private:
    mutable std::mutex mutex_;
    bool resolved_ = false;
    bool hasCancelAction_ = false;
    std::function<void()> cancelAction_;
};

namespace detail {

// The executor underneath any strands, without work tracking: copying and releasing it touches
// nothing shared, so it may be used and dropped on any thread.
inline Executor baseExecutor(Executor executor) {
    // (target<T>() does not check the type itself.)
    while (executor && executor.target_type() == typeid(Strand)) {
        Executor inner = executor.target<Strand>()->get_inner_executor();
        executor = std::move(inner);
    }
    return asio::prefer(executor, asio::execution::outstanding_work.untracked);
}

template <class T, class Handler>
class HandlerResumer final : public Resumer<T> {
public:
    explicit HandlerResumer(Handler handler)
        : work_(asio::prefer(asio::get_associated_executor(handler), asio::execution::outstanding_work.tracked)),
          base_(baseExecutor(asio::get_associated_executor(handler))),
          handler_(std::move(handler)) {}

private:
    void deliver(Outcome<T>&& outcome) override {
        // Only the first outcome reaches here, once, possibly on another thread. Everything that
        // holds on to the waiting coroutine's executor (its strand, the work guard) travels inside
        // the posted function and is released over there: once the post has returned, this thread
        // has nothing left that could touch that executor.
        auto resume = [handler = std::move(*handler_), outcome = std::move(outcome),
                       work = std::move(work_)]() mutable {
            asio::dispatch(work, [handler = std::move(handler), outcome = std::move(outcome)]() mutable {
                std::move(handler)(std::move(outcome));
            });
        };
        handler_.reset();
        asio::post(base_, std::move(resume));
    }

    Executor work_;  // tracked: the coroutine's executor stays busy while it waits here
    Executor base_;
    std::optional<Handler> handler_;
};

}  // namespace detail

// Suspends the calling coroutine and hands its resumer to `start`, which arranges for it to be
// resumed. `start` runs on the coroutine's executor once the coroutine has suspended. A
// cancellation of the calling task while it waits triggers the resumer's cancel action.
template <class T, class Start>
Awaitable<T> suspend(Start start) {
    // Awaitables are made in statements of their own: g++ 12 may destroy a temporary that is passed
    // by value inside a co_await expression twice.
    auto initiation = [start = std::move(start)](auto handler) mutable {
            auto slot = asio::get_associated_cancellation_slot(handler);
            auto resumer = std::make_shared<detail::HandlerResumer<T, decltype(handler)>>(std::move(handler));
            std::shared_ptr<Resumer<T>> shared = resumer;
            start(shared);
            if (slot.is_connected() && !shared->resolved()) {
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
