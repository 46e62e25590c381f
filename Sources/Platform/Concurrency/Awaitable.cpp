#include "Platform/Concurrency/Awaitable.hpp"

#include "Platform/Concurrency/CancellationError.hpp"

#include <asio/cancellation_state.hpp>
#include <asio/cancellation_type.hpp>

#include <exception>

namespace Platform {

Awaitable<bool> isCancelled() {
    asio::cancellation_state state = co_await asio::this_coro::cancellation_state;
    co_return state.cancelled() != asio::cancellation_type::none;
}

Awaitable<void> checkCancellation() {
    bool cancelled = co_await isCancelled();
    if (cancelled) throw CancellationError();
}

bool isCancellation(const std::exception_ptr& error) {
    if (!error) return false;
    try {
        std::rethrow_exception(error);
    } catch (const CancellationError&) {
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace Platform
