// The activity index on one core. Its construction runs off the GUI thread once per read: a busy
// week (20,000 spans of 500 tasks) must take at most 25 ms, ninety days (200,000 spans of 5,000 tasks
// in 20 projects) at most 250 ms. Its search and its rows run on the GUI thread at every keystroke:
// filtering the all group of 5,000 items by two terms and merging 5,000 items into rows must each
// take at most 5 ms.

#include "MacHost/Timeline/ActivityIndex.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

namespace {

using Domain::Activity::IdentitySource;
using Domain::Activity::ObservedText;
using Platform::Instant;

constexpr double day = 86400;
// Local midnight in Berlin, 2026-03-31; reads end here, so ninety days cross a change of UTC offset.
const Instant readAt(796600800.0 + day);

struct Shape {
    int days;
    int spans;
    int tasks;
    int projects;
};

// A read of `shape.days` days: tasks of every kind (coding projects in mixed spellings, web pages,
// documents, chats, some with Chinese titles), spans one after another through the range on tasks
// picked by a fixed generator, and one sighting for every tenth task.
MacHost::TodayActivity::Source readOf(const Shape& shape) {
    const double length = shape.days * day;
    const Instant start = readAt - length;
    MacHost::TodayActivity::Source source;
    source.at = readAt;
    for (int i = 0; i < shape.tasks; ++i) {
        Domain::Activity::Task task;
        task.id = "com.example.app\x1f" "task " + std::to_string(i);
        task.appID = "com.example.app" + std::to_string(i % 17);
        task.appName = "App " + std::to_string(i % 17);
        task.identity = "window " + std::to_string(i);
        task.source = IdentitySource::window;
        const std::string project = "project-" + std::to_string(i / 6 % (shape.projects > 0 ? shape.projects : 1));
        switch (i % 6) {
        case 0:
            if (shape.projects > 0) {
                task.identity = "coding-project:" + (i % 4 == 0 ? std::string("Project-") + project.substr(8) : project);
            }
            task.title = "main.cpp — " + project;
            task.appID = "com.microsoft.VSCode";
            break;
        case 1: {
            task.title = "Review of " + project + " pull request " + std::to_string(i);
            task.source = IdentitySource::domain;
            task.appID = "com.google.Chrome";
            task.appName = "Chrome";
            Domain::Activity::Object object;
            object.address = ObservedText{
                .value = "https://site" + std::to_string(i % 97) + ".example.com/" + project + "/pull/" + std::to_string(i) +
                         "?tab=files",
                .frameID = i,
                .at = start};
            task.object = object;
            break;
        }
        case 2:
            task.title = "会议记录 " + std::to_string(i) + " 关于" + project;
            task.source = IdentitySource::document;
            task.identity = "/home/user/文档/notes-" + std::to_string(i) + ".md";
            break;
        case 3:
            task.title = "Chat with the team about release " + std::to_string(i);
            task.source = IdentitySource::semantic;
            task.sourceName = "Team chat";
            break;
        case 4:
            task.title = "Café notes " + std::to_string(i);
            break;
        default:
            task.title = "A window of some length, number " + std::to_string(i);
            break;
        }
        source.tasks.push_back(task);
    }
    std::uint64_t state = 42;
    double at = 0;
    for (int i = 0; i < shape.spans; ++i) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        const std::size_t task = (state >> 33) % static_cast<std::uint64_t>(shape.tasks);
        const double span = 5 + static_cast<double>((state >> 20) % 40);
        Domain::Activity::Span made;
        made.id = "span " + std::to_string(i);
        made.taskID = source.tasks[task].id;
        made.range = Domain::TimeRange(start + at, start + at + span);
        source.spans.push_back(made);
        at += length / shape.spans;
    }
    for (int i = 0; i < shape.tasks; i += 10) {
        source.sightings.push_back({.taskID = source.tasks[static_cast<std::size_t>(i)].id,
                                    .at = start + length * i / shape.tasks});
    }
    return source;
}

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
