// A collector over a real recorder with the Qt fixture in front, on a real desktop
// (Tests/Support/DesktopSession). The collector and the recorder run in virtual time; only the
// desktop's answers come in real time.

#include "Capture/Collector/Collector.hpp"

#include "Capture/CaptureTestSupport.hpp"
#include "Support/DesktopCaptureTest.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace Capture {
namespace {

using ruvuzavoreduvoz::EventType;
using ruvuzavoreduvoz::UiEvent;

class CollectorDesktopTests : public Testing::DesktopCaptureTest {
protected:
    CollectorDesktopTests() : DesktopCaptureTest(Platform::Instant{700000000}) {}

    void SetUp() override {
        if (!session) GTEST_FAIL() << "no desktop session: " << startError;
        buildCapture({session->dataHome()}, CaptureTest::pinnedContext(&start));
    }

    void TearDown() override {
        stopCapture();
        consumer.cancel();
        executor.drain();
        releaseCapture();
    }

    // Runs the executor until `done` (bounded): the desktop answers on its own threads meanwhile.
    bool settle(const std::function<bool()>& done, double seconds = 20.0) override {
        return Testing::DesktopSession::waitUntil(
            [&] {
                executor.drain();
                return done();
            },
            seconds, 0.001);
    }

    Platform::Task<void> consumer;
};

bool hasEvent(const CaptureBatch& batch, EventType type) {
    return std::any_of(batch.events.begin(), batch.events.end(),
                       [type](const UiEvent& event) { return event.data.eventType == type; });
}

std::string describe(const std::vector<CaptureBatch>& batches) {
    std::string text = std::to_string(batches.size()) + " batches:\n";
    for (const CaptureBatch& batch : batches) {
        text += batch.snapshot ? "snapshot of " + batch.snapshot->appID : std::string("no snapshot");
        text += ", " + std::to_string(batch.events.size()) + " events";
        for (const auto& gap : batch.gaps) text += ", gap " + std::string(ruvuzavoreduvoz::text(gap.cause));
        text += "\n";
    }
    return text;
}

TEST_F(CollectorDesktopTests, DeliversSnapshotBatchesOfTheFixtureCarryingItsSwitchAndFocusEventsASecondApart) {
    ASSERT_TRUE(Testing::DesktopSession::waitUntil([&] { return layer->application(session->fixturePid()).has_value(); }, 20.0))
        << session->logs();
    // The fixture in front, as the workspace sees it.
    ASSERT_TRUE(settle([&] {
        const auto front = workspace->frontmostApplication();
        return front && front->pid == session->fixturePid();
    })) << session->logs();

    bool started = false;
    auto starting = [](std::shared_ptr<Collector> collector, bool& started) -> Platform::Awaitable<void> {
        auto start = collector->start();
        co_await std::move(start);
        started = true;
    };
    auto startTask = Platform::spawn(executor.executor(), starting(collector, started));
    ASSERT_TRUE(settle([&] { return startTask.isDone(); })) << session->logs();
    ASSERT_TRUE(started) << "the collector did not start";

    std::vector<CaptureBatch> batches;
    auto consume = [](Platform::Stream<DeliveredBatch> stream, std::vector<CaptureBatch>& batches) -> Platform::Awaitable<void> {
        for (;;) {
            auto next = stream.next();
            auto batch = co_await std::move(next);
            if (!batch) co_return;
            batches.push_back(**batch);
        }
    };
    consumer = Platform::spawn(executor.executor(), consume(collector->batches(), batches));

    // The recorder's first pass reports the fixture's switch and focus. The switch samples at once
    // unless the loop's first sample took the window a moment before; the focus of the same poll
    // waits for the next sample, a second later. Either way both ride in snapshot batches.
    const auto carried = [&](EventType type) {
        return std::any_of(batches.begin(), batches.end(),
                           [type](const CaptureBatch& batch) { return batch.snapshot && hasEvent(batch, type); });
    };
    ASSERT_TRUE(settle([&] {
        // Virtual time moves on in the recorder's slot-wait steps, so that a walk waiting for the
        // worker behind a polling pass gets its turn.
        clock->advance(0.005);
        return carried(EventType::appSwitch) && carried(EventType::windowFocus);
    })) << describe(batches) << session->logs();

    const CaptureBatch* previous = nullptr;
    for (const CaptureBatch& batch : batches) {
        if (!batch.snapshot) continue;
        EXPECT_TRUE(batch.gaps.empty()) << describe(batches);
        EXPECT_EQ(batch.snapshot->appID, "org.tolvi.DesktopFixture");
        EXPECT_EQ(batch.snapshot->windowTitle, "Fixture Form");
        for (const UiEvent& event : batch.events) {
            EXPECT_EQ(event.appID, "org.tolvi.DesktopFixture");
            EXPECT_EQ(event.windowID, batch.snapshot->windowID);
            EXPECT_LE(event.timestamp, batch.capturedAt);
        }
        EXPECT_GE(batch.validThrough.secondsSinceReference, batch.capturedAt.secondsSinceReference + 6.0);
        // No two snapshots of the window within a second.
        if (previous) {
            EXPECT_GE(batch.capturedAt.secondsSinceReference - previous->capturedAt.secondsSinceReference, 1.0)
                << describe(batches);
        }
        previous = &batch;
    }
}

}  // namespace
}  // namespace Capture
