#include "LocalStore/Support/Memo.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Keys like the assessment ids the store caches.
std::vector<std::string> keys(std::int64_t count) {
    std::vector<std::string> result;
    result.reserve(static_cast<std::size_t>(count));
    for (std::int64_t n = 0; n < count; ++n) result.push_back("assessment-" + std::to_string(n * 7919));
    return result;
}

// A full memo taking one new entry per step, each evicting the oldest: the cost per insert should
// not grow with the number of entries.
void insertEvicting(benchmark::State& state) {
    const std::int64_t limit = state.range(0);
    const std::vector<std::string> names = keys(limit * 2);
    LocalStore::Memo<std::string, std::int64_t> memo(limit, 8388608);
    std::size_t next = 0;
    for (auto _ : state) {
        memo.insert(static_cast<std::int64_t>(next), names[next], 64);
        next = (next + 1) % names.size();
    }
    state.SetComplexityN(limit);
}

// Hits that move an entry from the oldest end to the newest.
void lookupRelinking(benchmark::State& state) {
    const std::int64_t limit = state.range(0);
    const std::vector<std::string> names = keys(limit);
    LocalStore::Memo<std::string, std::int64_t> memo(limit, 8388608);
    for (std::int64_t n = 0; n < limit; ++n) memo.insert(n, names[static_cast<std::size_t>(n)], 64);
    std::size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(memo.value(names[next]));
        next = (next + 1) % names.size();
    }
    state.SetComplexityN(limit);
}

}  // namespace

BENCHMARK(insertEvicting)->RangeMultiplier(8)->Range(8, 4096)->Complexity(benchmark::o1);
BENCHMARK(lookupRelinking)->RangeMultiplier(8)->Range(8, 4096)->Complexity(benchmark::o1);
