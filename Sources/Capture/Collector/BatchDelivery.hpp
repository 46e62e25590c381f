#pragma once

#include "Capture/Collector/Capturing.hpp"

#include "Platform/Concurrency/Stream.hpp"

#include <cstdint>
#include <exception>
#include <mutex>

namespace Capture {

// The batch stream and its lock, shared by the collector (which yields to it) and the consumer
// (which reads the current stream without going through the collector). Each stream holds at most
// `capacity` batches not yet taken and refuses a new one when full, keeping the oldest. The lock is
// held only for one step: reading the stream, replacing it, one yield, or finishing it.
class BatchDelivery {
public:
    // `capacity` below 1 counts as 1.
    explicit BatchDelivery(std::int64_t capacity);
    BatchDelivery(const BatchDelivery&) = delete;
    BatchDelivery& operator=(const BatchDelivery&) = delete;

    std::int64_t capacity() const { return capacity_; }

    // The current stream.
    Platform::Stream<DeliveredBatch> stream() const;

    // When the current stream has been finished, replaces it by a new one; otherwise keeps it.
    void resume();

    // Offers `batch` to the current stream.
    Platform::YieldResult yield(DeliveredBatch batch);

    // Finishes the current stream, normally without an error; the consumer still takes what is
    // buffered, then sees the end or the error.
    void finish(std::exception_ptr error = nullptr);

private:
    mutable std::mutex lock_;
    const std::int64_t capacity_;
    Platform::StreamPair<DeliveredBatch> pair_;
    bool finished_ = false;
};

}  // namespace Capture
