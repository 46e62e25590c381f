// Fingerprints of a large text and the JSON round trip of a large snapshot: the work one capture
// adds on top of the tree walk, which must stay far below the 3-second sampling interval. The
// snapshot is written and read both through the value tree (toJson + Json::dump, Json::parse +
// fromJson) and through the streaming writer and reader (Json::write, Json::read), which must be
// at least 3.5 times faster on each side and give the same bytes.

#include <algorithm>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#if TOLVI_HAVE_SIMDJSON
#include <simdjson.h>
#endif

#include "CpuTime.hpp"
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

#if TOLVI_HAVE_SIMDJSON
// The streaming writer and reader of a 5,000-node snapshot against a simdjson parse (to its DOM) of
// the same text, alternately in the same run. Counters: the medians of codec_ms (write + read) and
// simdjson_ms, in CPU time, and codec_over_simdjson, their ratio. Target: at most 4.
void SnapshotCodecAgainstSimdjson(benchmark::State& state) {
    const TreeSnapshot snapshot = largeSnapshot(5000);
    const std::string text = Platform::Json::write(snapshot);
    const simdjson::padded_string padded(text);
    simdjson::dom::parser parser;
    // CPU time of this thread: the machine may be busy with other work.
    using Benchmarks::threadSeconds;
    const auto milliseconds = [](double seconds) { return seconds * 1000; };
    std::vector<double> codec, simd;
    for (auto _ : state) {
        double start = threadSeconds();
        const std::string written = Platform::Json::write(snapshot);
        benchmark::DoNotOptimize(Platform::Json::read<TreeSnapshot>(written));
        codec.push_back(milliseconds(threadSeconds() - start));
        start = threadSeconds();
        simdjson::dom::element root;
        if (parser.parse(padded).get(root) != simdjson::SUCCESS) {
            state.SkipWithError("simdjson refused the text");
            return;
        }
        benchmark::DoNotOptimize(root);
        simd.push_back(milliseconds(threadSeconds() - start));
    }
    const auto median = [](std::vector<double> values) {
        std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2), values.end());
        return values[values.size() / 2];
    };
    state.counters["codec_ms"] = median(codec);
    state.counters["simdjson_ms"] = median(simd);
    state.counters["codec_over_simdjson"] = median(codec) / median(simd);
    state.counters["json_bytes"] = static_cast<double>(text.size());
}
BENCHMARK(SnapshotCodecAgainstSimdjson)->Unit(benchmark::kMillisecond)->MinTime(2.0);
#endif

}  // namespace
