// The focus-analysis cache over the thirty-day store file of RecordDay, for the recorded day.
// A hit (a version query and one projection, no store read): target at most 5 ms. A miss costs the
// store's analysisSource plus one projection: within 10 % of the two measured alone in the same run
// (miss_over_parts at most 1.10).

#include "LocalStore/Store/RecordedDays.hpp"
#include "Runtime/FocusAnalysisCache.hpp"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace {

using namespace LocalStore::RecordedDays;
using Domain::FocusAnalysis;

constexpr std::uint64_t budget = 16777216;
const std::string calendar = "gregorian:UTC";

// The thirty-day file, made once for the program.
struct ThirtyDayStore {
    Scratch scratch;
    std::filesystem::path path = scratch.directory / "activity.sqlite";
    Platform::ManualExecutor executor;
    std::shared_ptr<LocalStore::Store> store;
    Domain::TimeRange day{dayStart, dayStart + 86400.0};
    Platform::Instant at = dayStart + static_cast<double>(dayBatches) * spacing;

    ThirtyDayStore() {
        {
            Platform::ManualExecutor recording;
            auto recorder = openStore(path, recording);
            recordDay(*recorder, makeDay(20261213), 0, nullptr);
        }
        copyDaysBack(path, 29);
        store = openStore(path, executor);
    }

    static ThirtyDayStore& shared() {
        static ThirtyDayStore days;
        return days;
    }
};

template <class T>
Platform::Awaitable<void> storeInto(Platform::Awaitable<T> operation, std::optional<T>* result) {
    result->emplace(co_await std::move(operation));
}

template <class T>
T run(Platform::ManualExecutor& executor, Platform::Awaitable<T> operation) {
    std::optional<T> result;
    auto storing = storeInto(std::move(operation), &result);
    Platform::spawn(executor.executor(), std::move(storing));
    executor.drain();
    if (!result) throw std::runtime_error("the operation did not finish");
    return std::move(*result);
}

void runVoid(Platform::ManualExecutor& executor, Platform::Awaitable<void> operation) {
    auto task = Platform::spawn(executor.executor(), std::move(operation));
    executor.drain();
    if (!task.isDone()) throw std::runtime_error("the operation did not finish");
}

template <class Body>
double milliseconds(Body&& body) {
    const Clock::time_point start = Clock::now();
    body();
    return seconds(Clock::now() - start) * 1000;
}

void hitOnTheRecordedDay(benchmark::State& state) {
    ThirtyDayStore& days = ThirtyDayStore::shared();
    auto cache = Runtime::FocusAnalysisCache::create(days.store, budget, days.executor.executor());
    run(days.executor, cache->load(days.day, days.at, calendar, true));
    std::vector<double> times;
    for (auto _ : state) {
        const double elapsed =
            milliseconds([&] { benchmark::DoNotOptimize(run(days.executor, cache->load(days.day, days.at, calendar, true))); });
        times.push_back(elapsed);
        state.SetIterationTime(elapsed / 1000);
    }
    if (cache->builds() != 1 || cache->hits() != static_cast<std::int64_t>(times.size()))
        throw std::runtime_error("the loads were not hits");
    state.counters["hit_ms"] = median(times);
}

void missAgainstItsParts(benchmark::State& state) {
    ThirtyDayStore& days = ThirtyDayStore::shared();
    auto cache = Runtime::FocusAnalysisCache::create(days.store, budget, days.executor.executor());
    constexpr int rounds = 10;
    for (auto _ : state) {
        std::vector<double> misses, reads, projections;
        for (int round = 0; round < rounds; ++round) {
            runVoid(days.executor, cache->reclaim());
            misses.push_back(milliseconds(
                [&] { benchmark::DoNotOptimize(run(days.executor, cache->load(days.day, days.at, calendar, true))); }));
            std::optional<FocusAnalysis::Source> source;
            reads.push_back(
                milliseconds([&] { source = run(days.executor, days.store->analysisSource(days.day, days.at)); }));
            projections.push_back(
                milliseconds([&] { benchmark::DoNotOptimize(FocusAnalysis::project(*source, std::nullopt, true)); }));
            state.counters["source_bytes"] = static_cast<double>(source->estimatedBytes());
        }
        if (cache->builds() != rounds || cache->hits() != 0) throw std::runtime_error("the loads were not misses");
        const double miss = median(misses);
        const double parts = median(reads) + median(projections);
        state.counters["miss_ms"] = miss;
        state.counters["read_ms"] = median(reads);
        state.counters["project_ms"] = median(projections);
        state.counters["miss_over_parts"] = miss / parts;
        state.SetIterationTime(miss / 1000);
    }
}

}  // namespace

BENCHMARK(hitOnTheRecordedDay)->UseManualTime()->Iterations(50)->Unit(benchmark::kMillisecond);
BENCHMARK(missAgainstItsParts)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
