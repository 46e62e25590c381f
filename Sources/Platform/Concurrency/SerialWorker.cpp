#include "Platform/Concurrency/SerialWorker.hpp"

#include <pthread.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace Platform {

struct SerialWorker::Core {
    std::mutex slotMutex;  // guards `active`; never held together with `queueMutex`
    bool active = false;

    std::mutex queueMutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> jobs;
    bool stopping = false;
};

SerialWorker::SerialWorker(Parameters parameters)
    : core_(std::make_shared<Core>()),
      clock_(parameters.clock ? std::move(parameters.clock) : systemClock()),
      slotPollInterval_(parameters.slotPollInterval) {
    std::thread thread([core = core_, name = parameters.name] {
        if (!name.empty()) pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(core->queueMutex);
                core->wake.wait(lock, [&] { return core->stopping || !core->jobs.empty(); });
                if (core->jobs.empty()) return;  // stopping, and nothing left to run
                job = std::move(core->jobs.front());
                core->jobs.pop_front();
            }
            job();
        }
    });
    thread.detach();
}

SerialWorker::~SerialWorker() {
    {
        std::lock_guard lock(core_->queueMutex);
        core_->stopping = true;
    }
    core_->wake.notify_one();
}

bool SerialWorker::takeSlot(Core& core) {
    std::lock_guard lock(core.slotMutex);
    if (core.active) return false;
    core.active = true;
    return true;
}

void SerialWorker::releaseSlot(Core& core) {
    std::lock_guard lock(core.slotMutex);
    core.active = false;
}

void SerialWorker::submit(Core& core, std::function<void()> job) {
    {
        std::lock_guard lock(core.queueMutex);
        core.jobs.push_back(std::move(job));
    }
    core.wake.notify_one();
}

}  // namespace Platform
