#include "Platform/Foundation/Json.hpp"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// A payload shaped like a stored snapshot: many small node objects with texts, integers and doubles.
std::string samplePayload() {
    nlohmann::json nodes = nlohmann::json::array();
    for (int i = 0; i < 2000; ++i) {
        nodes.push_back({{"role", "AXStaticText"},
                         {"text", "Line " + std::to_string(i) + " of some captured text"},
                         {"depth", i % 17},
                         {"bounds", {{"left", 0.125}, {"top", i / 2000.0}, {"width", 0.5}, {"height", 0.01}}},
                         {"is_editable", false}});
    }
    return nlohmann::json{{"timestamp", 726000000.123456789}, {"contentHash", 18446744073709551615ull},
                          {"nodes", nodes}}
        .dump();
}

void parseChecked(benchmark::State& state) {
    std::string text = samplePayload();
    for (auto _ : state) benchmark::DoNotOptimize(Platform::Json::parse(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(parseChecked);

// The library's parser without the depth limit, for comparison.
void parseUnchecked(benchmark::State& state) {
    std::string text = samplePayload();
    for (auto _ : state) benchmark::DoNotOptimize(nlohmann::json::parse(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(parseUnchecked);

void dumpChecked(benchmark::State& state) {
    nlohmann::json value = nlohmann::json::parse(samplePayload());
    for (auto _ : state) benchmark::DoNotOptimize(Platform::Json::dump(value));
}
BENCHMARK(dumpChecked);

}  // namespace
