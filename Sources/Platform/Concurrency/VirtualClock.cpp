#include "Platform/Concurrency/VirtualClock.hpp"

#include "Platform/Concurrency/CancellationError.hpp"
#include "Platform/Concurrency/ManualExecutor.hpp"
#include "Platform/Concurrency/Outcome.hpp"
#include "Platform/Concurrency/Suspension.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

namespace Platform {

struct VirtualClock::State {
    mutable std::mutex mutex;
    Instant wall;
    double uptime = 0;
    double continuous = 0;
    ManualExecutor* executor = nullptr;
    std::uint64_t nextID = 0;
    // Keyed by (expiry on the continuous clock, arrival), so equal expiries fire in arrival order.
    std::map<std::pair<double, std::uint64_t>, std::function<void()>> timers;

    std::pair<double, std::uint64_t> add(double seconds, std::function<void()> fire) {
        std::lock_guard lock(mutex);
        double after = seconds > 0 ? seconds : 0;  // not a number counts as zero
        auto key = std::make_pair(continuous + after, ++nextID);
        timers.emplace(key, std::move(fire));
        return key;
    }

    // Moves all three clocks forward until the continuous one shows `target`; never backwards.
    // The caller holds `mutex`.
    void moveTo(double target) {
        double step = target - continuous;
        if (step > 0) {
            wall += step;
            uptime += step;
            continuous = target;
        }
    }

    bool cancel(const std::pair<double, std::uint64_t>& key) {
        std::lock_guard lock(mutex);
        return timers.erase(key) > 0;
    }
};

VirtualClock::VirtualClock() : VirtualClock(Parameters{}) {}

VirtualClock::VirtualClock(Parameters parameters) : state_(std::make_shared<State>()) {
    state_->wall = parameters.now;
    state_->uptime = parameters.uptime;
    state_->continuous = parameters.continuous;
    state_->executor = parameters.executor;
}

VirtualClock::~VirtualClock() = default;

Instant VirtualClock::now() const {
    std::lock_guard lock(state_->mutex);
    return state_->wall;
}

double VirtualClock::uptime() const {
    std::lock_guard lock(state_->mutex);
    return state_->uptime;
}

double VirtualClock::continuous() const {
    std::lock_guard lock(state_->mutex);
    return state_->continuous;
}

Awaitable<void> VirtualClock::sleep(double seconds) {
    co_await checkCancellation();
    if (!(seconds > 0)) co_return;
    auto state = state_;
    auto start = [state, seconds](std::shared_ptr<Resumer<void>> resumer) {
        auto key = state->add(seconds, [resumer] { resumer->resume(Outcome<void>::success()); });
        resumer->onCancel([weak = std::weak_ptr<State>(state), key, resumer = std::weak_ptr<Resumer<void>>(resumer)] {
            auto strong = weak.lock();
            if (strong && strong->cancel(key)) {
                if (auto r = resumer.lock()) r->fail(std::make_exception_ptr(CancellationError()));
            }
        });
    };
    auto waiting = suspend<void>(std::move(start));
    co_await std::move(waiting);
}

void VirtualClock::schedule(double seconds, std::function<void()> work) { state_->add(seconds, std::move(work)); }

void VirtualClock::advance(double seconds) {
    double target;
    {
        std::lock_guard lock(state_->mutex);
        target = state_->continuous + (seconds > 0 ? seconds : 0);
    }
    if (state_->executor) state_->executor->drain();
    for (;;) {
        std::function<void()> fire;
        {
            std::lock_guard lock(state_->mutex);
            auto first = state_->timers.begin();
            if (first == state_->timers.end() || first->first.first > target) break;
            state_->moveTo(first->first.first);
            fire = std::move(first->second);
            state_->timers.erase(first);
        }
        fire();
        if (state_->executor) state_->executor->drain();
    }
    {
        std::lock_guard lock(state_->mutex);
        state_->moveTo(target);
    }
    if (state_->executor) state_->executor->drain();
}

void VirtualClock::setNow(Instant now) {
    std::lock_guard lock(state_->mutex);
    state_->wall = now;
}

std::size_t VirtualClock::pendingTimers() const {
    std::lock_guard lock(state_->mutex);
    return state_->timers.size();
}

}  // namespace Platform
