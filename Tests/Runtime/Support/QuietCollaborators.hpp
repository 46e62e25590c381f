#pragma once

// The runtime's collaborators that the runtime's benchmarks leave out of their measure: a capture
// side whose stream never delivers (the benchmark hands batches to the intake itself) and that
// takes every acknowledgement, and a model that is never asked. With `finished`, the body of a task
// that marks its end.

#include "Capture/Collector/Capturing.hpp"
#include "Domain/Focus/FocusClassifying.hpp"
#include "Platform/Concurrency/Awaitable.hpp"
#include "Platform/Concurrency/Stream.hpp"

#include <memory>
#include <stdexcept>

namespace Runtime::Testing {

class QuietCapture final : public Capture::Capturing {
public:
    Platform::Awaitable<void> start() override { co_return; }
    Platform::Awaitable<void> stop() override { co_return; }
    Platform::Stream<Capture::DeliveredBatch> batches() const override { return pair_.stream; }
    Platform::Awaitable<void> acknowledge(Capture::CaptureReceipt) override { co_return; }

private:
    Platform::StreamPair<Capture::DeliveredBatch> pair_ =
        Platform::makeStream<Capture::DeliveredBatch>(Platform::StreamBuffering::keepingOldest(1));
};

class SilentModel final : public Domain::FocusClassifying {
public:
    Platform::Awaitable<Domain::Cognition> cognition(Domain::FocusInput) override {
        throw std::logic_error("not asked");
        co_return Domain::Cognition{};
    }
    Platform::Awaitable<Domain::Relation> relation(Domain::FocusInput::Context, Domain::FocusInput::Context) override {
        throw std::logic_error("not asked");
        co_return Domain::Relation{};
    }
};

// Runs `operation`, then sets `done`.
inline Platform::Awaitable<void> finished(Platform::Awaitable<void> operation, std::shared_ptr<bool> done) {
    co_await std::move(operation);
    *done = true;
}

}  // namespace Runtime::Testing
