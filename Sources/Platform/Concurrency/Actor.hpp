#pragma once

#include "Platform/Concurrency/Awaitable.hpp"
#include "Platform/Concurrency/LocalsExecutor.hpp"
#include "Platform/Concurrency/Task.hpp"

#include <asio/strand.hpp>

#include <utility>

namespace Platform {

// The base of an object whose operations run one at a time on its own strand. An operation is a
// coroutine; while it waits (co_await) the strand is free, so other operations may run in
// between: re-check state after every wait. Callers await operations from any executor and are
// resumed on their own; a cancellation of the caller reaches the operation, and the operation
// sees the caller's task-local values.
//
//   class Counter : public Actor, public std::enable_shared_from_this<Counter> {
//   public:
//       Awaitable<int> add(int n) { return isolated(addHere(shared_from_this(), n)); }
//   private:
//       static Awaitable<int> addHere(std::shared_ptr<Counter> self, int n) { ... }
//   };
class Actor {
public:
    explicit Actor(const Executor& executor) : strand_(asio::make_strand(detail::withoutLocals(executor))) {}
    virtual ~Actor() = default;

    const Strand& executor() const { return strand_; }

protected:
    // Runs `operation` on this actor's strand and gives its outcome to the caller.
    template <class T>
    Awaitable<T> isolated(Awaitable<T> operation) const {
        return detail::runOn(strand_, std::move(operation));
    }

private:
    Strand strand_;
};

}  // namespace Platform
