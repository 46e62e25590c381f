// One retention step of 2,000 frames on a file holding two recorded days: 57,600 frames three
// seconds apart with their per-frame rows, parse runs shared by four frames, item versions shared
// between runs, contents shared between versions and fallback texts shared by ten frames. The
// recording waits behind a step, so a step must stay within a second.

#include "LocalStore/Database/DatabasePreparation.hpp"
#include "LocalStore/Store/Store.hpp"
#include "Platform/Concurrency/ManualExecutor.hpp"
#include "Platform/Concurrency/VirtualClock.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int frames = 57600;
constexpr double spacing = 3;
constexpr double start = 1.7e9;

struct Scratch {
    Scratch() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tolvi-retention-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        directory = pattern;
    }
    ~Scratch() {
        std::error_code ignored;
        std::filesystem::remove_all(directory, ignored);
    }
    std::filesystem::path directory;
};

// "WITH RECURSIVE n(i) AS (... i < count) " before `body`, which reads `i` from `n`.
std::string over(int count, const std::string& body) {
    return "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM n WHERE i<" + std::to_string(count - 1) +
           ") " + body;
}

void writeTwoDays(const std::filesystem::path& path) {
    auto prepared = LocalStore::DatabasePreparation::open({.url = path});
    LocalStore::SQLite& db = *prepared.db;
    const int runs = frames / 4;
    const int versions = runs * 3;
    const std::string at = std::to_string(start) + "+i*" + std::to_string(spacing);
    db.rows("BEGIN IMMEDIATE");
    db.rows(over(frames / 10, "INSERT INTO observation_texts(id,fingerprint,text) SELECT i+1,CAST('t'||i AS BLOB),"
                              "'Fallback text of the window, number '||i FROM n"));
    db.rows(over(versions / 2 + 1, "INSERT INTO semantic_contents(id,fingerprint,payload,title,body) SELECT i+1,"
                                   "CAST('c'||i AS BLOB),CAST('{\"body\":\"content '||i||'\"}' AS BLOB),'Title',"
                                   "'A body of some length for content number '||i FROM n"));
    db.rows(over(runs, "INSERT INTO parse_runs(sequence,id,parser_id,parser_version,status) SELECT i+1,'run'||i,"
                       "'editor','1','handled' FROM n"));
    db.rows(over(versions, "INSERT INTO item_versions(sequence,id,entity_id,content_id,payload,title,body) SELECT "
                           "i+1,'v'||i,'e'||(i%3),i/2+1,CAST('{}' AS BLOB),'Title','Body' FROM n"));
    db.rows(over(runs, "INSERT INTO run_items(run_id,ordinal,local_id,parent_id,version_id) SELECT i+1,k.o,"
                       "'i'||k.o,NULL,i*3+k.o+1 FROM n,(SELECT 0 AS o UNION ALL SELECT 1 UNION ALL SELECT 2) k"));
    // Each run also shows an item of the run before it.
    db.rows(over(runs - 1, "INSERT INTO run_items(run_id,ordinal,local_id,parent_id,version_id) SELECT i+2,3,"
                           "'i3',NULL,i*3+1 FROM n"));
    db.rows(over(frames, "INSERT INTO observations(id,batch_id,at,valid_through,window,window_id,status,run_id,"
                         "interactions,gaps,fallback,fallback_id) SELECT i+1,'b'||i," + at + "," + at +
                             "+3,'Editor','w','handled','run'||(i/4),x'5b5d',x'5b5d','',i/10+1 FROM n"));
    db.rows(over(frames, "INSERT INTO observation_changes(seq,frame_id,revision) SELECT i+1,i+1,0 FROM n"));
    db.rows(over(frames, "INSERT INTO observation_windows(frame_id,title) SELECT i+1,'Editor' FROM n"));
    db.rows(over(frames, "INSERT INTO observation_selection(frame_id,versions) SELECT i+1,x'5b5d' FROM n"));
    db.rows(over(frames, "INSERT INTO activity_facts(frame_id,payload) SELECT i+1,x'7b7d' FROM n"));
    db.rows("INSERT INTO consumer_cursors(name,sequence) VALUES('activity'," + std::to_string(frames) + ")");
    db.rows("INSERT INTO tasks(id,payload) VALUES('t',CAST('{\"object\":{}}' AS BLOB))");
    const double newest = start + (frames - 1) * spacing;
    db.rows("INSERT INTO activity_intervals(id,task_id,start,end,payload) VALUES('i','t',?,?,x'7b7d')",
            {LocalStore::SQLValue::real(newest - 600), LocalStore::SQLValue::real(newest)});
    db.rows("COMMIT");
}

void RetentionStep(benchmark::State& state) {
    Scratch scratch;
    const std::filesystem::path path = scratch.directory / "activity.sqlite";
    writeTwoDays(path);
    Platform::ManualExecutor executor;
    auto store = LocalStore::Store::open({.url = path,
                                          .retainRawForDiagnostics = false,
                                          .registry = semantic::ParserRegistry(),
                                          .executor = executor.executor(),
                                          .clock = std::make_shared<Platform::VirtualClock>(),
                                          .applicationIdentifier = std::nullopt});
    const Platform::Instant now = Platform::Instant::fromUnix(start + frames * spacing);
    double slowest = 0;
    std::int64_t deleted = 0;
    for (auto _ : state) {
        const auto begin = Clock::now();
        const std::int64_t count = store->applyRetention(now, 1, 2000);
        const double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
        state.SetIterationTime(seconds);
        if (count != 2000) state.SkipWithError("a step deleted fewer than 2,000 frames");
        deleted += count;
        slowest = std::max(slowest, seconds);
    }
    state.counters["slowest_step_ms"] = slowest * 1000;
    state.counters["frames_deleted"] = static_cast<double>(deleted);
}

// Two days hold a day of frames to delete: at most 14 full steps.
BENCHMARK(RetentionStep)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace
