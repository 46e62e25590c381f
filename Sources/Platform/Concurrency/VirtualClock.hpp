#pragma once

#include "Platform/Concurrency/Clock.hpp"

#include <cstddef>
#include <memory>

namespace Platform {

class ManualExecutor;

// A clock whose time moves only when the test says so. Sleeps and scheduled work wait for
// `advance`, which fires them in the order of their expiry, each at its own time, and lets the
// attached executor run what became ready after each one. Nothing here waits on the real clock.
class VirtualClock final : public Clock {
public:
    struct Parameters {
        Instant now = Instant(0);
        double uptime = 0;
        double continuous = 0;
        ManualExecutor* executor = nullptr;  // drained after every timer that fires
    };

    VirtualClock();
    explicit VirtualClock(Parameters parameters);
    ~VirtualClock() override;

    Instant now() const override;
    double uptime() const override;
    double continuous() const override;
    Awaitable<void> sleep(double seconds) override;
    void schedule(double seconds, std::function<void()> work) override;

    // Moves all three clocks forward by `seconds`, firing what expires on the way.
    void advance(double seconds);
    // Sets the wall clock alone, either way, as a user or a time service setting the machine's time
    // does; the uptime and continuous clocks keep their values, and nothing fires.
    void setNow(Instant now);

    // Sleeps and scheduled work still waiting.
    std::size_t pendingTimers() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace Platform
