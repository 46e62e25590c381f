// A batch carrying a 5,000-node snapshot, written and read through the streaming writer and reader,
// against the same snapshot written and read alone (the snapshot benchmark's streaming encode and
// decode, on a snapshot of the same make). Target: the batch round trip costs at most 10 % more
// than the snapshot's own; `overhead_percent` reports the measured difference.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "Capture/Records/CaptureBatch.hpp"
#include "Platform/Foundation/JsonReader.hpp"
#include "Platform/Foundation/JsonWriter.hpp"

namespace {
using namespace ruvuzavoreduvoz;

// About `bytes` bytes of text mixing scripts, emoji sequences and combining marks, as in the
// snapshot benchmark.
std::string mixedScriptText(std::size_t bytes) {
    static const char* const pieces[] = {
        "focus",     "r\u00E9sum\u00E9", "cafe\u0301",   "\u041F\u0440\u0438\u0432\u0435\u0442",
        "\u03BA\u03CC\u03C3\u03BC\u03B5", "\u4F60\u597D\u4E16\u754C", "\u6DF1\u5EA6\u5DE5\u4F5C",
        "\u3053\u3093\u306B\u3061\u306F", "\u0645\u0631\u062D\u0628\u0627", "\u0928\u092E\u0938\u094D\u0924\u0947",
        "\U0001F468\u200D\U0001F469\u200D\U0001F467", "\U0001F1EB\U0001F1F7", "meeting-notes_v2.txt",
        "https://example.org/watch?v=42", "12:07", "\u2014"};
    static const char* const separators[] = {" ", " ", " ", "\n", "\t", "  ", "\u00A0", "\r\n"};
    std::string text;
    text.reserve(bytes + 64);
    std::size_t i = 0;
    while (text.size() < bytes) {
        text += pieces[(i * 7) % std::size(pieces)];
        text += separators[(i * 3) % std::size(separators)];
        ++i;
    }
    return text;
}

TreeSnapshot largeSnapshot(std::size_t count) {
    std::vector<AccessibilityTreeNode> nodes;
    nodes.reserve(count);
    const std::string words = mixedScriptText(40 * count);
    for (std::size_t i = 0; i < count; ++i) {
        nodes.emplace_back(AccessibilityTreeNode::Parameters{
            .role = i % 5 == 0 ? "AXGroup" : "AXStaticText",
            .text = words.substr((i * 40) % (words.size() - 64), 32),
            .depth = static_cast<std::uint8_t>(i % 30),
            .bounds = NodeBounds{0.125f, static_cast<float>(i) / static_cast<float>(count), 0.5f, 0.01f},
            .onScreen = i % 7 != 0,
            .domClasses = i % 3 == 0 ? std::vector<std::string>{"message", "message--own"} : std::vector<std::string>{},
        });
    }
    return TreeSnapshot({
        .timestamp = Platform::Instant(726000000.25),
        .appName = "Browser",
        .appID = "com.google.Chrome",
        .windowTitle = "A long page",
        .windowID = "4242",
        .nodes = std::move(nodes),
        .browserURL = "https://example.org/article",
        .focusedNode = 17,
        .truncated = false,
        .walkDurationMS = 180.5,
    });
}

Capture::CaptureBatch batchAround(TreeSnapshot snapshot) {
    Capture::CaptureBatch batch({.capturedAt = snapshot.timestamp,
                                 .validThrough = snapshot.timestamp + 6,
                                 .snapshot = std::move(snapshot),
                                 .utcOffsetMinutes = 60,
                                 .localeHint = "en_US"});
    return batch;
}

double seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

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
// batch's extra cost over the snapshot's in percent.
void BatchOverheadOverSnapshot(benchmark::State& state) {
    const TreeSnapshot snapshot = largeSnapshot(5000);
    const Capture::CaptureBatch batch = batchAround(snapshot);
    double snapshotTime = 0;
    double batchTime = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        {
            std::string text = Platform::Json::write(snapshot);
            benchmark::DoNotOptimize(Platform::Json::read<TreeSnapshot>(text));
        }
        auto middle = std::chrono::steady_clock::now();
        {
            std::string text = Platform::Json::write(batch);
            benchmark::DoNotOptimize(Platform::Json::read<Capture::CaptureBatch>(text));
        }
        auto end = std::chrono::steady_clock::now();
        snapshotTime += seconds(middle - start);
        batchTime += seconds(end - middle);
    }
    state.counters["overhead_percent"] = snapshotTime > 0 ? 100.0 * (batchTime - snapshotTime) / snapshotTime : 0;
}
BENCHMARK(BatchOverheadOverSnapshot)->Unit(benchmark::kMillisecond);

}  // namespace
