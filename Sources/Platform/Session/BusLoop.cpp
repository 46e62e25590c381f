#include "Platform/Session/BusLoop.hpp"

#include <systemd/sd-bus.h>

#include <poll.h>
#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

namespace Platform {

struct BusLoop::State {
    int wake = -1;
    std::mutex mutex;
    std::deque<std::function<void(sd_bus*)>> jobs;
    bool stopping = false;
    std::atomic<bool> broken{false};
    std::thread thread;
};

BusLoop::BusLoop(sd_bus* bus) : bus_(bus), state_(std::make_shared<State>())
{
    state_->wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

BusLoop::~BusLoop()
{
    {
        std::lock_guard lock(state_->mutex);
        state_->stopping = true;
    }
    if (state_->wake >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] auto written = write(state_->wake, &one, sizeof one);
    }
    if (state_->thread.joinable()) state_->thread.join();
    if (bus_ != nullptr) sd_bus_flush_close_unref(bus_);
    if (state_->wake >= 0) close(state_->wake);
}

void BusLoop::start()
{
    state_->thread = std::thread([bus = bus_, state = state_] {
        while (true) {
            std::deque<std::function<void(sd_bus*)>> jobs;
            {
                std::lock_guard lock(state->mutex);
                if (state->stopping) return;
                jobs.swap(state->jobs);
            }
            for (auto& job : jobs) job(bus);

            int processed = 0;
            while ((processed = sd_bus_process(bus, nullptr)) > 0) {
            }
            if (processed < 0) {
                state->broken = true;
                return;
            }

            std::uint64_t deadline = 0;
            int timeout = -1;
            if (sd_bus_get_timeout(bus, &deadline) > 0 && deadline != UINT64_MAX) {
                timespec now{};
                clock_gettime(CLOCK_MONOTONIC, &now);
                const std::uint64_t nowUs = std::uint64_t(now.tv_sec) * 1000000u + std::uint64_t(now.tv_nsec) / 1000u;
                timeout = deadline <= nowUs ? 0 : int((deadline - nowUs + 999) / 1000);
            }
            pollfd fds[2] = {{sd_bus_get_fd(bus), short(sd_bus_get_events(bus)), 0}, {state->wake, POLLIN, 0}};
            if (poll(fds, 2, timeout) < 0 && errno != EINTR) {
                state->broken = true;
                return;
            }
            if (fds[1].revents & POLLIN) {
                std::uint64_t count = 0;
                [[maybe_unused]] auto got = read(state->wake, &count, sizeof count);
            }
        }
    });
}

void BusLoop::post(std::function<void(sd_bus*)> job)
{
    {
        std::lock_guard lock(state_->mutex);
        if (state_->stopping) return;
        state_->jobs.push_back(std::move(job));
    }
    const std::uint64_t one = 1;
    [[maybe_unused]] auto written = write(state_->wake, &one, sizeof one);
}

bool BusLoop::broken() const { return state_->broken; }

sd_bus* openBus(const std::string* address, std::string& error)
{
    sd_bus* bus = nullptr;
    int result = 0;
    if (address == nullptr) {
        result = sd_bus_open_system(&bus);
    } else {
        result = sd_bus_new(&bus);
        if (result >= 0) result = sd_bus_set_address(bus, address->c_str());
        if (result >= 0) result = sd_bus_set_bus_client(bus, 1);
        if (result >= 0) result = sd_bus_start(bus);
    }
    if (result < 0) {
        error = std::strerror(-result);
        if (bus != nullptr) sd_bus_unref(bus);
        return nullptr;
    }
    return bus;
}

}  // namespace Platform
