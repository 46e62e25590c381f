// One sample of a 5,000-element window from the walk to the store, beside a plain walk, hash and row
// of the same window in the same run.
//
// The sample: the recorder's snapshot of the window held in memory (the frontmost application, the
// walk with the node reader, the redaction of every text, both fingerprints), then the runtime's
// intake of the batch carrying it (the tree build, the parser chain, the store's `record` and the
// runtime's own share) on a store that has recorded the window before. The plain path reads the same
// elements through the same layer, joins their texts, hashes them and writes one row with a cached
// statement. Counters are CPU time of the whole process (every thread), medians over the iterations:
// cpu_ms (the sample), walk_ms, build_ms, chain_ms, record_ms, plain_ms, and over_plain (the sample's
// CPU over the plain path's). Target: cpu_ms at most 20, over_plain at most 2.

#include "CpuTime.hpp"
#include "ruvuzavoreduvoz/InMemoryWindow.hpp"
#include "LocalStore/Store/RecordedDays.hpp"
#include "Platform/Concurrency/ManualExecutor.hpp"
#include "Platform/Concurrency/VirtualClock.hpp"
#include "Platform/Foundation/Crypto.hpp"
#include "Platform/Workspace/ScriptedWorkspace.hpp"
#include "Runtime/CaptureTreeAdapter.hpp"
#include "Runtime/Runtime.hpp"
#include "Runtime/Support/QuietCollaborators.hpp"
#include "Runtime/Support/RuntimeProbe.hpp"
#include "ruvuzavoreduvoz/Recorder/UiRecorder.hpp"
#include "semantic/Capture/CaptureAdapter.hpp"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using Runtime::Testing::QuietCapture;
using Runtime::Testing::SilentModel;
using Runtime::Testing::finished;
using namespace LocalStore::RecordedDays;
using Benchmarks::processSeconds;
using ruvuzavoreduvoz::benchmarks::InMemoryAccessibility;

constexpr int elementCount = 5000;


// The plain path: every element's values through the layer, the texts joined, one SipHash, one row.
class PlainPath {
public:
    PlainPath(InMemoryAccessibility& layer, const std::filesystem::path& path) : layer_(layer) {
        if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) throw std::runtime_error("plain open failed");
        for (const char* sql : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=NORMAL",
                                "CREATE TABLE samples(id INTEGER PRIMARY KEY, hash INTEGER, text TEXT)"})
            if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) throw std::runtime_error("plain setup");
        if (sqlite3_prepare_v2(db_, "INSERT INTO samples(hash, text) VALUES(?, ?)", -1, &insert_, nullptr) != SQLITE_OK)
            throw std::runtime_error("plain prepare");
    }
    ~PlainPath() {
        sqlite3_finalize(insert_);
        sqlite3_close(db_);
    }

    std::size_t run() {
        const auto& names = ruvuzavoreduvoz::WalkAttributes::names();
        const std::size_t valueIndex = ruvuzavoreduvoz::WalkAttributes::index().at("AXValue");
        const std::size_t childrenIndex = ruvuzavoreduvoz::WalkAttributes::index().at("AXChildren");
        std::string text;
        std::size_t visited = 0;
        std::vector<Platform::AccessibilityElement> pending{layer_.root()};
        while (!pending.empty()) {
            const Platform::AccessibilityElement element = std::move(pending.back());
            pending.pop_back();
            ++visited;
            const auto readings = layer_.values(element, names);
            if (!readings) continue;
            if (const auto* value = (*readings)[valueIndex] ? std::get_if<std::string>(&*(*readings)[valueIndex]) : nullptr) {
                if (!text.empty()) text.push_back('\n');
                text += *value;
            }
            if (const auto* children = (*readings)[childrenIndex]
                                           ? std::get_if<std::vector<Platform::AccessibilityElement>>(&*(*readings)[childrenIndex])
                                           : nullptr)
                pending.insert(pending.end(), children->rbegin(), children->rend());
        }
        const std::uint64_t hash = Platform::sipHash13(std::string_view(text));
        sqlite3_bind_int64(insert_, 1, static_cast<sqlite3_int64>(hash));
        sqlite3_bind_text(insert_, 2, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
        if (sqlite3_step(insert_) != SQLITE_DONE) throw std::runtime_error("plain insert");
        sqlite3_reset(insert_);
        return visited;
    }

private:
    InMemoryAccessibility& layer_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* insert_ = nullptr;
};

void walkToStore(benchmark::State& state) {
    Scratch scratch;
    Platform::ManualExecutor executor;
    auto clock = std::make_shared<Platform::VirtualClock>(
        Platform::VirtualClock::Parameters{.now = dayStart, .executor = &executor});
    auto mainThread = std::make_shared<Platform::ExecutorMainThread>(executor.executor());
    auto layer = std::make_shared<InMemoryAccessibility>(elementCount);
    auto workspace = std::make_shared<Platform::ScriptedWorkspace>(mainThread);
    workspace->launch({.pid = InMemoryAccessibility::applicationPid, .id = "com.example.Shop", .localizedName = "Shop"});
    workspace->activate(InMemoryAccessibility::applicationPid);
    executor.drain();
    auto recorder = ruvuzavoreduvoz::UiRecorder::make({.config = {},
                                                       .accessibility = layer,
                                                       .workspace = workspace,
                                                       .mainThread = mainThread,
                                                       .clock = clock,
                                                       .executor = executor.executor(),
                                                       .processID = 1});
    // As the collector asks for a sample: with the nodes the parsers read and the application's identity.
    ruvuzavoreduvoz::TreeWalkerConfig config;
    config.semanticStructure = true;
    config.captureAppIdentity = true;
    config.maxNodes = elementCount;
    config.maxTextBytes = 400000;
    config.maxTextLength = 400000;

    auto store = openStore(scratch.directory / "activity.sqlite", executor);
    auto runtime = Runtime::Runtime::create({.capture = std::make_shared<QuietCapture>(),
                                             .store = store,
                                             .model = std::make_shared<SilentModel>(),
                                             .registry = semantic::ParserRegistry::builtins(),
                                             .modelLog = std::make_shared<Intelligence::ModelErrorLog>(
                                                 scratch.directory / "ModelErrors", 1048576),
                                             .events = Runtime::WorkflowEvents::create(executor.executor()),
                                             .clock = clock,
                                             .executor = executor.executor()});
    Runtime::Runtime& runtimeState = Runtime::RuntimeProbe::state(runtime);
    Runtime::RuntimeProbe::running(runtimeState) = true;
    const auto& registry = semantic::ParserRegistry::builtins();
    PlainPath plain(*layer, scratch.directory / "plain.sqlite");

    const auto snapshot = [&]() -> ruvuzavoreduvoz::TreeSnapshot {
        std::optional<ruvuzavoreduvoz::TreeSnapshot> taken;
        auto body = [](std::shared_ptr<ruvuzavoreduvoz::UiRecorder> recorder, ruvuzavoreduvoz::TreeWalkerConfig config,
                       std::optional<ruvuzavoreduvoz::TreeSnapshot>& taken) -> Platform::Awaitable<void> {
            auto taking = recorder->snapshot(std::move(config));
            taken.emplace(co_await std::move(taking));
        };
        auto task = Platform::spawn(executor.executor(), body(recorder, config, taken));
        while (!task.isDone())
            if (executor.runOne() == 0) std::this_thread::yield();
        if (!taken || taken->nodeCount != elementCount) throw std::runtime_error("the snapshot did not hold every element");
        return std::move(*taken);
    };
    const auto batchOf = [&](ruvuzavoreduvoz::TreeSnapshot taken) {
        Capture::CaptureBatch batch;
        batch.id = Platform::Uuid::v4();
        batch.capturedAt = clock->now();
        batch.validThrough = clock->now() + 6;
        batch.utcOffsetMinutes = 60;
        batch.localeHint = "en_GB";
        batch.snapshot = std::move(taken);
        return batch;
    };
    const auto receive = [&](Capture::CaptureBatch batch) {
        auto done = std::make_shared<bool>(false);
        Platform::spawn(executor.executor(), finished(Runtime::RuntimeProbe::receive(runtime, std::move(batch)), done));
        executor.drain();
        if (!*done || Runtime::RuntimeProbe::outstanding(runtimeState) != 0)
            throw std::runtime_error("the batch was not taken in");
    };
    // The window recorded before: the cache of recent redactions and the store are warm.
    for (int i = 0; i < 3; ++i) {
        clock->advance(3);
        receive(batchOf(snapshot()));
    }

    std::vector<double> total, walk, build, chain, record, plainCPU;
    for (auto _ : state) {
        clock->advance(3);
        double start = processSeconds();
        ruvuzavoreduvoz::TreeSnapshot taken = snapshot();
        const double walked = processSeconds() - start;

        // The intake's parts, each on a copy of the batch at this instant, for the split.
        Capture::CaptureBatch part = batchOf(taken);
        start = processSeconds();
        const semantic::SemanticTree tree =
            semantic::adaptCapturedNodeViews(Runtime::CaptureTreeAdapter::views(*part.snapshot), Runtime::Runtime::treeBudget)
                .tree;
        build.push_back((processSeconds() - start) * 1000);
        const LocalStore::Store::CaptureParse parse = Runtime::RuntimeProbe::parse(runtimeState, part, 0);
        const auto& parsed = std::get<LocalStore::Store::CaptureParse::Parsed>(parse.value);
        start = processSeconds();
        benchmark::DoNotOptimize(registry.parse(parsed.context, tree, Runtime::Runtime::outputBudget));
        chain.push_back((processSeconds() - start) * 1000);
        start = processSeconds();
        store->record(part, parse);
        record.push_back((processSeconds() - start) * 1000);

        // The sample's own intake, a moment later.
        clock->advance(0.5);
        Capture::CaptureBatch batch = batchOf(std::move(taken));
        start = processSeconds();
        receive(std::move(batch));
        const double received = processSeconds() - start;
        walk.push_back(walked * 1000);
        total.push_back((walked + received) * 1000);

        start = processSeconds();
        if (plain.run() != elementCount) throw std::runtime_error("the plain walk missed elements");
        plainCPU.push_back((processSeconds() - start) * 1000);
    }
    const double totalMS = median(total), plainMS = median(plainCPU);
    state.counters["cpu_ms"] = totalMS;
    state.counters["walk_ms"] = median(walk);
    state.counters["build_ms"] = median(build);
    state.counters["chain_ms"] = median(chain);
    state.counters["record_ms"] = median(record);
    state.counters["plain_ms"] = plainMS;
    state.counters["over_plain"] = plainMS > 0 ? totalMS / plainMS : 0;
}

}  // namespace

BENCHMARK(walkToStore)->Iterations(30)->Unit(benchmark::kMillisecond);
