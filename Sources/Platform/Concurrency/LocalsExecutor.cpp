#include "Platform/Concurrency/LocalsExecutor.hpp"

#include <atomic>
#include <typeinfo>

namespace Platform::detail {

namespace {
thread_local const Locals* current = nullptr;
}  // namespace

std::uint64_t newLocalKey() {
    static std::atomic<std::uint64_t> last{0};
    return ++last;
}

const Locals& currentLocals() {
    static const Locals none;
    return current ? *current : none;
}

LocalsScope::LocalsScope(const Locals& locals) : previous_(std::exchange(current, &locals)) {}

LocalsScope::~LocalsScope() { current = previous_; }

Executor withoutLocals(const Executor& executor) {
    // (target<T>() does not check the type itself.)
    if (executor && executor.target_type() == typeid(LocalsExecutor)) return executor.target<LocalsExecutor>()->strand();
    return executor;
}

Executor withLocals(const Strand& strand, Locals locals) { return LocalsExecutor(strand, std::move(locals)); }

Strand strandOf(const Executor& executor) {
    Executor inner = withoutLocals(executor);
    if (inner.target_type() == typeid(Strand)) return *inner.target<Strand>();
    return asio::make_strand(inner);
}

Executor taskExecutor(const Executor& executor) {
    return LocalsExecutor(asio::make_strand(withoutLocals(executor)), currentLocals());
}

}  // namespace Platform::detail
