#pragma once

#include "Platform/Concurrency/Awaitable.hpp"
#include "Platform/Concurrency/Outcome.hpp"
#include "Platform/Concurrency/Suspension.hpp"

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace Platform {

// The main thread, where the interface lives: work posted here runs there, one item at a time, in
// order. The application's implementation posts to its GUI event loop; tests use
// ExecutorMainThread over a ManualExecutor.
class MainThread {
public:
    virtual ~MainThread() = default;
    virtual void post(std::function<void()> work) = 0;
};

// The main thread as an executor that someone runs (a ManualExecutor in tests, or a thread of its
// own until there is a GUI loop).
class ExecutorMainThread final : public MainThread {
public:
    explicit ExecutorMainThread(Executor executor);
    void post(std::function<void()> work) override;

private:
    Executor executor_;
};

// Runs `work` on the main thread and gives its value (or rethrows its error) to the caller, on the
// caller's executor. Once posted the work runs to its end: a cancellation of the caller does not
// end this wait. Never await it from the main thread itself while that thread is blocked.
template <class F>
Awaitable<std::invoke_result_t<F>> onMainThread(MainThread& main, F work) {
    using T = std::invoke_result_t<F>;
    auto start = [&main, &work](std::shared_ptr<Resumer<T>> resumer) {
        resumer->ignoreCancellation();
        main.post([resumer, work = std::move(work)]() mutable { resumer->resume(capture(std::move(work))); });
    };
    auto waiting = suspend<T>(std::move(start));
    co_return co_await std::move(waiting);
}

}  // namespace Platform

