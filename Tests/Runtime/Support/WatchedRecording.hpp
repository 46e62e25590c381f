#pragma once

// The recorder seen through its interface by the desktop suites, which move their virtual time on in
// smaller steps while a snapshot is being taken.

#include "ruvuzavoreduvoz/Capture/UiRecording.hpp"

#include <exception>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace Runtime::Testing {

// The recorder seen through its interface, counting the snapshots in flight.
class WatchedRecording final : public ruvuzavoreduvoz::UiRecording {
public:
    explicit WatchedRecording(std::shared_ptr<ruvuzavoreduvoz::UiRecording> inner) : inner_(std::move(inner)) {}

    Platform::Awaitable<ruvuzavoreduvoz::StartedRecording> startWithActivityFeed() override {
        auto starting = inner_->startWithActivityFeed();
        co_return co_await std::move(starting);
    }
    Platform::Awaitable<std::optional<ruvuzavoreduvoz::UiApplication>> currentApplication() override {
        auto asking = inner_->currentApplication();
        co_return co_await std::move(asking);
    }
    Platform::Awaitable<ruvuzavoreduvoz::TreeSnapshot> snapshot(ruvuzavoreduvoz::TreeWalkerConfig config) override {
        ++walking;
        std::exception_ptr failure;
        std::optional<ruvuzavoreduvoz::TreeSnapshot> taken;
        try {
            auto taking = inner_->snapshot(std::move(config));
            taken.emplace(co_await std::move(taking));
        } catch (...) {
            failure = std::current_exception();
        }
        --walking;
        if (failure) std::rethrow_exception(failure);
        co_return std::move(*taken);
    }
    Platform::Awaitable<std::vector<ruvuzavoreduvoz::TreeSnapshot>> playbackSnapshots() override {
        auto asking = inner_->playbackSnapshots();
        co_return co_await std::move(asking);
    }

    // The step of virtual time for one round of a suite's wait: `idle` while no snapshot is being
    // taken, and 0.05 ms while one is, so that a walk waiting for the worker's slot or a pause gets its
    // turn but a slow walk on a busy machine costs the walk budget little. A walk reaches the light
    // tier's budget (0.25 s, after which the application is walked once a minute) only after 5,000
    // rounds of at least a millisecond each: a Firefox walk on two cores shared with four busy loops
    // has been seen to take more than the 1,250 rounds of a 0.2 ms step.
    double step(double idle) const { return walking > 0 ? 0.00005 : idle; }

    int walking = 0;

private:
    std::shared_ptr<ruvuzavoreduvoz::UiRecording> inner_;
};

}  // namespace Runtime::Testing
