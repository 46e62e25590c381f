#include "Runtime/Support/ScriptedCapture.hpp"

#include <algorithm>
#include <memory>
#include <utility>

namespace Runtime::Testing {

namespace {
// As the collector: enough for every batch a test delivers without reading.
constexpr std::size_t streamCapacity = 100000;
}  // namespace

ScriptedCapture::ScriptedCapture() {
    std::lock_guard lock(mutex_);
    openStream();
    pair_.continuation.finish();
    // The first start opens a live stream.
    streamEnded_ = true;
}

void ScriptedCapture::openStream() {
    pair_ = Platform::makeStream<Capture::DeliveredBatch>(Platform::StreamBuffering::keepingOldest(streamCapacity));
    streamEnded_ = false;
}

Platform::Awaitable<void> ScriptedCapture::start() {
    {
        std::lock_guard lock(mutex_);
        ++starts_;
        if (auto failure = std::exchange(startFailure_, nullptr)) {
            std::rethrow_exception(failure);
        }
        if (!running_) {
            running_ = true;
            if (streamEnded_) openStream();
            for (const auto& batch : pending_) pair_.continuation.yield(batch);
        }
    }
    co_return;
}

Platform::Awaitable<void> ScriptedCapture::stop() {
    {
        std::lock_guard lock(mutex_);
        running_ = false;
        streamEnded_ = true;
        pair_.continuation.finish();
    }
    co_return;
}

Platform::Stream<Capture::DeliveredBatch> ScriptedCapture::batches() const {
    std::lock_guard lock(mutex_);
    return pair_.stream;
}

Platform::Awaitable<void> ScriptedCapture::acknowledge(Capture::CaptureReceipt receipt) {
    {
        std::lock_guard lock(mutex_);
        std::erase_if(pending_, [&](const Capture::DeliveredBatch& batch) { return batch->id == receipt.batchID; });
        acknowledged_.push_back(receipt);
    }
    co_return;
}

void ScriptedCapture::failNextStart(std::exception_ptr error) {
    std::lock_guard lock(mutex_);
    startFailure_ = std::move(error);
}

void ScriptedCapture::deliver(Capture::CaptureBatch batch) {
    std::lock_guard lock(mutex_);
    auto delivered = std::make_shared<const Capture::CaptureBatch>(std::move(batch));
    pending_.push_back(delivered);
    if (running_) pair_.continuation.yield(delivered);
}

void ScriptedCapture::endWithError(std::exception_ptr error) {
    std::lock_guard lock(mutex_);
    running_ = false;
    streamEnded_ = true;
    pair_.continuation.finish(std::move(error));
}

bool ScriptedCapture::running() const {
    std::lock_guard lock(mutex_);
    return running_;
}

int ScriptedCapture::starts() const {
    std::lock_guard lock(mutex_);
    return starts_;
}

std::vector<Capture::CaptureReceipt> ScriptedCapture::acknowledged() const {
    std::lock_guard lock(mutex_);
    return acknowledged_;
}

std::vector<Capture::DeliveredBatch> ScriptedCapture::pending() const {
    std::lock_guard lock(mutex_);
    return pending_;
}

}  // namespace Runtime::Testing
