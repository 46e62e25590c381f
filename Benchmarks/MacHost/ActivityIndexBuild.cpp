// The activity index on one core. Its construction runs off the GUI thread once per read: a busy
// week (20,000 spans of 500 tasks) must take at most 25 ms, ninety days (200,000 spans of 5,000 tasks
// in 20 projects) at most 250 ms. Its search and its rows run on the GUI thread at every keystroke:
// filtering the all group of 5,000 items by two terms and merging 5,000 items into rows must each
// take at most 5 ms.

#include "MacHost/Timeline/ActivityIndex.hpp"
#include "MacHost/Timeline/ActivityReads.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

namespace {

using MacHost::Testing::readAt;
using MacHost::Testing::readOf;
using MacHost::Testing::Shape;
using Platform::Instant;

constexpr double day = 86400;

void build(benchmark::State& state, const Shape& shape) {
    const MacHost::TodayActivity::Source source = readOf(shape);
    const Domain::TimeRange range(readAt - shape.days * day, readAt);
    const Platform::Calendar calendar("Europe/Berlin");
    std::size_t items = 0;
    std::size_t projects = 0;
    for (auto _ : state) {
        MacHost::ActivityIndex index(source, range, calendar);
        items = index.items().size();
        projects = index.projects().size();
        benchmark::DoNotOptimize(index);
    }
    state.counters["items"] = static_cast<double>(items);
    state.counters["projects"] = static_cast<double>(projects);
}

void buildAWeek(benchmark::State& state) { build(state, {.days = 7, .spans = 20000, .tasks = 500, .projects = 5}); }
BENCHMARK(buildAWeek)->Unit(benchmark::kMillisecond);

void buildNinetyDays(benchmark::State& state) {
    build(state, {.days = 90, .spans = 200000, .tasks = 5000, .projects = 20});
}
BENCHMARK(buildNinetyDays)->Unit(benchmark::kMillisecond);

// The index of ninety days, whose all group holds 5,000 items.
const MacHost::ActivityIndex& ninetyDays() {
    static const MacHost::ActivityIndex index(readOf({.days = 90, .spans = 200000, .tasks = 5000, .projects = 20}),
                                              Domain::TimeRange(readAt - 90 * day, readAt),
                                              Platform::Calendar("Europe/Berlin"));
    return index;
}

void filterAllByTwoTerms(benchmark::State& state) {
    const MacHost::ActivityIndex::Group all = ninetyDays().all();
    std::size_t kept = 0;
    for (auto _ : state) {
        MacHost::ActivityIndex::Group filtered = MacHost::ActivityIndex::filter(all, "Review PROJECT-1");
        kept = filtered.items.size();
        benchmark::DoNotOptimize(filtered);
    }
    state.counters["items"] = static_cast<double>(all.items.size());
    state.counters["kept"] = static_cast<double>(kept);
}
BENCHMARK(filterAllByTwoTerms)->Unit(benchmark::kMillisecond);

void rowsOfAll(benchmark::State& state) {
    const MacHost::ActivityIndex::Group all = ninetyDays().all();
    std::size_t rows = 0;
    for (auto _ : state) {
        std::vector<MacHost::ActivityIndex::Row> merged = MacHost::ActivityIndex::rows(all.items);
        rows = merged.size();
        benchmark::DoNotOptimize(merged);
    }
    state.counters["items"] = static_cast<double>(all.items.size());
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(rowsOfAll)->Unit(benchmark::kMillisecond);

}  // namespace
