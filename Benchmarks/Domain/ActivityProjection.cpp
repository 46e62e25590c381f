#include "Domain/Activity.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>

using namespace Domain::Activity;

namespace {

// A day of capture: one frame every 3 seconds, the user moving among `taskCount` tasks in runs of a
// few frames, with an occasional boundary.
std::vector<Fact> day(std::size_t count, std::size_t taskCount) {
    std::mt19937 random(42);
    std::vector<Task> tasks;
    for (std::size_t i = 0; i < taskCount; ++i) {
        std::string id = "task-" + std::to_string(i);
        tasks.push_back(Task{.id = id, .appID = "org.example.app" + std::to_string(i % 20), .appName = "App",
                             .identity = "identity " + id, .source = IdentitySource::window,
                             .title = "Document " + std::to_string(i), .titleIsFallback = random() % 4 == 0,
                             .object = Object{.page = ObservedText{.value = "Page", .frameID = 0, .at = {}}}});
    }
    std::vector<Fact> facts;
    facts.reserve(count);
    std::size_t current = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (random() % 6 == 0) current = random() % taskCount;
        Platform::Instant at(static_cast<double>(i) * 3);
        Fact fact{.frameID = static_cast<FrameID>(i), .at = at, .validThrough = at + 4.5, .task = tasks[current],
                  .evidence = {Evidence{.frameID = static_cast<FrameID>(i), .versionID = "v1"}},
                  .boundary = random() % 200 == 0};
        fact.task->object->page->frameID = fact.frameID;
        fact.task->object->page->at = at;
        facts.push_back(std::move(fact));
    }
    return facts;
}

void projectInOrder(benchmark::State& state) {
    std::vector<Fact> facts = day(static_cast<std::size_t>(state.range(0)), 500);
    for (auto _ : state) benchmark::DoNotOptimize(project(facts));
    state.SetComplexityN(state.range(0));
}

void projectShuffled(benchmark::State& state) {
    std::vector<Fact> facts = day(static_cast<std::size_t>(state.range(0)), 500);
    std::shuffle(facts.begin(), facts.end(), std::mt19937(7));
    for (auto _ : state) benchmark::DoNotOptimize(project(facts));
    state.SetComplexityN(state.range(0));
}

// One window left in front: `count` frames 3 seconds apart on one task, each with the versions of
// the 350 messages it shows (each message in view for about 60 frames), so that all of them extend
// one interval whose evidence is their union.
void projectOneWindow(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    const Task task{.id = "channel", .appID = "com.example.chat", .appName = "Chat", .identity = "channel",
                    .source = IdentitySource::window, .title = "general"};
    std::vector<Fact> facts;
    facts.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const Platform::Instant at(static_cast<double>(i) * 3);
        Fact fact{.frameID = static_cast<FrameID>(i), .at = at, .validThrough = at + 6, .task = task};
        fact.evidence.push_back(Evidence{.frameID = fact.frameID});
        for (std::size_t message = 0; message < 350; ++message)
            fact.evidence.push_back(Evidence{.frameID = fact.frameID,
                                             .versionID = "message-" + std::to_string((message * 7919 + i / 60) % 100000)});
        facts.push_back(std::move(fact));
    }
    for (auto _ : state) benchmark::DoNotOptimize(project(facts));
}

}  // namespace

// 30,000 facts: a full day of capture at one frame every 3 seconds, over 500 tasks.
BENCHMARK(projectInOrder)->RangeMultiplier(2)->Range(3750, 30000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oNLogN);
BENCHMARK(projectShuffled)->RangeMultiplier(2)->Range(3750, 30000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oNLogN);
// From 3 minutes to half an hour in front.
BENCHMARK(projectOneWindow)->Arg(60)->Arg(600)->Unit(benchmark::kMillisecond);
