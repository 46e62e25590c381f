#include "LocalStore/Database/DatabasePreparation.hpp"
#include "LocalStore/Support/ObservationTexts.hpp"
#include "LocalStore/Support/SemanticStorage.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// A prepared store file in a directory of its own, removed afterwards.
struct ScratchDatabase {
    ScratchDatabase() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tolvi-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        directory = pattern;
        prepared = LocalStore::DatabasePreparation::open({.url = directory / "activity.sqlite"});
    }
    ~ScratchDatabase() {
        prepared.db.reset();
        std::error_code ignored;
        std::filesystem::remove_all(directory, ignored);
    }

    std::filesystem::path directory;
    LocalStore::PreparedDatabase prepared;
};

semantic::SemanticItem message(int n) {
    semantic::SemanticItem item;
    item.localID = "m" + std::to_string(n % 40);
    item.kind = semantic::SemanticKind::message;
    item.itemKey = "message " + std::to_string(n);
    item.title = "Thread title";
    item.body = std::string(400, 'x') + std::to_string(n);
    item.actor = "Someone";
    item.metadata = {{"view", "thread"}};
    return item;
}

// A version seen before: one indexed lookup.
void writeKnownVersion(benchmark::State& state) {
    ScratchDatabase scratch;
    LocalStore::SemanticStorage storage(*scratch.prepared.db);
    const semantic::SemanticItem item = message(1);
    storage.write("version", "entity", item);
    for (auto _ : state) benchmark::DoNotOptimize(storage.write("version", "entity", item));
}

// A new version of a content stored before: the version lookup, the payload encoding, the
// fingerprint lookup with its comparison, and the version row, in one transaction per 100.
void writeNewVersionOfKnownContent(benchmark::State& state) {
    ScratchDatabase scratch;
    LocalStore::SQLite& db = *scratch.prepared.db;
    LocalStore::SemanticStorage storage(db);
    const semantic::SemanticItem item = message(1);
    std::int64_t n = 0;
    db.rows("BEGIN IMMEDIATE");
    for (auto _ : state) {
        storage.write("version " + std::to_string(n), "entity", item);
        if (++n % 100 == 0) {
            db.rows("COMMIT");
            db.rows("BEGIN IMMEDIATE");
        }
    }
    db.rows("COMMIT");
}

// The same fallback text frame after frame: answered from memory.
void internRepeatedText(benchmark::State& state) {
    ScratchDatabase scratch;
    LocalStore::ObservationTexts texts(*scratch.prepared.db);
    const std::string text(4000, 'v');
    texts.intern(text);
    for (auto _ : state) benchmark::DoNotOptimize(texts.intern(text));
}

}  // namespace

BENCHMARK(writeKnownVersion);
BENCHMARK(writeNewVersionOfKnownContent);
BENCHMARK(internRepeatedText);
