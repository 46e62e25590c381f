#include "Domain/FocusAnalysis/FocusAnalysis.hpp"
#include "Domain/FocusAnalysis/HeavyDay.hpp"

#include <benchmark/benchmark.h>

using namespace Domain;
using Domain::AnalysisTesting::heavyDay;

namespace {

void projectHeavyDay(benchmark::State& state) {
    const auto source = heavyDay(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(FocusAnalysis::project(source, std::nullopt, true));
    state.SetComplexityN(state.range(0));
}

}  // namespace

// Up to 80,000 foreground spans with 500 tasks and 200 evaluations: the cost grows no faster than the
// spans (x4.5 at most from 20,000 to 80,000).
BENCHMARK(projectHeavyDay)->Arg(2500)->Arg(5000)->Arg(10000)->Arg(20000)->Arg(40000)->Arg(80000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oNLogN);
