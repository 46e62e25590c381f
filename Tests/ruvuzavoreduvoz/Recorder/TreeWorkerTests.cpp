// The slot, deadlines and cancellation belong to Platform::SerialWorker and are tested there; these
// tests pin what the recorder's worker adds: its error and its thread.

#include "ruvuzavoreduvoz/Recorder/TreeWorker.hpp"

#include "Platform/Concurrency/ManualExecutor.hpp"
#include "Platform/Concurrency/Task.hpp"
#include "Platform/Concurrency/VirtualClock.hpp"

#include <gtest/gtest.h>

#include <pthread.h>

#include <future>
#include <string>

namespace ruvuzavoreduvoz {
namespace {

struct Fixture {
    Platform::ManualExecutor executor;
    std::shared_ptr<Platform::VirtualClock> clock =
        std::make_shared<Platform::VirtualClock>(Platform::VirtualClock::Parameters{.executor = &executor});
    TreeWorker worker{{.clock = clock}};
};

TEST(TreeWorkerTests, AReadPastItsBudgetFailsWithTheCaptureTimeout) {
    Fixture f;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::promise<void> started;
    std::optional<CaptureError> failure;

    auto body = [&]() -> Platform::Awaitable<void> {
        try {
            auto reading = f.worker.read<int>(0.3, true, [&started, released] {
                started.set_value();
                released.wait();
                return 1;
            });
            co_await std::move(reading);
        } catch (const CaptureError& error) {
            failure = error;
        }
    };
    auto task = Platform::spawn(f.executor.executor(), body());
    f.executor.drain();
    started.get_future().wait();
    f.clock->advance(0.29);
    EXPECT_FALSE(failure);
    f.clock->advance(0.02);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->domain(), "ruvuzavoreduvoz.CaptureError");
    EXPECT_EQ(failure->code(), 6);
    EXPECT_EQ(*failure, CaptureError::timeout());
    release.set_value();
}

TEST(TreeWorkerTests, OperationsRunOnTheAccessibilityThread) {
    Fixture f;
    std::string thread;
    auto body = [&]() -> Platform::Awaitable<void> {
        auto reading = f.worker.read<std::string>(5.0, true, [] {
            char name[32] = {};
            pthread_getname_np(pthread_self(), name, sizeof name);
            return std::string(name);
        });
        thread = co_await std::move(reading);
    };
    auto task = Platform::spawn(f.executor.executor(), body());
    while (thread.empty()) f.executor.runOne();
    // Thread names keep 15 bytes of "ruvuzavoreduvoz.accessibility".
    EXPECT_EQ(thread, "ruvuzavoreduvoz");
}

}  // namespace
}  // namespace ruvuzavoreduvoz
