#pragma once

// A realistic recorded day for measurements: 12,000 capture batches three seconds apart with their
// parses, recorded through the store, and copies of its derived rows on earlier days, so that one
// file holds 30 days of activity. Shared by the benchmarks of the store and of its readers.

#include "LocalStore/Database/DatabasePreparation.hpp"
#include "LocalStore/Database/DatabaseSchema.hpp"
#include "LocalStore/Database/SQLite.hpp"
#include "LocalStore/Store/Store.hpp"
#include "Platform/Concurrency/ManualExecutor.hpp"
#include "Platform/Concurrency/VirtualClock.hpp"
#include "semantic/Tree/SemanticTreeBuilder.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

namespace LocalStore::RecordedDays {

using Clock = std::chrono::steady_clock;
using LocalStore::SQLValue;

constexpr int dayBatches = 12000;
constexpr double spacing = 3;
constexpr Platform::Instant dayStart{800000000.0};
inline const std::string appID = "org.example.editor";

// A directory of its own, removed afterwards.
struct Scratch {
    Scratch() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tolvi-day-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        directory = pattern;
    }
    ~Scratch() {
        std::error_code ignored;
        std::filesystem::remove_all(directory, ignored);
    }
    std::filesystem::path directory;
};

inline semantic::ParserManifest editorManifest() {
    return semantic::ParserManifest{.id = "editor",
                                    .parserVersion = "1",
                                    .schemaVersion = 1,
                                    .scope = semantic::ParserScope::app,
                                    .platforms = {},
                                    .appIDs = {appID},
                                    .executables = {},
                                    .urlPatterns = {},
                                    .requiredAttributes = {},
                                    .appVersion = semantic::AppVersionRequirement::any(),
                                    .supportedKinds = {semantic::SemanticKind::document, semantic::SemanticKind::message},
                                    .priority = 0};
}

// The editor's parser as the store asks it about activity: windows named "Video ..." play media.
class EditorParser : public semantic::SemanticParser {
public:
    const semantic::ParserManifest& manifest() const override { return manifest_; }
    semantic::ParseOutcome parse(const semantic::ParseContext&, const semantic::SemanticTree&) const override {
        return semantic::ParseOutcome::empty();
    }
    std::optional<semantic::ActivityPolicy> activity(const semantic::ActivityInput& input) const override {
        if (!input.window.starts_with("Video")) return std::nullopt;
        return semantic::ActivityPolicy(semantic::ActivityPolicy::Attribution::automatic(), "Videos", true);
    }

private:
    semantic::ParserManifest manifest_ = editorManifest();
};

// One window the day stays in for a while: its snapshot nodes, parse tree and items.
struct Scene {
    std::string title;
    std::vector<ruvuzavoreduvoz::AccessibilityTreeNode> nodes;
    semantic::SemanticTree tree;
    std::vector<semantic::SemanticItem> items;
};

inline Scene makeScene(std::mt19937& random, int index) {
    Scene scene;
    const bool video = random() % 10 == 0;
    scene.title = (video ? "Video " : "Document ") + std::to_string(index);
    const int nodeCount = 200 + static_cast<int>(random() % 1801);
    semantic::SemanticTreeBuilder builder({.maxNodes = 5000, .maxStringBytes = 4000000, .maxClasses = 100});
    semantic::SemanticNodeInput root;
    root.role = "AXWindow";
    root.title = scene.title;
    const semantic::NodeId top = builder.push(std::nullopt, root);
    scene.nodes.reserve(static_cast<std::size_t>(nodeCount));
    for (int n = 0; n < nodeCount; ++n) {
        const std::string text = "line " + std::to_string(n) + " of " + scene.title + " " + std::to_string(random());
        ruvuzavoreduvoz::AccessibilityTreeNode node;
        node.role = n % 3 == 0 ? "AXStaticText" : "AXGroup";
        node.text = n % 3 == 0 ? text : std::string();
        node.onScreen = n < 400;
        scene.nodes.push_back(std::move(node));
        semantic::SemanticNodeInput input;
        input.role = n % 3 == 0 ? "AXStaticText" : "AXGroup";
        input.text = text;
        input.identifier = "n" + std::to_string(n);
        builder.push(top, input);
    }
    scene.tree = builder.finish();
    const int itemCount = 5 + static_cast<int>(random() % 26);
    for (int i = 0; i < itemCount; ++i) {
        semantic::SemanticItem item;
        item.localID = "i" + std::to_string(i);
        item.kind = i == 0 ? semantic::SemanticKind::document : semantic::SemanticKind::message;
        if (i > 0) item.parentLocalID = "i0";
        item.itemKey = scene.title + " item " + std::to_string(i);
        item.identityQuality = i == 0 ? semantic::IdentityQuality::stable : semantic::IdentityQuality::derived;
        item.title = i == 0 ? std::optional<std::string>(scene.title) : std::nullopt;
        item.body = "message body " + std::to_string(i) + " " + std::string(80, 'x');
        item.sourceNodes = {semantic::NodeId(static_cast<std::uint32_t>(1 + i))};
        scene.items.push_back(std::move(item));
    }
    return scene;
}

// The day's plan: which scene each batch shows. A window change about every 40 frames, and two
// stretches of two hours in one window.
struct Day {
    std::vector<Scene> scenes;
    std::vector<std::size_t> sceneOf;
    // The last batch of the first two-hour stretch.
    std::size_t stretchEnd = 0;
};

inline Day makeDay(std::uint32_t seed) {
    std::mt19937 random(seed);
    Day day;
    std::size_t batch = 0;
    int stretches = 0;
    while (batch < dayBatches) {
        const bool stretch = stretches < 2 && (batch > 3000 * static_cast<std::size_t>(stretches + 1));
        const std::size_t length = stretch ? 2400 : 20 + random() % 41;
        day.scenes.push_back(makeScene(random, static_cast<int>(day.scenes.size())));
        for (std::size_t i = 0; i < length && batch < dayBatches; ++i, ++batch) {
            day.sceneOf.push_back(day.scenes.size() - 1);
        }
        if (stretch) {
            if (stretches == 0) day.stretchEnd = batch - 1;
            ++stretches;
        }
    }
    return day;
}

inline Capture::CaptureBatch batchOf(const Day& day, std::size_t index, double offset, std::mt19937& random) {
    const Scene& scene = day.scenes[day.sceneOf[index]];
    const Platform::Instant at = dayStart + offset + static_cast<double>(index) * spacing;
    Capture::CaptureBatch batch;
    batch.id = Platform::Uuid::v4();
    batch.capturedAt = at;
    batch.validThrough = at + spacing;
    batch.utcOffsetMinutes = 60;
    batch.localeHint = "en_GB";
    std::vector<ruvuzavoreduvoz::AccessibilityTreeNode> nodes = scene.nodes;
    nodes.front().text = "changing " + std::to_string(index);
    batch.snapshot = ruvuzavoreduvoz::TreeSnapshot(ruvuzavoreduvoz::TreeSnapshot::Parameters{
        .timestamp = at,
        .appName = "Editor",
        .appID = appID,
        .windowTitle = scene.title,
        .windowID = "w" + std::to_string(day.sceneOf[index]),
        .nodes = std::move(nodes),
        .browserURL = std::nullopt,
        .documentPath = std::nullopt,
        .appVersion = "3.1",
        .executable = "editor",
        .focusedNode = std::nullopt,
        .truncated = false,
        .walkDurationMS = 10,
        .sourceWindowTitle = std::nullopt,
    });
    const int events = static_cast<int>(random() % 6);
    for (int e = 0; e < events; ++e) {
        ruvuzavoreduvoz::EventData click;
        click.eventType = ruvuzavoreduvoz::EventType::click;
        click.x = e;
        click.y = e;
        batch.events.push_back(ruvuzavoreduvoz::UiEvent({.timestamp = at - 0.5 * (e + 1),
                                                         .relativeMS = 0,
                                                         .data = click,
                                                         .appName = "Editor",
                                                         .appID = appID,
                                                         .windowTitle = scene.title,
                                                         .browserURL = std::nullopt,
                                                         .element = std::nullopt,
                                                         .windowID = batch.snapshot->windowID}));
    }
    return batch;
}

inline std::optional<LocalStore::Store::CaptureParse> parseOf(const Day& day, std::size_t index) {
    if (index % 20 == 19) return std::nullopt;
    const Scene& scene = day.scenes[day.sceneOf[index]];
    semantic::ParseContext context{.frameID = 0,
                                   .capturedAtUnixMS = 0,
                                   .utcOffsetMinutes = 60,
                                   .localeHint = "en_GB",
                                   .app = semantic::AppIdentity{.platform = semantic::Platform::linux,
                                                                .appID = appID,
                                                                .executable = "editor",
                                                                .displayName = "Editor",
                                                                .version = "3.1",
                                                                .browserURL = std::nullopt},
                                   .inputContentHash = 0};
    semantic::ParserChainResult result{
        .selectedParserID = "editor",
        .outcome = semantic::ValidatedParseOutcome::handled(semantic::ValidatedProjection(
            scene.items, scene.tree,
            {.maxItems = 100, .maxTextBytes = 1000000, .maxSourceNodesPerItem = 10, .maxMetadataEntriesPerItem = 10})),
        .attempts = 1,
        .failures = {}};
    return LocalStore::Store::CaptureParse{LocalStore::Store::CaptureParse::Parsed{
        .context = std::move(context), .tree = scene.tree, .result = std::move(result), .manifest = editorManifest()}};
}

// Keeps the writes the store's connection runs, with their values, and its counted changes.
class WriteRecorder : public LocalStore::SQLStatementObserver {
public:
    struct Write {
        std::string sql;
        std::vector<SQLValue> arguments;
    };
    void willRun(const LocalStore::SQLStatement& statement) override {
        if (statement.connection.readOnly()) return;
        connection = &statement.connection;
        const std::string_view sql = statement.sql;
        if (sql.starts_with("INSERT") || sql.starts_with("UPDATE") || sql.starts_with("DELETE")) {
            writes.push_back(Write{std::string(sql), statement.arguments});
        }
    }
    std::vector<Write> writes;
    const LocalStore::SQLite* connection = nullptr;
};

// The same writes through prepared statements on a plain connection with the store's pragmas.
class RawReplay {
public:
    explicit RawReplay(const std::filesystem::path& path) {
        { LocalStore::DatabasePreparation::open({.url = path}); }
        if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            throw std::runtime_error("replay open failed");
        }
        for (const char* pragma : {"PRAGMA foreign_keys=ON", "PRAGMA journal_mode=WAL", "PRAGMA synchronous=NORMAL",
                                   "PRAGMA wal_autocheckpoint=16384", "PRAGMA temp_store=MEMORY",
                                   "PRAGMA cache_size=-8192"}) {
            exec(pragma);
        }
        for (const std::string& statement : LocalStore::DatabasePreparation::taskReferenceTracking()) exec(statement);
    }
    ~RawReplay() {
        for (auto& [sql, statement] : statements_) sqlite3_finalize(statement);
        sqlite3_close(db_);
    }

    void run(const std::vector<WriteRecorder::Write>& writes) {
        exec("BEGIN IMMEDIATE");
        for (const WriteRecorder::Write& write : writes) {
            sqlite3_stmt*& statement = statements_[write.sql];
            if (!statement && sqlite3_prepare_v3(db_, write.sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &statement,
                                                 nullptr) != SQLITE_OK) {
                throw std::runtime_error(sqlite3_errmsg(db_));
            }
            int index = 1;
            for (const SQLValue& value : write.arguments) {
                if (const std::string* text = value.asText()) {
                    sqlite3_bind_text(statement, index, text->c_str(), -1, SQLITE_TRANSIENT);
                } else if (const std::int64_t* integer = value.asInteger()) {
                    sqlite3_bind_int64(statement, index, *integer);
                } else if (const double* real = value.asReal()) {
                    sqlite3_bind_double(statement, index, *real);
                } else if (const Platform::Bytes* blob = value.asBlob()) {
                    sqlite3_bind_blob(statement, index, blob->data(), static_cast<int>(blob->size()), SQLITE_TRANSIENT);
                } else {
                    sqlite3_bind_null(statement, index);
                }
                ++index;
            }
            while (sqlite3_step(statement) == SQLITE_ROW) {
            }
            sqlite3_reset(statement);
            sqlite3_clear_bindings(statement);
        }
        exec("COMMIT");
    }

private:
    void exec(const std::string& sql) {
        char* error = nullptr;
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            const std::string message = error ? error : "failed";
            sqlite3_free(error);
            throw std::runtime_error(message);
        }
    }

    sqlite3* db_ = nullptr;
    std::unordered_map<std::string, sqlite3_stmt*> statements_;
};

inline std::shared_ptr<LocalStore::Store> openStore(const std::filesystem::path& path, Platform::ManualExecutor& executor) {
    semantic::ParserRegistry registry;
    registry.registerParser(std::make_shared<EditorParser>());
    return LocalStore::Store::open({.url = path,
                                    .retainRawForDiagnostics = false,
                                    .registry = std::move(registry),
                                    .executor = executor.executor(),
                                    .clock = std::make_shared<Platform::VirtualClock>(),
                                    .applicationIdentifier = std::nullopt});
}

inline double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2), values.end());
    return values[values.size() / 2];
}

inline double seconds(Clock::duration duration) { return std::chrono::duration<double>(duration).count(); }

struct DayRun {
    std::vector<double> recordMS;
    double storeSeconds = 0;
    double rawSeconds = 0;
    std::int64_t rows = 0;
    double stretchEndMS = 0;
};

// Records the day, `offset` seconds after its plan, into `store`, replaying each batch's writes at
// once on `replay` when there is one.
inline DayRun recordDay(LocalStore::Store& store, const Day& day, double offset, RawReplay* replay) {
    DayRun run;
    WriteRecorder recorder;
    LocalStore::SQLite::observe(&recorder);
    std::mt19937 random(7);
    run.recordMS.reserve(dayBatches);
    for (std::size_t i = 0; i < dayBatches; ++i) {
        const Capture::CaptureBatch batch = batchOf(day, i, offset, random);
        const std::optional<LocalStore::Store::CaptureParse> parse = parseOf(day, i);
        recorder.writes.clear();
        const std::int64_t before = recorder.connection ? recorder.connection->changes() : 0;
        const Clock::time_point start = Clock::now();
        store.record(batch, parse);
        const double elapsed = seconds(Clock::now() - start);
        run.storeSeconds += elapsed;
        run.recordMS.push_back(elapsed * 1000);
        if (i == day.stretchEnd) run.stretchEndMS = elapsed * 1000;
        if (recorder.connection) run.rows += recorder.connection->changes() - before;
        if (replay) {
            LocalStore::SQLite::observe(nullptr);
            const Clock::time_point replayStart = Clock::now();
            replay->run(recorder.writes);
            run.rawSeconds += seconds(Clock::now() - replayStart);
            LocalStore::SQLite::observe(&recorder);
        }
    }
    LocalStore::SQLite::observe(nullptr);
    return run;
}

// Copies the day's derived rows back `days` times, one day earlier each time, under fresh ids.
inline void copyDaysBack(const std::filesystem::path& path, int days) {
    LocalStore::SQLite db({.url = path, .readOnly = false, .busyTimeout = 2000});
    db.rows("PRAGMA foreign_keys=ON");
    db.rows("BEGIN IMMEDIATE");
    db.rows("CREATE TEMP TABLE day_tasks AS SELECT id,payload FROM tasks");
    db.rows("CREATE TEMP TABLE day_intervals AS SELECT * FROM activity_intervals");
    db.rows("CREATE TEMP TABLE day_playback AS SELECT * FROM playback_intervals");
    db.rows("CREATE TEMP TABLE day_sightings AS SELECT * FROM task_sightings");
    for (int d = 1; d <= days; ++d) {
        const std::string suffix = " d" + std::to_string(d);
        const double shift = 86400.0 * d;
        const std::vector<SQLValue> values{SQLValue::text(suffix), SQLValue::real(shift)};
        db.rows("INSERT INTO tasks(id,payload) SELECT id||?1,CAST(json_set(CAST(payload AS TEXT),'$.id',id||?1) AS "
                "BLOB) FROM day_tasks WHERE ?2>0",
                values);
        for (const char* table : {"activity_intervals", "playback_intervals"}) {
            const std::string source = std::string(table) == "activity_intervals" ? "day_intervals" : "day_playback";
            db.rows(std::string("INSERT INTO ") + table +
                        "(id,task_id,start,end,payload) SELECT id||?1,task_id||?1,start-?2,end-?2,CAST(json_set("
                        "CAST(payload AS TEXT),'$.id',id||?1,'$.taskID',task_id||?1,'$.range.start',json_extract("
                        "CAST(payload AS TEXT),'$.range.start')-?2,'$.range.end',json_extract(CAST(payload AS TEXT),"
                        "'$.range.end')-?2) AS BLOB) FROM " +
                        source,
                    values);
        }
        db.rows("INSERT INTO task_sightings(frame_id,task_id,at,captured_at) SELECT frame_id-?3,task_id||?1,at-?2,"
                "captured_at-?2 FROM day_sightings",
                {SQLValue::text(suffix), SQLValue::real(shift), SQLValue::integer(1000000LL * d)});
    }
    db.rows("COMMIT");
}

}  // namespace LocalStore::RecordedDays
