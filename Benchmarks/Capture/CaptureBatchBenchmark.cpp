// A batch carrying a 5,000-node snapshot, written and read through the streaming writer and reader,
// against the same snapshot written and read alone (the snapshot benchmark's streaming encode and
// decode, on a snapshot of the same make). Target: the batch round trip costs at most 10 % more
// than the snapshot's own; `overhead_percent` reports the measured difference.

#include <cstdint>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "Capture/Records/CaptureBatch.hpp"
#include "CpuTime.hpp"
#include "ruvuzavoreduvoz/Snapshot/LargeSnapshot.hpp"
#include "Platform/Foundation/JsonReader.hpp"
#include "Platform/Foundation/JsonWriter.hpp"

namespace {
using namespace ruvuzavoreduvoz;

using Benchmarks::threadSeconds;
using benchmarking::largeSnapshot;

Capture::CaptureBatch batchAround(TreeSnapshot snapshot) {
    Capture::CaptureBatch batch({.capturedAt = snapshot.timestamp,
                                 .validThrough = snapshot.timestamp + 6,
                                 .snapshot = std::move(snapshot),
                                 .utcOffsetMinutes = 60,
                                 .localeHint = "en_US"});
    return batch;
}

void SnapshotRoundTrip5000Nodes(benchmark::State& state) {
    const TreeSnapshot snapshot = largeSnapshot(5000);
    for (auto _ : state) {
        std::string text = Platform::Json::write(snapshot);
        benchmark::DoNotOptimize(Platform::Json::read<TreeSnapshot>(text));
    }
}
BENCHMARK(SnapshotRoundTrip5000Nodes)->Unit(benchmark::kMillisecond);

void BatchRoundTrip5000Nodes(benchmark::State& state) {
    const Capture::CaptureBatch batch = batchAround(largeSnapshot(5000));
    if (!(Platform::Json::read<Capture::CaptureBatch>(Platform::Json::write(batch)) == batch)) {
        state.SkipWithError("the batch does not read back equal");
        return;
    }
    for (auto _ : state) {
        std::string text = Platform::Json::write(batch);
        benchmark::DoNotOptimize(Platform::Json::read<Capture::CaptureBatch>(text));
    }
}
BENCHMARK(BatchRoundTrip5000Nodes)->Unit(benchmark::kMillisecond);

// Both round trips interleaved in one run, so that both see the same machine state; reports the
// batch's extra CPU time over the snapshot's in percent.
void BatchOverheadOverSnapshot(benchmark::State& state) {
    const TreeSnapshot snapshot = largeSnapshot(5000);
    const Capture::CaptureBatch batch = batchAround(snapshot);
    double snapshotTime = 0;
    double batchTime = 0;
    for (auto _ : state) {
        const double start = threadSeconds();
        {
            std::string text = Platform::Json::write(snapshot);
            benchmark::DoNotOptimize(Platform::Json::read<TreeSnapshot>(text));
        }
        const double middle = threadSeconds();
        {
            std::string text = Platform::Json::write(batch);
            benchmark::DoNotOptimize(Platform::Json::read<Capture::CaptureBatch>(text));
        }
        const double end = threadSeconds();
        snapshotTime += middle - start;
        batchTime += end - middle;
    }
    state.counters["overhead_percent"] = snapshotTime > 0 ? 100.0 * (batchTime - snapshotTime) / snapshotTime : 0;
}
BENCHMARK(BatchOverheadOverSnapshot)->Unit(benchmark::kMillisecond);

}  // namespace
