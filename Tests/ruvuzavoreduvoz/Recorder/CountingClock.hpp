#pragma once

#include "Platform/Concurrency/VirtualClock.hpp"
#include "ruvuzavoreduvoz/Recorder/UiRecorder.hpp"

#include <atomic>
#include <memory>

namespace ruvuzavoreduvoz {

// A virtual clock that counts the polling loop's pauses, so that a test knows when a pass has ended.
class CountingClock final : public Platform::Clock {
public:
    explicit CountingClock(std::shared_ptr<Platform::VirtualClock> inner) : inner_(std::move(inner)) {}
    Platform::Instant now() const override { return inner_->now(); }
    double uptime() const override { return inner_->uptime(); }
    double continuous() const override { return inner_->continuous(); }
    Platform::Awaitable<void> sleep(double seconds) override {
        if (seconds == UiRecorder::pollInterval) ++pauses;
        return inner_->sleep(seconds);
    }
    void schedule(double seconds, std::function<void()> work) override { inner_->schedule(seconds, std::move(work)); }
    std::atomic<int> pauses{0};

private:
    std::shared_ptr<Platform::VirtualClock> inner_;
};

}  // namespace ruvuzavoreduvoz
