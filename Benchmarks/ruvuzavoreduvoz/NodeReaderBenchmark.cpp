#include "ruvuzavoreduvoz/Walk/NodeReader.hpp"

#include "Platform/Concurrency/VirtualClock.hpp"
#include "InMemoryWindow.hpp"
#include "ruvuzavoreduvoz/Privacy/Redaction.hpp"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using namespace ruvuzavoreduvoz;
using benchmarks::InMemoryAccessibility;

// One walk of 5,000 elements holding 200 KB of text, read and redacted by the node reader, with the
// cache of recent redactions warm from earlier walks (each walk has its own filter). Target: at most
// 20 ms per walk.
void BM_ReadFiveThousandElements(benchmark::State& state) {
    InMemoryAccessibility layer(5000);
    Platform::VirtualClock clock;
    Privacy::SharedRecent recent;
    TreeWalkerConfig config;
    config.maxNodes = 5000;
    config.timeout = 1e9;
    config.maxTextBytes = 400000;
    config.maxTextLength = 400000;

    const auto walk = [&] {
        WalkState walkState{.filter = Privacy::Filter(recent, [](std::string_view text) { return Privacy::redact(text); }),
                            .window = Rect{0, 0, 1000, 800},
                            .reference = Rect{0, 0, 1000, 800},
                            .config = config};
        NodeReader reader(layer, clock, walkState);
        TreeWalkResult result = TreeWalker::walk(layer.root(), config, MacTraversal{}, reader.steps([] { return 0.0; }));
        if (result.nodes.size() != 5000 || walkState.textBytes != 200000) state.SkipWithError("the walk did not read every text");
        return result;
    };
    walk();  // warms the cache of recent redactions
    for (auto _ : state) {
        TreeWalkResult result = walk();
        benchmark::DoNotOptimize(result);
    }
    state.SetItemsProcessed(state.iterations() * 5000);
    state.SetBytesProcessed(state.iterations() * 200000);
}
BENCHMARK(BM_ReadFiveThousandElements)->Unit(benchmark::kMillisecond);

}  // namespace
