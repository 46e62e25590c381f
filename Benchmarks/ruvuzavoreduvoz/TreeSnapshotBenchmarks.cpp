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
#include "ruvuzavoreduvoz/Snapshot/TreeSnapshot.hpp"

namespace {
using namespace ruvuzavoreduvoz;

// About `bytes` bytes of text mixing Latin, Cyrillic, Greek, Chinese, Japanese, Arabic, Hindi,
// emoji sequences and combining marks, with spaces, tabs and line breaks between words.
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
        // A cut inside a scalar is repaired by the node itself.
        AccessibilityTreeNode node({
            .role = i % 5 == 0 ? "AXGroup" : "AXStaticText",
            .text = words.substr((i * 40) % (words.size() - 64), 32),
            .depth = static_cast<std::uint8_t>(i % 30),
            .bounds = NodeBounds{0.125f, static_cast<float>(i) / static_cast<float>(count), 0.5f, 0.01f},
            .onScreen = i % 7 != 0,
            .domClasses = i % 3 == 0 ? std::vector<std::string>{"message", "message--own"} : std::vector<std::string>{},
        });
        nodes.push_back(std::move(node));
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
