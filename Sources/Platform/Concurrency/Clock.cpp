#include "Platform/Concurrency/Clock.hpp"

#include "Platform/Concurrency/CancellationError.hpp"
#include "Platform/Concurrency/Delay.hpp"

#include <asio/basic_waitable_timer.hpp>
#include <asio/error.hpp>
#include <asio/redirect_error.hpp>
#include <asio/thread_pool.hpp>
#include <asio/use_awaitable.hpp>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <memory>
#include <thread>
#include <utility>

namespace Platform {

namespace {

double readClock(clockid_t id) {
    timespec ts{};
    clock_gettime(id, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// CLOCK_BOOTTIME as a chrono clock, for timers that keep counting while the machine sleeps.
struct BootClock {
    using rep = std::int64_t;
    using period = std::nano;
    using duration = std::chrono::nanoseconds;
    using time_point = std::chrono::time_point<BootClock>;
    static constexpr bool is_steady = true;

    static time_point now() noexcept {
        timespec ts{};
        clock_gettime(CLOCK_BOOTTIME, &ts);
        return time_point(duration(std::int64_t(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec));
    }
};

// The reactor waits on CLOCK_MONOTONIC, which stops while the machine sleeps; waking at least once
// a second lets a timer notice that boot time has passed its expiry during a sleep.
struct BootWaitTraits {
    static BootClock::duration to_wait_duration(const BootClock::duration& d) {
        return std::min<BootClock::duration>(d, std::chrono::seconds(1));
    }
    static BootClock::duration to_wait_duration(const BootClock::time_point& t) {
        return to_wait_duration(t - BootClock::now());
    }
};

using BootTimer = asio::basic_waitable_timer<BootClock, BootWaitTraits, Executor>;

class SystemClock final : public Clock {
public:
    Instant now() const override { return Instant::now(); }
    double uptime() const override { return readClock(CLOCK_MONOTONIC); }
    double continuous() const override { return readClock(CLOCK_BOOTTIME); }

    Awaitable<void> sleep(double seconds) override {
        co_await checkCancellation();
        if (!(seconds > 0)) co_return;
        Executor executor = co_await asio::this_coro::executor;
        BootTimer timer(executor, detail::delay(seconds));
        asio::error_code ec;
        auto waiting = timer.async_wait(asio::redirect_error(asio::use_awaitable_t<Executor>(), ec));
        co_await std::move(waiting);
        if (ec == asio::error::operation_aborted) throw CancellationError();
    }

    void schedule(double seconds, std::function<void()> work) override {
        auto timer = std::make_shared<BootTimer>(backgroundExecutor(), detail::delay(seconds));
        timer->async_wait([timer, work = std::move(work)](const asio::error_code&) { work(); });
    }
};

}  // namespace

std::shared_ptr<Clock> systemClock() {
    static const std::shared_ptr<Clock> clock = std::make_shared<SystemClock>();
    return clock;
}

Awaitable<void> sleepUntil(Clock& clock, Instant target) {
    co_await checkCancellation();
    double remaining = target - clock.now();
    if (remaining > 0) {
        auto sleeping = clock.sleep(remaining);
        co_await std::move(sleeping);
    }
}

Executor backgroundExecutor() {
    // Never destroyed: work may still be posted while the process exits.
    static asio::thread_pool* pool =
        new asio::thread_pool(std::clamp<unsigned>(std::thread::hardware_concurrency(), 2, 4));
    return pool->get_executor();
}

}  // namespace Platform
