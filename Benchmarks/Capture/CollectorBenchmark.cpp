// The collector's own work in one sample and in one flush of interface events, on a recorder that
// answers at once with a snapshot prepared beforehand. Targets: a sample with 10,000 buffered events
// and a 5,000-node snapshot, at most 5 ms; grouping and delivering 10,000 events, at most 5 ms.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "Capture/Collector/Collector.hpp"
#include "Platform/Concurrency/ManualExecutor.hpp"
#include "Platform/Concurrency/VirtualClock.hpp"

namespace Capture {

// Reaches the collector's internals: one sample, the buffer, and one flush.
struct CollectorProbe {
    static Platform::Awaitable<void> sample(std::shared_ptr<Collector> collector) {
        return collector->isolated(Collector::sampleOn(collector, true));
    }
    static Platform::Awaitable<void> flush(std::shared_ptr<Collector> collector, Platform::Instant through) {
        return collector->isolated(flushOn(collector, through));
    }
    static std::vector<ruvuzavoreduvoz::UiEvent>& inputs(Collector& collector) { return collector.inputs_; }
    static std::vector<Platform::Uuid> pending(const Collector& collector) { return collector.pendingOrder_; }

private:
    static Platform::Awaitable<void> flushOn(std::shared_ptr<Collector> collector, Platform::Instant through) {
        collector->flushInputs(through);
        co_return;
    }
};

}  // namespace Capture

namespace {
using namespace ruvuzavoreduvoz;

const std::string app = "org.example.Editor";

// Answers every question at once; each snapshot is one prepared beforehand.
class PreparedRecorder final : public UiRecording {
public:
    std::optional<TreeSnapshot> next;

    Platform::Awaitable<StartedRecording> startWithActivityFeed() override {
        auto pair = Platform::makeStream<UiEvent>(Platform::StreamBuffering::keepingOldest(16));
        continuation = pair.continuation;
        co_return StartedRecording{RecordingHandle(pair.stream, [c = pair.continuation] { return stopped(c); }),
                                   std::make_shared<ActivityFeed>()};
    }
    Platform::Awaitable<std::optional<UiApplication>> currentApplication() override {
        co_return UiApplication{.id = app, .name = "Editor"};
    }
    Platform::Awaitable<TreeSnapshot> snapshot(TreeWalkerConfig) override {
        TreeSnapshot taken = std::move(*next);
        next.reset();
        co_return taken;
    }
    Platform::Continuation<UiEvent> continuation;

private:
    static Platform::Awaitable<void> stopped(Platform::Continuation<UiEvent> events) {
        events.finish();
        co_return;
    }
};

TreeSnapshot editorSnapshot(Platform::Instant at) {
    std::vector<AccessibilityTreeNode> nodes;
    nodes.reserve(5000);
    for (int i = 0; i < 5000; ++i) {
        nodes.emplace_back(AccessibilityTreeNode::Parameters{
            .role = i % 5 == 0 ? "AXGroup" : "AXStaticText",
            .text = "line " + std::to_string(i) + " of a long document with some words in it",
            .depth = static_cast<std::uint8_t>(i % 30),
            .bounds = NodeBounds{0.125f, static_cast<float>(i) / 5000.0f, 0.5f, 0.01f},
            .onScreen = i % 7 != 0,
        });
    }
    return TreeSnapshot({.timestamp = at,
                         .appName = "Editor",
                         .appID = app,
                         .windowTitle = "Notes",
                         .windowID = "1",
                         .nodes = std::move(nodes),
                         .walkDurationMS = 12});
}

UiEvent clickAt(Platform::Instant at, std::string title, std::string windowID) {
    return UiEvent({.timestamp = at,
                    .data = EventData(EventType::click, std::nullopt, std::nullopt, std::nullopt),
                    .appName = "Editor",
                    .appID = app,
                    .windowTitle = std::move(title),
                    .windowID = std::move(windowID)});
}

// 10,000 events before `at`: half in the snapshot's window, half in runs of 1,250 in four others.
std::vector<UiEvent> bufferedEvents(Platform::Instant at) {
    std::vector<UiEvent> events;
    events.reserve(10000);
    for (int i = 0; i < 10000; ++i) {
        const Platform::Instant when = at - 100 + i * 0.01;
        if (i % 2 == 0) {
            events.push_back(clickAt(when, "Notes", "1"));
        } else {
            const int run = (i / 2500);
            events.push_back(clickAt(when, "Other " + std::to_string(run), std::to_string(10 + run)));
        }
    }
    return events;
}

// 10,000 events before `at` in runs of 1,000 per window, ten windows in all.
std::vector<UiEvent> eventRuns(Platform::Instant at) {
    std::vector<UiEvent> events;
    events.reserve(10000);
    for (int i = 0; i < 10000; ++i) {
        const int run = i / 1000;
        events.push_back(clickAt(at - 100 + i * 0.01, "Window " + std::to_string(run), std::to_string(run)));
    }
    return events;
}

struct Rig {
    Platform::ManualExecutor executor;
    Platform::ManualExecutor consumerExecutor;
    std::shared_ptr<Platform::VirtualClock> clock = std::make_shared<Platform::VirtualClock>(
        Platform::VirtualClock::Parameters{.now = Platform::Instant(700000000), .uptime = 1000, .continuous = 1000,
                                           .executor = &executor});
    std::shared_ptr<PreparedRecorder> recorder = std::make_shared<PreparedRecorder>();
    std::shared_ptr<Capture::Collector> collector;
    std::vector<Capture::DeliveredBatch> taken;

    Rig() {
        collector = Capture::Collector::make({.recorder = recorder,
                                              .clock = clock,
                                              .local = Capture::LocalContext::inZone("Etc/UTC", "en_US",
                                                                                     [] { return Platform::Instant(700000000); }),
                                              .executor = executor.executor()});
        recorder->next = editorSnapshot(clock->now());
        run(collector->start());  // the loop's first sample, then it sleeps in virtual time
        auto consume = [](Platform::Stream<Capture::DeliveredBatch> stream,
                          std::vector<Capture::DeliveredBatch>* taken) -> Platform::Awaitable<void> {
            for (;;) {
                auto next = stream.next();
                auto batch = co_await std::move(next);
                if (!batch) co_return;
                taken->push_back(std::move(*batch));
            }
        };
        Platform::spawn(consumerExecutor.executor(), consume(collector->batches(), &taken));
        settle();
    }
    ~Rig() {
        run(collector->stop());
        consumerExecutor.drain();
    }

    void run(Platform::Awaitable<void> operation) {
        Platform::spawn(executor.executor(), std::move(operation));
        executor.drain();
    }
    // The consumer takes what was delivered and acknowledges it.
    void settle() {
        consumerExecutor.drain();
        for (const auto& id : Capture::CollectorProbe::pending(*collector))
            run(collector->acknowledge({.batchID = id, .frameID = 1}));
        taken.clear();
    }
};

void SampleWith10000EventsAnd5000Nodes(benchmark::State& state) {
    Rig rig;
    for (auto _ : state) {
        state.PauseTiming();
        const Platform::Instant at = rig.clock->now();
        Capture::CollectorProbe::inputs(*rig.collector) = bufferedEvents(at);
        rig.recorder->next = editorSnapshot(at);
        state.ResumeTiming();
        rig.run(Capture::CollectorProbe::sample(rig.collector));
        state.PauseTiming();
        const bool leftBehind = !Capture::CollectorProbe::inputs(*rig.collector).empty();
        rig.settle();
        state.ResumeTiming();
        if (leftBehind) {
            state.SkipWithError("events were left behind");
            break;
        }
    }
}
BENCHMARK(SampleWith10000EventsAnd5000Nodes)->Unit(benchmark::kMillisecond);

void GroupAndDeliver10000Events(benchmark::State& state) {
    Rig rig;
    for (auto _ : state) {
        state.PauseTiming();
        const Platform::Instant at = rig.clock->now();
        Capture::CollectorProbe::inputs(*rig.collector) = eventRuns(at);
        state.ResumeTiming();
        rig.run(Capture::CollectorProbe::flush(rig.collector, at));
        state.PauseTiming();
        const bool leftBehind = !Capture::CollectorProbe::inputs(*rig.collector).empty();
        rig.settle();
        state.ResumeTiming();
        if (leftBehind) {
            state.SkipWithError("events were left behind");
            break;
        }
    }
}
BENCHMARK(GroupAndDeliver10000Events)->Unit(benchmark::kMillisecond);

}  // namespace
