// TodayActivity::cards builds the activity page's cards from a whole read, on a background thread
// but with the page waiting: a week of a busy recorder (20,000 spans of 500 tasks, 500 sightings)
// must take at most 5 ms.

#include "MacHost/PageKit/TodayActivity.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

namespace {

using Domain::Activity::IdentitySource;
using Platform::Instant;

MacHost::TodayActivity::Source weekOfActivity() {
    constexpr double week = 7 * 86400.0;
    const Instant start(8.0e8);
    MacHost::TodayActivity::Source source;
    source.at = start + week;
    const IdentitySource sources[] = {IdentitySource::document, IdentitySource::window, IdentitySource::semantic,
                                      IdentitySource::domain, IdentitySource::app};
    for (int i = 0; i < 500; ++i) {
        Domain::Activity::Task task;
        task.id = "com.example.app\x1f" "window\x1f" "task " + std::to_string(i);
        task.source = sources[i % 5];
        task.appName = "App " + std::to_string(i % 23);
        task.title = "A title of some length for task " + std::to_string(i);
        task.identity = "/home/user/project/file" + std::to_string(i) + ".txt";
        Domain::Activity::Object object;
        if (i % 5 == 3) {
            // Browser pages: each card's link goes through the web checks.
            task.appID = "com.google.Chrome";
            object.address = Domain::Activity::ObservedText{
                .value = "https://example" + std::to_string(i) + ".com/path/to/page?q=" + std::to_string(i),
                .frameID = i,
                .at = start};
        } else if (i % 5 == 2) {
            task.appID = "com.tinyspeck.slackmacgap";
            object.page = Domain::Activity::ObservedText{
                .value = "slack://channel?team=T" + std::to_string(i) + "&id=C" + std::to_string(i), .frameID = i, .at = start};
            object.kind = Domain::Activity::ObservedOptionalText{.value = "conversation", .frameID = i, .at = start};
        } else {
            task.appID = i % 5 == 0 ? "com.microsoft.VSCode" : "org.example.app";
        }
        task.object = object;
        source.tasks.push_back(task);
    }
    // Spans one after another through the week, each on a task picked by a fixed generator.
    std::uint64_t state = 42;
    double at = 0;
    for (int i = 0; i < 20000; ++i) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        const std::size_t task = (state >> 33) % 500;
        const double length = 5 + static_cast<double>((state >> 20) % 40);
        Domain::Activity::Span span;
        span.id = "span " + std::to_string(i);
        span.taskID = source.tasks[task].id;
        span.range = Domain::TimeRange(start + at, start + at + length);
        source.spans.push_back(span);
        at += week / 20000;
    }
    for (int i = 0; i < 500; ++i) {
        source.sightings.push_back({.taskID = source.tasks[(i * 7) % 500].id, .at = start + week * i / 500});
    }
    return source;
}

void cardsOfAWeek(benchmark::State& state) {
    const MacHost::TodayActivity::Source source = weekOfActivity();
    const Domain::TimeRange range(source.at - 7 * 86400.0, source.at);
    std::size_t cards = 0;
    for (auto _ : state) {
        auto built = MacHost::TodayActivity::cards(source, range);
        cards = built.size();
        benchmark::DoNotOptimize(built);
    }
    state.counters["cards"] = static_cast<double>(cards);
}
BENCHMARK(cardsOfAWeek)->Unit(benchmark::kMillisecond);

}  // namespace
