#include "Runtime/Runtime.hpp"

namespace Runtime {

Platform::Awaitable<void> Runtime::tick() {
    auto self = shared_from_this();
    auto taking = steps_.scoped();
    Guard step = co_await std::move(taking);
}

}  // namespace Runtime
