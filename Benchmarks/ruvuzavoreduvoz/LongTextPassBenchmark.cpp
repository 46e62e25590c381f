// A window whose text holds a terminal's 5,000-line scrollback (the desktop harness's fixture, its
// notes filled with "lines 5000"), read through the AT-SPI layer and workspace:
//
// - LineGeometryOfALongText: the line geometry of that text alone, with one walk's budget (the
//   defaults: 300 calls, 0.4 s) on the real clock;
// - SnapshotOfAWindowWithALongText: one recorder snapshot of the whole window (walk, line geometry,
//   the frontmost application asked on the main thread), then the running applications asked on
//   the main thread as playback does.
//
// Counters: the D-Bus calls the layer sent, the budget calls spent, the wall time, and the longest
// task the main thread ran (main_task_max_ms): the main thread runs on its own executor here, so
// its every task is timed.

#include "ruvuzavoreduvoz/Recorder/UiRecorder.hpp"

#include "Platform/Accessibility/AtspiAccessibility.hpp"
#include "Platform/Concurrency/ManualExecutor.hpp"
#include "Platform/Concurrency/Clock.hpp"
#include "Platform/Concurrency/VirtualClock.hpp"
#include "Platform/Workspace/AtspiWorkspace.hpp"
#include "Support/AccessibleTree.hpp"
#include "Support/DesktopSession.hpp"
#include "ruvuzavoreduvoz/Recorder/RecorderTestSupport.hpp"
#include "ruvuzavoreduvoz/Walk/LineGeometry.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <thread>

namespace {

using namespace ruvuzavoreduvoz;
namespace Attr = Platform::AccessibilityAttribute;
using Platform::AccessibilityElement;

constexpr int scrollbackLines = 5000;

struct ScrollbackDesktop {
    Platform::ManualExecutor executor;
    Platform::ManualExecutor mainExecutor;
    std::shared_ptr<Platform::VirtualClock> virtualClock =
        std::make_shared<Platform::VirtualClock>(Platform::VirtualClock::Parameters{.executor = &executor});
    std::shared_ptr<CountingClock> clock = std::make_shared<CountingClock>(virtualClock);
    std::shared_ptr<Platform::MainThread> mainThread =
        std::make_shared<Platform::ExecutorMainThread>(mainExecutor.executor());
    std::unique_ptr<Testing::DesktopSession> session;
    std::shared_ptr<Platform::AtspiAccessibility> layer;
    std::shared_ptr<Platform::AtspiWorkspace> workspace;
    std::shared_ptr<UiRecorder> recorder;
    std::optional<AccessibilityElement> notes;
    std::string notesText;
    double mainTaskMax = 0;

    ScrollbackDesktop() {
        session = std::make_unique<Testing::DesktopSession>(Testing::DesktopSession::Parameters{});
        session->exportToThisProcess();
        session->command("lines " + std::to_string(scrollbackLines));
        session->command("focus text");
        layer = std::make_shared<Platform::AtspiAccessibility>(
            Platform::AtspiAccessibility::Parameters{.defaultTimeout = 2.0});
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
        std::optional<AccessibilityElement> application;
        if (!Testing::DesktopSession::waitUntil(
                [&] { return (application = layer->application(session->fixturePid())).has_value(); }, 20.0))
            throw std::runtime_error("the fixture did not appear");
        notes = ::Testing::findAccessible(*layer, *application, "AXTextArea", "Notes");
        if (!notes) throw std::runtime_error("the fixture shows no notes");
        notesText = ::Testing::accessibleText(layer->value(*notes, Attr::value));
        if (std::count(notesText.begin(), notesText.end(), '\n') < scrollbackLines - 1)
            throw std::runtime_error("the notes do not hold the scrollback");
        if (!Testing::DesktopSession::waitUntil([&] { return workspace->frontmostApplication().has_value(); }, 20.0))
            throw std::runtime_error("the fixture is not frontmost");
        auto starting = Platform::spawn(executor.executor(), recorder->startActivityOnly());
        run([&] { return starting.isDone() && clock->pauses >= 1; });
    }

    ~ScrollbackDesktop() {
        auto stopping = Platform::spawn(executor.executor(), recorder->stop());
        run([&] { return stopping.isDone(); });
    }

    // Runs the recorder's work and the main thread's until `done`, timing the main thread's work (a
    // drain is nearly always one task).
    void run(const std::function<bool()>& done) {
        while (!done()) {
            const auto before = std::chrono::steady_clock::now();
            const std::size_t mainTasks = mainExecutor.drain();
            if (mainTasks > 0)
                mainTaskMax = std::max(
                    mainTaskMax, std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count());
            if (executor.drain() == 0 && mainTasks == 0) std::this_thread::yield();
        }
    }

    static ScrollbackDesktop& shared() {
        static ScrollbackDesktop desktop;
        return desktop;
    }
};

void LineGeometryOfALongText(benchmark::State& state) {
    ScrollbackDesktop& desktop = ScrollbackDesktop::shared();
    const auto clock = Platform::systemClock();
    const TreeWalkerConfig config;
    std::int64_t runs = 0, spent = 0, lines = 0;
    double longest = 0;
    const std::uint64_t sentBefore = desktop.layer->messagesSent();
    for (auto _ : state) {
        const double start = clock->uptime();
        LineGeometryBudget budget = LineGeometryBudget::forWalk(config, start);
        const std::int64_t calls = budget.calls;
        desktop.layer->setMessagingTimeout(*desktop.notes, 0.05);
        const auto spans = LineGeometry::capture({.accessibility = *desktop.layer,
                                                  .clock = *clock,
                                                  .element = *desktop.notes,
                                                  .text = desktop.notesText,
                                                  .maxLines = config.lineBoundsMaxCallsPerNode,
                                                  .budget = budget,
                                                  .normalize = [](const Rect&) -> std::optional<NodeBounds> {
                                                      return NodeBounds{0, 0, 1, 1};
                                                  }});
        longest = std::max(longest, clock->uptime() - start);
        spent += calls - budget.calls;
        lines += spans ? static_cast<std::int64_t>(spans->size()) : 0;
        ++runs;
    }
    const auto perRun = [&](double value) { return value / static_cast<double>(runs); };
    state.counters["dbus_calls/pass"] = perRun(static_cast<double>(desktop.layer->messagesSent() - sentBefore));
    state.counters["budget_calls/pass"] = perRun(static_cast<double>(spent));
    state.counters["lines/pass"] = perRun(static_cast<double>(lines));
    state.counters["longest_pass_ms"] = longest * 1000.0;
}
BENCHMARK(LineGeometryOfALongText)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

void SnapshotOfAWindowWithALongText(benchmark::State& state) {
    ScrollbackDesktop& desktop = ScrollbackDesktop::shared();
    std::int64_t runs = 0, failures = 0;
    double longest = 0;
    desktop.mainTaskMax = 0;
    const std::uint64_t sentBefore = desktop.layer->messagesSent();
    for (auto _ : state) {
        const auto before = std::chrono::steady_clock::now();
        bool taken = false;
        auto body = [](std::shared_ptr<UiRecorder> recorder, bool& taken) -> Platform::Awaitable<void> {
            try {
                auto taking = recorder->snapshot(TreeWalkerConfig{});
                (void)co_await std::move(taking);
                taken = true;
            } catch (const CaptureError&) {
            }
        };
        auto task = Platform::spawn(desktop.executor.executor(), body(desktop.recorder, taken));
        desktop.run([&] { return task.isDone(); });
        longest = std::max(longest, std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count());
        if (!taken) ++failures;
        // What playback asks of the main thread every three seconds.
        bool listed = false;
        desktop.mainThread->post([&] {
            benchmark::DoNotOptimize(desktop.workspace->runningApplications());
            listed = true;
        });
        desktop.run([&] { return listed; });
        ++runs;
    }
    if (failures) state.SkipWithError("some snapshots failed");
    state.counters["dbus_calls/pass"] =
        static_cast<double>(desktop.layer->messagesSent() - sentBefore) / static_cast<double>(runs);
    state.counters["longest_pass_ms"] = longest * 1000.0;
    state.counters["main_task_max_ms"] = desktop.mainTaskMax * 1000.0;
}
BENCHMARK(SnapshotOfAWindowWithALongText)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

}  // namespace
