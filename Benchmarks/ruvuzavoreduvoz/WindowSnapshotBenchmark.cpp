// A snapshot of a 5,000-element window held in memory through the recorder: the frontmost
// application on the main thread, the gate checks, the walk with the node reader on the worker,
// the re-check and the assembly (text, both hashes, bounds), with the process's cache of recent
// redactions warm from an earlier snapshot. Target: at most 25 ms per snapshot (under 1 % of a core
// at one snapshot every 3 s). The counter cpu_ms/snapshot is the CPU time of the whole process
// (every thread) per snapshot.

#include "ruvuzavoreduvoz/Recorder/UiRecorder.hpp"

#include "CpuTime.hpp"
#include "InMemoryWindow.hpp"
#include "Platform/Concurrency/ManualExecutor.hpp"
#include "Platform/Concurrency/VirtualClock.hpp"
#include "Platform/Workspace/ScriptedWorkspace.hpp"

#include <benchmark/benchmark.h>

#include <memory>
#include <thread>

namespace {

using namespace ruvuzavoreduvoz;

using Benchmarks::processSeconds;

void BM_SnapshotOfFiveThousandElements(benchmark::State& state) {
    Platform::ManualExecutor executor;
    auto clock = std::make_shared<Platform::VirtualClock>(Platform::VirtualClock::Parameters{.executor = &executor});
    auto mainThread = std::make_shared<Platform::ExecutorMainThread>(executor.executor());
    auto layer = std::make_shared<benchmarks::InMemoryAccessibility>(5000);
    auto workspace = std::make_shared<Platform::ScriptedWorkspace>(mainThread);
    workspace->launch({.pid = benchmarks::InMemoryAccessibility::applicationPid, .id = "com.example.Shop",
                       .localizedName = "Shop"});
    workspace->activate(benchmarks::InMemoryAccessibility::applicationPid);
    executor.drain();
    auto recorder = UiRecorder::make({.config = {},
                                      .accessibility = layer,
                                      .workspace = workspace,
                                      .mainThread = mainThread,
                                      .clock = clock,
                                      .executor = executor.executor(),
                                      .processID = 1});
    TreeWalkerConfig config;
    config.maxNodes = 5000;
    config.maxTextBytes = 400000;
    config.maxTextLength = 400000;

    const auto take = [&]() -> std::optional<TreeSnapshot> {
        std::optional<TreeSnapshot> snapshot;
        auto body = [](std::shared_ptr<UiRecorder> recorder, TreeWalkerConfig config,
                       std::optional<TreeSnapshot>& snapshot) -> Platform::Awaitable<void> {
            try {
                auto taking = recorder->snapshot(std::move(config));
                snapshot.emplace(co_await std::move(taking));
            } catch (...) {
            }
        };
        auto task = Platform::spawn(executor.executor(), body(recorder, config, snapshot));
        while (!task.isDone())
            if (executor.runOne() == 0) std::this_thread::yield();
        return snapshot;
    };
    take();  // warms the cache of recent redactions
    const double cpuBefore = processSeconds();
    for (auto _ : state) {
        auto snapshot = take();
        if (!snapshot || snapshot->nodeCount != 5000) {
            state.SkipWithError("the snapshot did not hold every element");
            break;
        }
        benchmark::DoNotOptimize(snapshot->contentHash);
    }
    state.SetItemsProcessed(state.iterations() * 5000);
    if (state.iterations() > 0)
        state.counters["cpu_ms/snapshot"] =
            (processSeconds() - cpuBefore) * 1000.0 / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SnapshotOfFiveThousandElements)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
