#pragma once

#include "Platform/Concurrency/ManualExecutor.hpp"
#include "Platform/Concurrency/Stream.hpp"
#include "Platform/Concurrency/Task.hpp"
#include "Platform/Concurrency/VirtualClock.hpp"
#include "ruvuzavoreduvoz/Recorder/UiRecorder.hpp"

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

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

// What a recording delivered, and how it ended.
struct Recording {
    std::vector<UiEvent> events;
    bool ended = false;
    std::optional<CaptureError> error;
};

// Reads the stream into `recording` until it ends, on `executor`.
inline Platform::Task<void> consume(Platform::ManualExecutor& executor, Platform::Stream<UiEvent> events,
                                    Recording& recording) {
    auto body = [](Platform::Stream<UiEvent> events, Recording& recording) -> Platform::Awaitable<void> {
        try {
            for (;;) {
                auto next = events.next();
                auto event = co_await std::move(next);
                if (!event) break;
                recording.events.push_back(std::move(*event));
            }
        } catch (const CaptureError& e) {
            recording.error = e;
        }
        recording.ended = true;
    };
    auto task = Platform::spawn(executor.executor(), body(std::move(events), recording));
    executor.drain();
    return task;
}

}  // namespace ruvuzavoreduvoz
