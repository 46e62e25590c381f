#include "Capture/Collector/BatchDelivery.hpp"

#include "Capture/CaptureTestSupport.hpp"

#include "Platform/Concurrency/ManualExecutor.hpp"
#include "Platform/Concurrency/Task.hpp"
#include "ruvuzavoreduvoz/Capture/CaptureError.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

using Capture::BatchDelivery;
using Capture::CaptureBatch;
using Platform::YieldResult;

Capture::DeliveredBatch batch(double at) {
    static const Platform::Instant now(1000);
    return std::make_shared<const CaptureBatch>(
        CaptureBatch::Parameters{.capturedAt = Platform::Instant(at), .validThrough = Platform::Instant(at), .localeHint = "en"},
        CaptureTest::pinnedContext(&now));
}

// Everything `stream` gives until it would wait or ends: the capture instants, then "end" or "error".
std::vector<std::string> take(Platform::ManualExecutor& executor, Platform::Stream<Capture::DeliveredBatch> stream) {
    std::vector<std::string> taken;
    bool more = true;
    while (more) {
        bool done = false;
        auto read = [](Platform::Stream<Capture::DeliveredBatch> stream, std::vector<std::string>* taken, bool* done,
                       bool* more) -> Platform::Awaitable<void> {
            try {
                auto next = stream.next();
                auto batch = co_await std::move(next);
                if (batch) {
                    taken->push_back(std::to_string(static_cast<int>((*batch)->capturedAt.secondsSinceReference)));
                } else {
                    taken->push_back("end");
                    *more = false;
                }
            } catch (const ruvuzavoreduvoz::CaptureError&) {
                taken->push_back("error");
                *more = false;
            }
            *done = true;
        };
        auto task = Platform::spawn(executor.executor(), read(stream, &taken, &done, &more));
        executor.drain();
        if (!done) {
            task.cancel();
            executor.drain();
            break;
        }
    }
    return taken;
}

TEST(BatchDelivery, TheStreamRefusesBeyondItsCapacityAndKeepsTheOldest) {
    Platform::ManualExecutor executor;
    BatchDelivery delivery(0);
    EXPECT_EQ(delivery.capacity(), 1);
    EXPECT_EQ(delivery.yield(batch(1)), YieldResult::enqueued);
    EXPECT_EQ(delivery.yield(batch(2)), YieldResult::dropped);
    delivery.finish(std::make_exception_ptr(ruvuzavoreduvoz::CaptureError::overflow()));
    EXPECT_EQ(delivery.yield(batch(3)), YieldResult::terminated);
    EXPECT_EQ(take(executor, delivery.stream()), (std::vector<std::string>{"1", "error"}));
}

TEST(BatchDelivery, ResumeReplacesOnlyAFinishedStream) {
    Platform::ManualExecutor executor;
    BatchDelivery delivery(4);
    delivery.resume();  // not finished: the same stream goes on
    EXPECT_EQ(delivery.yield(batch(1)), YieldResult::enqueued);
    delivery.finish();
    auto finished = delivery.stream();
    delivery.resume();
    EXPECT_EQ(delivery.yield(batch(2)), YieldResult::enqueued);
    EXPECT_EQ(take(executor, finished), (std::vector<std::string>{"1", "end"}));
    EXPECT_EQ(take(executor, delivery.stream()), (std::vector<std::string>{"2"}));
}

}  // namespace
