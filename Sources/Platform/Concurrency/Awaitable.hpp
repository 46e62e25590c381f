#pragma once

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <asio/strand.hpp>
#include <asio/this_coro.hpp>

namespace Platform {

// Where coroutines, timers and completions run.
using Executor = asio::any_io_executor;

// A serial executor: handlers posted to it run one at a time, in order.
using Strand = asio::strand<Executor>;

// An asynchronous operation: a coroutine that resumes on the executor it was started on.
//
// With g++ 12, an aggregate or lambda temporary passed by value straight to a coroutine inside a
// co_await expression is destroyed twice: `co_await run([p] { ... })` or `co_await
// run(Options{.p = p})` releases what `p` holds one time too many. Make such awaitables in a
// statement of their own: `auto op = run([p] { ... }); co_await std::move(op);`.
//
// Coroutine frames come from the global allocator (ASIO_DISABLE_AWAITABLE_FRAME_RECYCLING, set
// with the library): g++ 12 takes Asio's recycling allocator, inlined on one side only, for a
// mismatched new and delete (GCC PR 109224) in every coroutine, ours and our callers' alike.
template <class T = void>
using Awaitable = asio::awaitable<T, Executor>;

// Whether the task running the caller has been cancelled. A cancelled task stays cancelled.
Awaitable<bool> isCancelled();

// Throws CancellationError when the task running the caller has been cancelled.
Awaitable<void> checkCancellation();

}  // namespace Platform
