// One pass of a recording over the desktop harness's fixture window while nothing changes: the
// trust check, the cached frontmost application and the identity read of the focused window, through
// the AT-SPI layer and workspace. Passes are driven in virtual time, back to back.
//
// Counters: the D-Bus calls of one pass and of one trust check (from the layer's own count), and
// the CPU time of this whole process (every thread) per pass, in milliseconds.

#include "ruvuzavoreduvoz/Recorder/UiRecorder.hpp"

#include "CpuTime.hpp"
#include "Platform/Accessibility/AtspiAccessibility.hpp"
#include "Platform/Concurrency/ManualExecutor.hpp"
#include "Platform/Concurrency/VirtualClock.hpp"
#include "Platform/Workspace/AtspiWorkspace.hpp"
#include "Support/DesktopSession.hpp"
#include "ruvuzavoreduvoz/Recorder/RecorderTestSupport.hpp"

#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>
#include <thread>

namespace {

using namespace ruvuzavoreduvoz;

using Benchmarks::processSeconds;

struct FixtureDesktop {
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

    FixtureDesktop() {
        session = std::make_unique<Testing::DesktopSession>(Testing::DesktopSession::Parameters{});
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
        if (!Testing::DesktopSession::waitUntil([&] { return layer->application(session->fixturePid()).has_value(); }, 20.0))
            throw std::runtime_error("the fixture did not appear");
        // The recording drains its own events; its first pass reads and emits the window.
        auto starting = Platform::spawn(executor.executor(), recorder->startActivityOnly());
        run([&] { return starting.isDone() && clock->pauses >= 1; });
        // A second pass settles what the first one learnt (the active window, the toolkit).
        pass();
    }

    ~FixtureDesktop() {
        auto stopping = Platform::spawn(executor.executor(), recorder->stop());
        run([&] { return stopping.isDone(); });
    }

    // Runs the recorder's work until `done`, waiting (not spinning) while other threads answer.
    void run(const std::function<bool()>& done) {
        while (!done())
            if (executor.runOne() == 0) std::this_thread::yield();
    }
    void pass() {
        const int target = clock->pauses + 1;
        virtualClock->advance(UiRecorder::pollInterval);
        run([&] { return clock->pauses >= target; });
    }

    static FixtureDesktop& shared() {
        static FixtureDesktop desktop;
        return desktop;
    }
};

void RecorderPassOverAnUnchangedWindow(benchmark::State& state) {
    FixtureDesktop& desktop = FixtureDesktop::shared();
    std::int64_t passes = 0;
    const std::uint64_t sentBefore = desktop.layer->messagesSent();
    const double cpuBefore = processSeconds();
    for (auto _ : state) {
        desktop.pass();
        ++passes;
    }
    const double cpu = processSeconds() - cpuBefore;
    const std::uint64_t sent = desktop.layer->messagesSent() - sentBefore;

    const std::uint64_t trustBefore = desktop.layer->messagesSent();
    for (int i = 0; i < 100; ++i) benchmark::DoNotOptimize(desktop.recorder->checkPermissions());
    const std::uint64_t trustCalls = desktop.layer->messagesSent() - trustBefore;

    state.counters["dbus_calls/pass"] = static_cast<double>(sent) / static_cast<double>(passes);
    state.counters["dbus_calls/trust_check"] = static_cast<double>(trustCalls) / 100.0;
    state.counters["cpu_ms/pass"] = cpu * 1000.0 / static_cast<double>(passes);
}
BENCHMARK(RecorderPassOverAnUnchangedWindow)->Unit(benchmark::kMicrosecond)->MinTime(2.0)->UseRealTime();

}  // namespace
