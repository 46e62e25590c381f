#pragma once

#include "Platform/Concurrency/Awaitable.hpp"
#include "Platform/Concurrency/Clock.hpp"

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace Platform {
template <class T>
class Resumer;
}

namespace ruvuzavoreduvoz {

// A count of the news that may end a wait, raised from any thread, and the wait for it. Always
// held by a shared_ptr.
class WakeSignal : public std::enable_shared_from_this<WakeSignal> {
public:
    static std::shared_ptr<WakeSignal> make() { return std::shared_ptr<WakeSignal>(new WakeSignal()); }

    // The number of notify() calls so far.
    std::uint64_t count() const;
    // Raises the count and ends every wait.
    void notify();
    // Returns once the count is no longer `seen` (at once when it already is not), or after
    // `seconds` of `clock`'s continuous time, whichever comes first. Fails with CancellationError
    // when the calling task is cancelled.
    Platform::Awaitable<void> wait(std::uint64_t seen, Platform::Clock& clock, double seconds);

private:
    WakeSignal() = default;

    mutable std::mutex mutex_;
    std::uint64_t count_ = 0;
    std::vector<std::shared_ptr<Platform::Resumer<void>>> waiters_;
};

}  // namespace ruvuzavoreduvoz
