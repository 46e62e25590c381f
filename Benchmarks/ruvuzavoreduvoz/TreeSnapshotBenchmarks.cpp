// Fingerprints of a large text and the JSON round trip of a large snapshot: the work one capture
// adds on top of the tree walk, which must stay far below the 3-second sampling interval. The
// snapshot is written and read both through the value tree (toJson + Json::dump, Json::parse +
// fromJson) and through the streaming writer and reader (Json::write, Json::read), which must be
// at least 3.5 times faster on each side and give the same bytes.

#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "Platform/Foundation/Json.hpp"
#include "Platform/Foundation/JsonReader.hpp"
#include "Platform/Foundation/JsonWriter.hpp"
#include "ruvuzavoreduvoz/Snapshot/LargeSnapshot.hpp"
#include "ruvuzavoreduvoz/Snapshot/TreeSnapshot.hpp"

namespace {
using namespace ruvuzavoreduvoz;

using benchmarking::largeSnapshot;
using benchmarking::mixedScriptText;

void HashAndSimhash200KB(benchmark::State& state) {
    const std::string text = mixedScriptText(200'000);
    for (auto _ : state) {
        benchmark::DoNotOptimize(TreeSnapshot::computeHash(text));
        benchmark::DoNotOptimize(TreeSnapshot::computeSimhash(text));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(HashAndSimhash200KB)->Unit(benchmark::kMillisecond);

void BuildSnapshot5000Nodes(benchmark::State& state) {
    const TreeSnapshot model = largeSnapshot(5000);
    for (auto _ : state) {
        TreeSnapshot::Parameters p{.timestamp = model.timestamp, .appName = model.appName, .appID = model.appID,
                                   .windowTitle = model.windowTitle, .windowID = model.windowID,
                                   .nodes = model.nodes, .truncated = false, .walkDurationMS = 1};
        benchmark::DoNotOptimize(TreeSnapshot(std::move(p)));
    }
}
BENCHMARK(BuildSnapshot5000Nodes)->Unit(benchmark::kMillisecond);

void EncodeSnapshot5000Nodes(benchmark::State& state) {
    const TreeSnapshot snapshot = largeSnapshot(5000);
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string text = Platform::Json::dump(snapshot.toJson());
        bytes = text.size();
        benchmark::DoNotOptimize(text);
    }
    state.counters["json_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(EncodeSnapshot5000Nodes)->Unit(benchmark::kMillisecond);

void DecodeSnapshot5000Nodes(benchmark::State& state) {
    const std::string text = Platform::Json::dump(largeSnapshot(5000).toJson());
    for (auto _ : state) benchmark::DoNotOptimize(TreeSnapshot::fromJson(Platform::Json::parse(text)));
}
BENCHMARK(DecodeSnapshot5000Nodes)->Unit(benchmark::kMillisecond);

void EncodeSnapshot5000NodesStreaming(benchmark::State& state) {
    const TreeSnapshot snapshot = largeSnapshot(5000);
    if (Platform::Json::write(snapshot) != Platform::Json::dump(snapshot.toJson())) {
        state.SkipWithError("the streaming writer's bytes differ from Json::dump");
        return;
    }
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string text = Platform::Json::write(snapshot);
        bytes = text.size();
        benchmark::DoNotOptimize(text);
    }
    state.counters["json_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(EncodeSnapshot5000NodesStreaming)->Unit(benchmark::kMillisecond);

void DecodeSnapshot5000NodesStreaming(benchmark::State& state) {
    const TreeSnapshot snapshot = largeSnapshot(5000);
    const std::string text = Platform::Json::write(snapshot);
    if (!(Platform::Json::read<TreeSnapshot>(text) == snapshot)) {
        state.SkipWithError("the streaming reader does not give the snapshot back");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(Platform::Json::read<TreeSnapshot>(text));
}
BENCHMARK(DecodeSnapshot5000NodesStreaming)->Unit(benchmark::kMillisecond);

// The capture path's share: fingerprints of the snapshot's text (200,000 bytes) and the snapshot
// written through the streaming writer. Target: under 8 ms in a Release build.
void FingerprintsAndEncodeStreaming(benchmark::State& state) {
    const std::string text = mixedScriptText(200'000);
    const TreeSnapshot snapshot = largeSnapshot(5000);
    for (auto _ : state) {
        benchmark::DoNotOptimize(TreeSnapshot::computeHash(text));
        benchmark::DoNotOptimize(TreeSnapshot::computeSimhash(text));
        benchmark::DoNotOptimize(Platform::Json::write(snapshot));
    }
}
BENCHMARK(FingerprintsAndEncodeStreaming)->Unit(benchmark::kMillisecond);

// Fingerprints of 200,000 bytes plus writing and reading back a 5,000-node snapshot.
void FingerprintsAndRoundTrip(benchmark::State& state) {
    const std::string text = mixedScriptText(200'000);
    const TreeSnapshot snapshot = largeSnapshot(5000);
    for (auto _ : state) {
        benchmark::DoNotOptimize(TreeSnapshot::computeHash(text));
        benchmark::DoNotOptimize(TreeSnapshot::computeSimhash(text));
        benchmark::DoNotOptimize(TreeSnapshot::fromJson(Platform::Json::parse(Platform::Json::dump(snapshot.toJson()))));
    }
}
BENCHMARK(FingerprintsAndRoundTrip)->Unit(benchmark::kMillisecond);

}  // namespace
