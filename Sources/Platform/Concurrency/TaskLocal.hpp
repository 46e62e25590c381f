#pragma once

#include "Platform/Concurrency/Awaitable.hpp"
#include "Platform/Concurrency/LocalsExecutor.hpp"
#include "Platform/Concurrency/Task.hpp"

#include <asio/this_coro.hpp>

#include <cstdint>
#include <memory>
#include <utility>

namespace Platform {

// A value bound for a scope of asynchronous work and seen only by the tasks working in it, such as
// the language of the request being served:
//
//   inline TaskLocal<std::string> language{"en"};
//
//   auto serving = language.withValue("zh-Hans", serve(request));
//   co_await std::move(serving);  // serve(), and what it awaits, see "zh-Hans"
//   ...
//   std::string current = language.get();  // anywhere in that work, on any thread it runs on
//
// Inside `withValue(value, operation)`, `get()` gives `value` to `operation` and to everything it
// awaits (coroutines, actor operations, deadline races); outside, the value bound further out, or
// the default. A task started with Platform::spawn (or Task::spawn, spawnLoop) keeps the values in
// force where it was spawned, also after that scope has ended; later bindings of the spawner do not
// reach it, nor do its own reach the spawner. Other tasks and threads never see them: on a thread
// that runs no task (a plain thread, a SerialWorker operation, a raw asio::co_spawn) `get()` gives
// the default. Safe from any thread; a value is shared, never copied, by the tasks that see it.
template <class T>
class TaskLocal {
public:
    explicit TaskLocal(T defaultValue = T()) : default_(std::move(defaultValue)) {}
    TaskLocal(const TaskLocal&) = delete;
    TaskLocal& operator=(const TaskLocal&) = delete;

    // The value in force for the running task.
    T get() const {
        for (const detail::LocalBinding* binding = detail::currentLocals().get(); binding;
             binding = binding->next.get()) {
            if (binding->key == key_) return *static_cast<const T*>(binding->value.get());
        }
        return default_;
    }

    // Runs `operation` with `value` bound, as a coroutine of its own on the caller's strand, and
    // gives its outcome; a cancellation of the caller reaches it.
    template <class U>
    Awaitable<U> withValue(T value, Awaitable<U> operation) const {
        Executor executor = co_await asio::this_coro::executor;
        detail::Locals locals = std::make_shared<const detail::LocalBinding>(detail::LocalBinding{
            key_, std::make_shared<const T>(std::move(value)), detail::currentLocals()});
        auto running = detail::runOn(detail::strandOf(executor), std::move(operation), std::move(locals));
        co_return co_await std::move(running);
    }

private:
    const std::uint64_t key_ = detail::newLocalKey();
    const T default_;
};

}  // namespace Platform

