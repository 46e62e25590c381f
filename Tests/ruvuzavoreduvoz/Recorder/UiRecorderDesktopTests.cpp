// A recording of the Qt fixture's window through the AT-SPI layer and workspace on a real desktop
// (Tests/Support/DesktopSession). Passes are driven in virtual time; only the desktop's answers
// come in real time.

#include "ruvuzavoreduvoz/Recorder/UiRecorder.hpp"

#include "Platform/Accessibility/AtspiAccessibility.hpp"
#include "Platform/Concurrency/ManualExecutor.hpp"
#include "Platform/Concurrency/VirtualClock.hpp"
#include "Platform/Workspace/AtspiWorkspace.hpp"
#include "Support/DesktopSession.hpp"
#include "ruvuzavoreduvoz/Recorder/CountingClock.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace ruvuzavoreduvoz {
namespace {

struct Recording {
    std::vector<UiEvent> events;
    bool ended = false;
    std::optional<CaptureError> error;
};

class UiRecorderDesktopTests : public ::testing::Test {
protected:
    void SetUp() override {
        try {
            session = std::make_unique<Testing::DesktopSession>(Testing::DesktopSession::Parameters{});
        } catch (const std::exception& error) {
            GTEST_FAIL() << "no desktop session: " << error.what();
        }
        session->exportToThisProcess();
        layer = std::make_shared<Platform::AtspiAccessibility>(Platform::AtspiAccessibility::Parameters{.defaultTimeout = 2.0});
        workspace = std::make_shared<Platform::AtspiWorkspace>(Platform::AtspiWorkspace::Parameters{
            .accessibility = layer,
            .mainThread = mainThread,
            .entries = std::make_shared<Platform::DesktopEntries>(
                Platform::DesktopEntries::Parameters{.dataDirs = {session->dataHome()}, .locale = "C"}),
        });
        recorder = UiRecorder::make({.config = {},
                                     .accessibility = layer,
                                     .workspace = workspace,
                                     .mainThread = mainThread,
                                     .clock = clock,
                                     .executor = executor.executor()});
    }

    void TearDown() override {
        if (recorder) {
            auto stopping = Platform::spawn(executor.executor(), recorder->stop());
            settle([&] { return stopping.isDone(); });
        }
        recorder.reset();
        workspace.reset();
        layer.reset();
        session.reset();
    }

    // Runs the executor until `done` (bounded): the desktop answers on its own threads meanwhile.
    void settle(const std::function<bool()>& done) {
        const bool reached = Testing::DesktopSession::waitUntil(
            [&] {
                executor.drain();
                return done();
            },
            20.0, 0.001);
        if (!reached) ADD_FAILURE() << "the recorder did not get there";
    }
    void nextPass() {
        const int target = clock->pauses + 1;
        virtualClock->advance(UiRecorder::pollInterval);
        settle([&] { return clock->pauses >= target; });
    }

    RecordingHandle start() {
        std::optional<RecordingHandle> handle;
        auto body = [](std::shared_ptr<UiRecorder> recorder, std::optional<RecordingHandle>& handle) -> Platform::Awaitable<void> {
            auto starting = recorder->start();
            handle.emplace(co_await std::move(starting));
        };
        auto task = Platform::spawn(executor.executor(), body(recorder, handle));
        settle([&] { return task.isDone(); });
        if (!handle) throw std::runtime_error("the recording did not start");
        return std::move(*handle);
    }

    Platform::Task<void> consume(Platform::Stream<UiEvent> events, Recording& recording) {
        auto body = [](Platform::Stream<UiEvent> events, Recording& recording) -> Platform::Awaitable<void> {
            try {
                for (;;) {
                    auto next = events.next();
                    auto event = co_await std::move(next);
                    if (!event) break;
                    recording.events.push_back(std::move(*event));
                }
            } catch (const CaptureError& e) {
                recording.error = e;
            }
            recording.ended = true;
        };
        auto task = Platform::spawn(executor.executor(), body(std::move(events), recording));
        executor.drain();
        return task;
    }

    Platform::ManualExecutor executor;
    std::shared_ptr<Platform::VirtualClock> virtualClock =
        std::make_shared<Platform::VirtualClock>(Platform::VirtualClock::Parameters{.executor = &executor});
    std::shared_ptr<CountingClock> clock = std::make_shared<CountingClock>(virtualClock);
    std::shared_ptr<Platform::MainThread> mainThread =
        std::make_shared<Platform::ExecutorMainThread>(executor.executor());
    std::unique_ptr<Testing::DesktopSession> session;
    std::shared_ptr<Platform::AtspiAccessibility> layer;
    std::shared_ptr<Platform::AtspiWorkspace> workspace;
    std::shared_ptr<UiRecorder> recorder;
};

TEST_F(UiRecorderDesktopTests, RecordsTheFixturesWindowItsRetitleAndTheWithdrawnPermission) {
    ASSERT_TRUE(Testing::DesktopSession::waitUntil([&] { return layer->application(session->fixturePid()).has_value(); }, 20.0))
        << session->logs();
    auto handle = start();
    Recording recording;
    auto consumer = consume(handle.events, recording);
    // The first pass runs at once.
    settle([&] { return clock->pauses >= 1; });
    ASSERT_EQ(recording.events.size(), 2u) << session->logs();
    for (const UiEvent& event : recording.events) {
        EXPECT_EQ(event.appID, "org.tolvi.DesktopFixture");
        EXPECT_EQ(event.appName, "Desktop Fixture");
        EXPECT_EQ(event.windowTitle, "Fixture Form");
        ASSERT_TRUE(event.windowID);
        EXPECT_EQ(event.windowID, recording.events[0].windowID);
        EXPECT_NE(*event.windowID, "0");
    }
    EXPECT_EQ(recording.events[0].data.eventType, EventType::appSwitch);
    EXPECT_EQ(recording.events[1].data.eventType, EventType::windowFocus);

    // Nothing changed: nothing more.
    nextPass();
    EXPECT_EQ(recording.events.size(), 2u);

    session->command("title Renamed Form");
    nextPass();
    ASSERT_EQ(recording.events.size(), 3u);
    EXPECT_EQ(recording.events[2].data.eventType, EventType::windowFocus);
    EXPECT_EQ(recording.events[2].windowTitle, "Renamed Form");
    EXPECT_EQ(recording.events[2].windowID, recording.events[0].windowID);

    session->setAccessibility(false);
    ASSERT_TRUE(Testing::DesktopSession::waitUntil([&] { return !recorder->checkPermissions().accessibility; }, 10.0));
    virtualClock->advance(UiRecorder::pollInterval);
    settle([&] { return recording.ended; });
    ASSERT_EQ(recording.events.size(), 4u);
    EXPECT_EQ(recording.events[3].data.eventType, EventType::gap);
    EXPECT_EQ(recording.events[3].data.gap, GapCause::permission);
    EXPECT_EQ(recording.error, CaptureError::permission());
}

}  // namespace
}  // namespace ruvuzavoreduvoz
