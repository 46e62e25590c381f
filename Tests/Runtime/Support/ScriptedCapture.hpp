#pragma once

#include "Capture/Collector/Capturing.hpp"
#include "Capture/Records/CaptureBatch.hpp"
#include "Capture/Records/CaptureReceipt.hpp"

#include <exception>
#include <mutex>
#include <vector>

namespace Runtime::Testing {

// A capture side with the collector's contract, driven by the test, for batch shapes the recorder
// cannot make. Batches delivered and not acknowledged come again, first and in delivery order, on
// the stream of the next start(); a start() while running keeps the stream it has; a scripted
// start() failure leaves capture stopped; the stream can end with an error. Safe from any thread.
class ScriptedCapture final : public Capture::Capturing {
public:
    ScriptedCapture();

    Platform::Awaitable<void> start() override;
    Platform::Awaitable<void> stop() override;
    Platform::Stream<Capture::DeliveredBatch> batches() const override;
    Platform::Awaitable<void> acknowledge(Capture::CaptureReceipt receipt) override;

    // The next start() fails with `error`, once.
    void failNextStart(std::exception_ptr error);
    // Delivers `batch` on the current stream; it stays pending until acknowledged.
    void deliver(Capture::CaptureBatch batch);
    // Ends the current stream with `error` after what it buffers; capture counts as stopped.
    void endWithError(std::exception_ptr error);

    bool running() const;
    int starts() const;
    std::vector<Capture::CaptureReceipt> acknowledged() const;
    std::vector<Capture::DeliveredBatch> pending() const;

private:
    void openStream();  // the caller holds mutex_

    mutable std::mutex mutex_;
    Platform::StreamPair<Capture::DeliveredBatch> pair_;
    bool streamEnded_ = true;
    bool running_ = false;
    int starts_ = 0;
    std::exception_ptr startFailure_;
    std::vector<Capture::DeliveredBatch> pending_;
    std::vector<Capture::CaptureReceipt> acknowledged_;
};

}  // namespace Runtime::Testing
