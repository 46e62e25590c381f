#include "Capture/Collector/BatchDelivery.hpp"

#include <algorithm>
#include <utility>

namespace Capture {

namespace {

Platform::StreamPair<DeliveredBatch> newPair(std::int64_t capacity) {
    return Platform::makeStream<DeliveredBatch>(
        Platform::StreamBuffering::keepingOldest(static_cast<std::size_t>(capacity)));
}

}  // namespace

BatchDelivery::BatchDelivery(std::int64_t capacity)
    : capacity_(std::max<std::int64_t>(capacity, 1)), pair_(newPair(capacity_)) {}

Platform::Stream<DeliveredBatch> BatchDelivery::stream() const {
    std::lock_guard lock(lock_);
    return pair_.stream;
}

void BatchDelivery::resume() {
    std::lock_guard lock(lock_);
    if (!finished_) return;
    pair_ = newPair(capacity_);
    finished_ = false;
}

Platform::YieldResult BatchDelivery::yield(DeliveredBatch batch) {
    std::lock_guard lock(lock_);
    return pair_.continuation.yield(std::move(batch));
}

void BatchDelivery::finish(std::exception_ptr error) {
    std::lock_guard lock(lock_);
    pair_.continuation.finish(std::move(error));
    finished_ = true;
}

}  // namespace Capture
