#pragma once

// A desktop suite that records its session through the capture pipeline the application builds
// over the AT-SPI layer: the workspace, the recorder over it and the collector over the recorder,
// in virtual time on one manual executor. Only the desktop answers in real time.

#include "Capture/Collector/Collector.hpp"
#include "Capture/Records/LocalContext.hpp"
#include "Platform/Accessibility/AtspiSecureInput.hpp"
#include "Platform/Concurrency/MainThread.hpp"
#include "Platform/Concurrency/ManualExecutor.hpp"
#include "Platform/Concurrency/Task.hpp"
#include "Platform/Concurrency/VirtualClock.hpp"
#include "Platform/Workspace/AtspiWorkspace.hpp"
#include "Platform/Workspace/DesktopEntries.hpp"
#include "Support/AtspiDesktopTest.hpp"
#include "ruvuzavoreduvoz/Recorder/UiRecorder.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Testing {

class DesktopCaptureTest : public AtspiDesktopTest {
protected:
    using Recording = std::shared_ptr<ruvuzavoreduvoz::UiRecording>;

    explicit DesktopCaptureTest(Platform::Instant start = Platform::Instant{8.0e8}) : start(start) {}

    // Runs the executor until `done`, within `seconds` of real time; each suite decides how virtual
    // time moves meanwhile.
    virtual bool settle(const std::function<bool()>& done, double seconds) = 0;

    // Builds the workspace, reading the desktop entries of `dataDirs`, the recorder over it and the
    // collector, which stamps batches with `local` and records through `recording(recorder)` when
    // that is given, else through the recorder itself.
    void buildCapture(std::vector<std::filesystem::path> dataDirs, Capture::LocalContext local,
                      const std::function<Recording(Recording)>& recording = {}) {
        workspace = std::make_shared<Platform::AtspiWorkspace>(Platform::AtspiWorkspace::Parameters{
            .accessibility = layer,
            .mainThread = mainThread,
            .entries = std::make_shared<Platform::DesktopEntries>(
                Platform::DesktopEntries::Parameters{.dataDirs = std::move(dataDirs), .locale = "C"}),
        });
        recorder = makeRecorder();
        collector = Capture::Collector::make({.recorder = recording ? recording(recorder) : Recording(recorder),
                                              .clock = clock,
                                              .local = std::move(local),
                                              .executor = executor.executor()});
    }

    // A recorder over the workspace, on the test's clock and executor.
    std::shared_ptr<ruvuzavoreduvoz::UiRecorder> makeRecorder() {
        return ruvuzavoreduvoz::UiRecorder::make({.config = {},
                                                 .accessibility = layer,
                                                 .workspace = workspace,
                                                 .mainThread = mainThread,
                                                 .clock = clock,
                                                 .executor = executor.executor(),
                                                 .secureInput = std::make_shared<Platform::AtspiSecureInput>(layer)});
    }

    // Stops the collector, when there is one (bounded by `seconds`).
    void stopCapture(double seconds = 60.0) {
        if (!collector) return;
        auto stopping = Platform::spawn(executor.executor(), collector->stop());
        settle([&] { return stopping.isDone(); }, seconds);
    }

    // Lets go of the collector, the recorder and the workspace, after the suite has let go of what
    // else holds them: nothing may keep the workspace past the executor its notifications go to.
    void releaseCapture() {
        collector.reset();
        recorder.reset();
        std::weak_ptr<Platform::AtspiWorkspace> gone = workspace;
        workspace.reset();
        if (!settle([&] { return gone.expired(); }, 10.0)) ADD_FAILURE() << "the workspace outlives the test";
    }

    // The local context of a desktop pinned to the clock: its now, UTC, the locale en_US.
    Capture::LocalContext pinnedLocal() const {
        return Capture::LocalContext{.now = [clock = clock] { return clock->now(); },
                                     .utcOffsetSeconds = [](Platform::Instant) { return 0; },
                                     .localeIdentifier = [] { return std::string("en_US"); }};
    }

    Platform::ManualExecutor executor;
    Platform::Instant start;
    std::shared_ptr<Platform::VirtualClock> clock = std::make_shared<Platform::VirtualClock>(
        Platform::VirtualClock::Parameters{.now = start, .uptime = 1000, .continuous = 1000, .executor = &executor});
    std::shared_ptr<Platform::MainThread> mainThread = std::make_shared<Platform::ExecutorMainThread>(executor.executor());
    std::shared_ptr<Platform::AtspiWorkspace> workspace;
    std::shared_ptr<ruvuzavoreduvoz::UiRecorder> recorder;
    std::shared_ptr<Capture::Collector> collector;
};

}  // namespace Testing
