#pragma once

#include "Platform/Concurrency/Awaitable.hpp"
#include "Platform/Concurrency/Clock.hpp"
#include "Platform/Concurrency/Outcome.hpp"
#include "Platform/Concurrency/Task.hpp"

#include <asio/experimental/awaitable_operators.hpp>

#include <exception>
#include <functional>
#include <utility>
#include <variant>

namespace Platform {

// Races `operation` against a deadline `seconds` of continuous time ahead on `clock`. The first to
// end decides: the operation's value or error, or at the deadline the error made by
// `timeoutError`. The other one is then cancelled, and the caller resumes once both have ended,
// with the deciding outcome only; a late outcome is dropped. A cancellation of the caller reaches
// both. A duration of zero or less, or not a number, expires as soon as the operation first
// waits. A value that loses is destroyed: an operation that acquires something must return what
// it acquired as a value that gives it back when destroyed (AsyncMutex::scoped, not lock: an
// operation can take the lock after the deadline has decided and before its cancellation reaches
// it). The racers run on the caller's executor, as Asio's `||` of two awaitables.
template <class T>
Awaitable<T> withDeadline(Clock& clock, double seconds, Awaitable<T> operation,
                          std::function<std::exception_ptr()> timeoutError) {
    using asio::experimental::awaitable_operators::operator||;
    co_await checkCancellation();  // a cancellation that came earlier does not reach the racers
    // Both racers end normally, with an outcome: Asio's race waits on until one succeeds.
    auto settling = detail::settle(std::move(operation));
    auto sleeping = detail::settle(clock.sleep(seconds));
    auto racing = std::move(settling) || std::move(sleeping);
    std::variant<Outcome<T>, Outcome<void>> first = co_await std::move(racing);
    if (first.index() == 0) co_return std::get<0>(std::move(first)).take();
    std::get<1>(first).get();  // the sleep was cancelled
    std::rethrow_exception(timeoutError());
}

}  // namespace Platform

