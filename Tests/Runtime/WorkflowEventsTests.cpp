#include "Runtime/WorkflowEvents.hpp"
#include "Runtime/Support/RuntimeProbe.hpp"

#include "LocalStore/Store/StoreTestSupport.hpp"
#include "Platform/Concurrency/ManualExecutor.hpp"
#include "Platform/Concurrency/Task.hpp"

#include <asio/thread_pool.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <future>
#include <limits>
#include <optional>
#include <vector>

namespace Runtime {
namespace {

using LocalStore::Testing::awaited;

const Platform::Instant start(7.0e8);

WorkflowEvent eventAt(double offset, double confidence = 0.9, std::string id = "piece") {
    Domain::DeepWork session({.id = std::move(id),
                              .range = Domain::TimeRange(start + offset - 1800, start + offset),
                              .taskIDs = {"task"},
                              .sessionID = "attempt"});
    return WorkflowEvent{.session = session, .at = start + offset, .confidence = confidence};
}

TEST(WorkflowEventsTest, TheKindIsDeepWorkSession) {
    EXPECT_EQ(WorkflowEvent::event, "deep_work_session");
    EXPECT_EQ(eventAt(0), eventAt(0));
    EXPECT_NE(eventAt(0), eventAt(0, 0.8));
}

// Each row offers a first event to a fresh hub without subscribers, then, when given, a second one:
// which are accepted, and the lastPublished that remains.
TEST(WorkflowEventsTest, AcceptsOnlyConfidentEventsSpacedAtLeastFiveMinutesApart) {
    struct Case {
        const char* name;
        WorkflowEvent first;
        std::optional<WorkflowEvent> second;
        bool firstAccepted;
        bool secondAccepted;
        std::optional<Platform::Instant> lastPublished;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {"0.74", eventAt(0, 0.74), std::nullopt, false, false, std::nullopt},
        {"0.75", eventAt(0, 0.75), std::nullopt, true, false, start},
        {"1.0", eventAt(0, 1.0), std::nullopt, true, false, start},
        {"1.01", eventAt(0, 1.01), std::nullopt, false, false, std::nullopt},
        {"infinity", eventAt(0, infinity), std::nullopt, false, false, std::nullopt},
        {"NaN", eventAt(0, nan), std::nullopt, false, false, std::nullopt},
        {"299 s apart", eventAt(0), eventAt(299), true, false, start},
        {"300 s apart", eventAt(0), eventAt(300), true, true, start + 300},
        {"an earlier date", eventAt(0), eventAt(-600), true, false, start},
        {"a refused event does not throttle", eventAt(0, 0.5), eventAt(1), false, true, start + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Platform::ManualExecutor executor;
        auto hub = WorkflowEvents::create(executor.executor());
        EXPECT_EQ(awaited(executor, hub->publish(c.first)), c.firstAccepted);
        if (c.second) {
            EXPECT_EQ(awaited(executor, hub->publish(*c.second)), c.secondAccepted);
        }
        EXPECT_EQ(RuntimeProbe::lastPublished(*hub), c.lastPublished);
    }
}

Platform::Awaitable<std::vector<WorkflowEvent>> take(Platform::Stream<WorkflowEvent> stream, std::size_t count) {
    std::vector<WorkflowEvent> taken;
    while (taken.size() < count) {
        auto next = stream.next();
        std::optional<WorkflowEvent> event = co_await std::move(next);
        if (!event) break;
        taken.push_back(std::move(*event));
    }
    co_return taken;
}

TEST(WorkflowEventsTest, ASubscriberGetsTheEventsAcceptedAfterItSubscribed) {
    Platform::ManualExecutor executor;
    auto hub = WorkflowEvents::create(executor.executor());
    EXPECT_TRUE(awaited(executor, hub->publish(eventAt(0, 0.9, "before"))));
    auto first = awaited(executor, hub->subscribe());
    auto second = awaited(executor, hub->subscribe());
    EXPECT_EQ(RuntimeProbe::listeners(*hub), 2u);
    EXPECT_FALSE(awaited(executor, hub->publish(eventAt(100, 0.9, "throttled"))));
    EXPECT_TRUE(awaited(executor, hub->publish(eventAt(300, 0.9, "after"))));
    for (const auto& stream : {first, second}) {
        auto taken = awaited(executor, take(stream, 1));
        ASSERT_EQ(taken.size(), 1u);
        EXPECT_EQ(taken[0], eventAt(300, 0.9, "after"));
    }
}

TEST(WorkflowEventsTest, AnUnreadSubscriberKeepsTheNewestTenThousand) {
    Platform::ManualExecutor executor;
    auto hub = WorkflowEvents::create(executor.executor());
    auto stream = awaited(executor, hub->subscribe());
    const std::size_t published = WorkflowEvents::subscriberBuffer + 1;
    for (std::size_t i = 0; i < published; ++i) {
        ASSERT_TRUE(awaited(executor, hub->publish(eventAt(300.0 * static_cast<double>(i)))));
    }
    auto taken = awaited(executor, take(stream, WorkflowEvents::subscriberBuffer));
    ASSERT_EQ(taken.size(), WorkflowEvents::subscriberBuffer);
    EXPECT_EQ(taken.front().at, start + 300);
    EXPECT_EQ(taken.back().at, start + 300.0 * static_cast<double>(published - 1));
}

TEST(WorkflowEventsTest, AnEndedSubscriberIsRemoved) {
    Platform::ManualExecutor executor;
    auto hub = WorkflowEvents::create(executor.executor());
    auto kept = awaited(executor, hub->subscribe());
    {
        auto dropped = awaited(executor, hub->subscribe());
        EXPECT_EQ(RuntimeProbe::listeners(*hub), 2u);
    }
    executor.drain();
    EXPECT_EQ(RuntimeProbe::listeners(*hub), 1u);

    // A reader cancelled while it waits ends its stream too.
    auto cancelledStream = awaited(executor, hub->subscribe());
    auto reading = take(cancelledStream, 1);
    auto reader = Platform::spawn(executor.executor(), std::move(reading));
    executor.drain();
    cancelledStream = {};
    EXPECT_EQ(RuntimeProbe::listeners(*hub), 2u);
    reader.cancel();
    executor.drain();
    EXPECT_EQ(RuntimeProbe::listeners(*hub), 1u);

    EXPECT_TRUE(awaited(executor, hub->publish(eventAt(0))));
    auto taken = awaited(executor, take(kept, 1));
    EXPECT_EQ(taken.size(), 1u);
}

// The hub on a pool of threads, the subscriber ending its stream on this one.
TEST(WorkflowEventsTest, AnEndedSubscriberIsRemovedAcrossThreads) {
    asio::thread_pool pool(3);
    auto hub = WorkflowEvents::create(pool.get_executor());
    auto run = [&](auto awaitable) {
        using T = typename decltype(awaitable)::value_type;
        std::promise<T> promise;
        auto body = [](decltype(awaitable) operation, std::promise<T>* out) -> Platform::Awaitable<void> {
            out->set_value(co_await std::move(operation));
        };
        Platform::spawn(pool.get_executor(), body(std::move(awaitable), &promise));
        return promise.get_future().get();
    };
    auto stream = run(hub->subscribe());
    EXPECT_EQ(run(RuntimeProbe::listenersHere(hub)), 1u);
    stream = {};
    // Ending the stream posted the removal to the hub's strand, ahead of this call.
    EXPECT_EQ(run(RuntimeProbe::listenersHere(hub)), 0u);
    EXPECT_TRUE(run(hub->publish(eventAt(0))));
    pool.join();
}

}  // namespace
}  // namespace Runtime
