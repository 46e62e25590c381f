#include "ruvuzavoreduvoz/Recorder/WakeSignal.hpp"

#include "Platform/Concurrency/Deadline.hpp"
#include "Platform/Concurrency/Suspension.hpp"

#include <exception>
#include <utility>

namespace ruvuzavoreduvoz {

namespace {

// What ends a wait that heard nothing.
struct Quiet {};

}  // namespace

std::uint64_t WakeSignal::count() const {
    std::lock_guard lock(mutex_);
    return count_;
}

void WakeSignal::notify() {
    std::vector<std::shared_ptr<Platform::Resumer<void>>> waiters;
    {
        std::lock_guard lock(mutex_);
        ++count_;
        waiters.swap(waiters_);
    }
    for (const auto& waiter : waiters) waiter->resume(Platform::Outcome<void>::success());
}

Platform::Awaitable<void> WakeSignal::wait(std::uint64_t seen, Platform::Clock& clock, double seconds) {
    auto self = shared_from_this();
    auto changed = Platform::suspend<void>([self, seen](std::shared_ptr<Platform::Resumer<void>> resumer) {
        std::lock_guard lock(self->mutex_);
        // Waits that ended at their deadline are dropped here, so the list stays short.
        std::erase_if(self->waiters_, [](const auto& waiter) { return waiter->resolved(); });
        if (self->count_ != seen) resumer->resume(Platform::Outcome<void>::success());
        else self->waiters_.push_back(std::move(resumer));
    });
    try {
        auto racing = Platform::withDeadline<void>(clock, seconds, std::move(changed),
                                                   [] { return std::make_exception_ptr(Quiet{}); });
        co_await std::move(racing);
    } catch (const Quiet&) {
        // Nothing was heard in time: the caller looks again all the same.
    }
}

}  // namespace ruvuzavoreduvoz
