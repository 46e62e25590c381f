#include "Domain/TimeRange.hpp"

#include <benchmark/benchmark.h>

#include <random>

using Domain::TimeRange;

namespace {

// Ranges of up to a minute scattered over a day, some empty, in no order.
std::vector<TimeRange> scattered(std::size_t count) {
    std::mt19937 random(42);
    std::uniform_real_distribution<double> start(0, 86400), length(0, 60);
    std::vector<TimeRange> ranges;
    ranges.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        Platform::Instant from(start(random));
        ranges.emplace_back(from, from + (i % 10 == 0 ? 0 : length(random)));
    }
    return ranges;
}

void unionOfRanges(benchmark::State& state) {
    std::vector<TimeRange> ranges = scattered(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(TimeRange::union_(ranges));
    state.SetComplexityN(state.range(0));
}

}  // namespace

BENCHMARK(unionOfRanges)->RangeMultiplier(2)->Range(12500, 100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oNLogN);
