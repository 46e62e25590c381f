#include "Runtime/RuntimeSchedule.hpp"

#include <utility>

namespace Runtime {

RuntimeSchedule::RuntimeSchedule(Now now, SleepUntil sleepUntil, Monotonic monotonic)
    : now(std::move(now)), monotonic(std::move(monotonic)), sleepUntil(std::move(sleepUntil)) {
    if (!this->monotonic) {
        this->monotonic = [clock = Platform::systemClock()] { return clock->uptime(); };
    }
}

namespace {

Platform::Awaitable<void> liveSleep(std::shared_ptr<Platform::Clock> clock, Platform::Instant target) {
    co_await Platform::sleepUntil(*clock, target);
}

}  // namespace

RuntimeSchedule RuntimeSchedule::live(std::shared_ptr<Platform::Clock> clock) {
    return RuntimeSchedule([clock] { return clock->now(); },
                           [clock](Platform::Instant target) { return liveSleep(clock, target); },
                           [clock] { return clock->uptime(); });
}

}  // namespace Runtime
