#include "Runtime/Runtime.hpp"

#include "Domain/ErrorIdentity.hpp"

namespace Runtime {

void Runtime::hardBoundary(const Guard&, Platform::Instant) {
    // No answer asked before the boundary is applied after it.
    ++epoch_;
}

Platform::Awaitable<void> Runtime::storageFault(const Guard& step, std::exception_ptr error) {
    auto self = shared_from_this();
    storeFailed_ = true;
    ++epoch_;
    failure_ = Domain::ErrorIdentity::text(Domain::ErrorIdentity::chain(error));
    co_await publish(step);
}

Platform::Awaitable<void> Runtime::captureFault(std::exception_ptr) {
    auto self = shared_from_this();
    auto taking = steps_.scoped();
    Guard step = co_await std::move(taking);
}

}  // namespace Runtime
