#include "Platform/Concurrency/SerialWorker.hpp"

#include <pthread.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <utility>
#include <vector>

namespace Platform {

struct SerialWorker::Core {
    std::mutex slotMutex;  // guards `active` and `slotWaiters`; never held together with `queueMutex`
    bool active = false;
    // The callers waiting for the slot; each is kept alive by its deadline timer.
    std::vector<std::weak_ptr<Resumer<void>>> slotWaiters;

    std::mutex queueMutex;
    std::condition_variable wake;
    std::deque<Job> jobs;
    bool stopping = false;
};

SerialWorker::SerialWorker(Parameters parameters)
    : core_(std::make_shared<Core>()), clock_(parameters.clock ? std::move(parameters.clock) : systemClock()) {
    thread_ = std::thread([core = core_, name = std::move(parameters.name)] {
        if (!name.empty()) pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
        for (;;) {
            Job job;
            {
                std::unique_lock lock(core->queueMutex);
                core->wake.wait(lock, [&] { return core->stopping || !core->jobs.empty(); });
                if (core->jobs.empty()) return;  // stopping
                job = std::move(core->jobs.front());
                core->jobs.pop_front();
            }
            job(true);
        }
    });
}

SerialWorker::~SerialWorker() {
    std::deque<Job> skipped;
    {
        std::lock_guard lock(core_->queueMutex);
        core_->stopping = true;
        skipped.swap(core_->jobs);
    }
    core_->wake.notify_one();
    for (auto& job : skipped) job(false);
    // An operation that drops the last owner of its worker cannot wait for itself; its thread
    // ends right after it, holding nothing but the shared core.
    if (thread_.get_id() == std::this_thread::get_id()) {
        thread_.detach();
    } else {
        thread_.join();
    }
}

bool SerialWorker::takeSlot(Core& core) {
    std::lock_guard lock(core.slotMutex);
    if (core.active) return false;
    core.active = true;
    return true;
}

void SerialWorker::releaseSlot(Core& core) {
    std::vector<std::weak_ptr<Resumer<void>>> waiters;
    {
        std::lock_guard lock(core.slotMutex);
        core.active = false;
        waiters.swap(core.slotWaiters);
    }
    // Each looks again: one takes the slot, the others wait anew.
    for (const auto& waiter : waiters)
        if (auto waiting = waiter.lock()) waiting->resume(Outcome<void>::success());
}

Awaitable<void> SerialWorker::slotFreed(std::shared_ptr<Core> core, std::shared_ptr<Clock> clock, double seconds) {
    auto start = [core, clock, seconds](std::shared_ptr<Resumer<void>> resumer) {
        bool free = false;
        {
            std::lock_guard lock(core->slotMutex);
            if (core->active) {
                std::erase_if(core->slotWaiters, [](const auto& waiter) { return waiter.expired(); });
                core->slotWaiters.push_back(resumer);
            } else {
                free = true;  // let go since the caller looked
            }
        }
        if (free) {
            resumer->resume(Outcome<void>::success());
            return;
        }
        // At the deadline the caller looks once more, and gives up.
        clock->schedule(seconds, [resumer] { resumer->resume(Outcome<void>::success()); });
    };
    auto waiting = suspend<void>(std::move(start));
    co_await std::move(waiting);
}

void SerialWorker::submit(Core& core, Job job) {
    {
        std::lock_guard lock(core.queueMutex);
        if (!core.stopping) {
            core.jobs.push_back(std::move(job));
            core.wake.notify_one();
            return;
        }
    }
    job(false);
}

}  // namespace Platform
