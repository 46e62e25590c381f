#include "FocusWidgets/Artwork.hpp"

#include "Platform/Foundation/IsoTime.hpp"

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

using Platform::Instant;

namespace {

struct Input {
    std::vector<Domain::Activity::Span> spans;
    std::vector<Domain::DeepWork> works;
    Instant at;
};

// Eight days up to 18:00 of the last (Berlin), each with `spansPerDay` spans of a few seconds to a
// few minutes between 07:00 and 23:00, one in twenty repeating the id of a span shortly before it,
// and `spansPerDay / 100` pieces of deep work of 10 to 50 minutes over them.
Input eightDays(std::size_t spansPerDay) {
    std::mt19937 random(42);
    const Instant firstDay = *Platform::IsoTime::parse("2026-03-25T00:00:00+01:00");
    const double active = 16 * 3600.0;
    const double step = active / static_cast<double>(spansPerDay);
    const std::size_t piecesPerDay = std::max<std::size_t>(1, spansPerDay / 100);
    Input input;
    input.at = firstDay + 7 * 86400.0 + 18 * 3600.0 - 3600.0;  // 18:00 local: summer time by then
    for (int day = 0; day < 8; ++day) {
        const Instant morning = firstDay + day * 86400.0 + 7 * 3600.0;
        for (std::size_t i = 0; i < spansPerDay; ++i) {
            const Instant start = morning + static_cast<double>(i) * step;
            const double length = step * (0.3 + static_cast<double>(random() % 100) / 50.0);
            const std::size_t number = input.spans.size();
            const std::size_t idNumber = number > 10 && random() % 20 == 0 ? number - 1 - random() % 10 : number;
            input.spans.push_back(Domain::Activity::Span{.id = "6f1c2d7e-0000-4000-8000-" + std::to_string(100000000000 + idNumber),
                                                         .taskID = "task",
                                                         .range = {start, start + length}});
        }
        for (std::size_t i = 0; i < piecesPerDay; ++i) {
            const Instant start = morning + active * static_cast<double>(random() % 1000) / 1000.0;
            const double length = 600 + static_cast<double>(random() % 2400);
            input.works.push_back(Domain::DeepWork({.id = "work-" + std::to_string(input.works.size()),
                                                    .range = {start, start + length}}));
        }
    }
    return input;
}

void artworkOverEightDays(benchmark::State& state) {
    const Input input = eightDays(static_cast<std::size_t>(state.range(0)));
    const Platform::Calendar berlin("Europe/Berlin");
    for (auto _ : state)
        benchmark::DoNotOptimize(FocusWidgets::Artwork::fromSpans(input.spans, input.works, input.at, berlin, true));
    state.SetComplexityN(static_cast<std::int64_t>(input.spans.size()));
}

}  // namespace

// Spans a day: 2,000 (typical, 20 pieces of deep work a day) up to 20,000 (heavy, 200 pieces).
BENCHMARK(artworkOverEightDays)
    ->Arg(2000)
    ->Arg(5000)
    ->Arg(10000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNLogN);
