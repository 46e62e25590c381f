#pragma once

#include "Platform/Concurrency/Awaitable.hpp"

#include <asio/prefer.hpp>
#include <asio/query.hpp>
#include <asio/require.hpp>
#include <asio/strand.hpp>

#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>

namespace Platform::detail {

// The task-local values in force for a task: a chain of bindings, newest first. Chains are never
// changed once built, so tasks and threads share them freely.
struct LocalBinding {
    std::uint64_t key;
    std::shared_ptr<const void> value;
    std::shared_ptr<const LocalBinding> next;
};
using Locals = std::shared_ptr<const LocalBinding>;

// A key no other task-local value has.
std::uint64_t newLocalKey();

// The locals of the task whose code this thread is running now; empty outside tasks.
const Locals& currentLocals();

// Makes `locals` current on this thread until destroyed. `locals` must outlive the scope.
class LocalsScope {
public:
    explicit LocalsScope(const Locals& locals);
    ~LocalsScope();
    LocalsScope(const LocalsScope&) = delete;
    LocalsScope& operator=(const LocalsScope&) = delete;

private:
    const Locals* previous_;
};

// A strand that runs everything given to it with its locals current. Each task's coroutines run on
// one, so whenever a task's code runs, on whatever thread, its own locals are current. (Small
// enough for Executor to hold without an allocation of its own.)
class LocalsExecutor {
public:
    LocalsExecutor(Strand strand, Locals locals)
        : state_(std::make_shared<const State>(State{std::move(strand), std::move(locals)})) {}

    const Strand& strand() const noexcept { return state_->strand; }
    const Locals& locals() const noexcept { return state_->locals; }

    template <class Function>
    void execute(Function&& f) const {
        state_->strand.execute([locals = state_->locals, f = std::forward<Function>(f)]() mutable {
            LocalsScope scope(locals);
            std::move(f)();
        });
    }

    // Queries, requirements and preferences go to the strand.
    template <class Property, class = std::enable_if_t<asio::can_query<const Strand&, Property>::value>>
    decltype(auto) query(const Property& p) const {
        return asio::query(state_->strand, p);
    }
    template <class Property, class = std::enable_if_t<asio::can_require<const Strand&, Property>::value>>
    LocalsExecutor require(const Property& p) const {
        return {asio::require(state_->strand, p), state_->locals};
    }
    template <class Property, class = std::enable_if_t<asio::can_prefer<const Strand&, Property>::value>>
    LocalsExecutor prefer(const Property& p) const {
        return {asio::prefer(state_->strand, p), state_->locals};
    }

    friend bool operator==(const LocalsExecutor& a, const LocalsExecutor& b) noexcept {
        return a.state_ == b.state_ || (a.strand() == b.strand() && a.locals() == b.locals());
    }
    friend bool operator!=(const LocalsExecutor& a, const LocalsExecutor& b) noexcept { return !(a == b); }

private:
    struct State {
        Strand strand;
        Locals locals;
    };
    std::shared_ptr<const State> state_;
};

// `executor` without the locals it may carry.
Executor withoutLocals(const Executor& executor);

// `strand` with `locals`.
Executor withLocals(const Strand& strand, Locals locals);

// The strand under `executor` and its locals, or a new strand of it when it is not one.
Strand strandOf(const Executor& executor);

// A new strand of `executor` that runs with the locals current on the calling thread: where a
// new task runs.
Executor taskExecutor(const Executor& executor);

}  // namespace Platform::detail
