#include "LocalStore/Database/SchemaMigrations.hpp"

#include "LocalStore/Database/DatabasePreparation.hpp"
#include "LocalStore/Store/CrashTestSupport.hpp"
#include "LocalStore/Store/RetentionTestSupport.hpp"

#include "LocalStore/Activity/IntervalStorage.hpp"
#include "LocalStore/Focus/FocusProofs.hpp"
#include "LocalStore/Frames/EvidenceQueries.hpp"
#include "LocalStore/Support/ObservationTexts.hpp"
#include "Platform/Foundation/Crypto.hpp"
#include "Platform/Foundation/Json.hpp"
#include "Support/FixturesDirectory.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

using namespace LocalStore;
using namespace LocalStore::Testing;

namespace {

constexpr double day = 86400;
constexpr int spacing = 3;
constexpr int frames = 3 * 86400 / spacing;

// Puts a current file back into the form of version 110: sightings bound to their frames, the
// evidence table, the full-text index of item versions with its triggers, no settled results and
// none of the indexes the retirement step adds.
void writeVersion110(SQLite& db) {
    for (const char* statement :
         {"DROP TABLE assessment_results", "DROP INDEX IF EXISTS observations_fallback",
          "DROP INDEX IF EXISTS item_versions_content",
          "CREATE TABLE task_sightings_old(frame_id INTEGER PRIMARY KEY REFERENCES observations(id),"
          "task_id TEXT NOT NULL REFERENCES tasks(id),at REAL NOT NULL,captured_at REAL NOT NULL)",
          "INSERT INTO task_sightings_old SELECT frame_id,task_id,at,captured_at FROM task_sightings",
          "DROP TABLE task_sightings", "ALTER TABLE task_sightings_old RENAME TO task_sightings",
          "CREATE INDEX sightings_at ON task_sightings(at,task_id,captured_at)",
          "CREATE INDEX sightings_task ON task_sightings(task_id)",
          "CREATE TABLE interval_evidence(interval_id TEXT NOT NULL REFERENCES activity_intervals(id) ON DELETE "
          "CASCADE,ordinal INTEGER NOT NULL,payload BLOB NOT NULL,PRIMARY KEY(interval_id,ordinal))",
          "CREATE TABLE item_versions_fts(content)",
          "CREATE TRIGGER item_versions_ai AFTER INSERT ON item_versions BEGIN INSERT INTO item_versions_fts "
          "VALUES(NEW.body); END",
          "CREATE TRIGGER item_versions_ad AFTER DELETE ON item_versions BEGIN DELETE FROM item_versions_fts; END",
          "PRAGMA user_version=110"}) {
        db.rows(statement);
    }
}

// Makes the file of `version` at `path` from its fixture script, one statement a line, in the
// write-ahead log like every store file.
void fromFixture(std::int64_t version, const std::filesystem::path& path) {
    std::ifstream script(std::string(::Testing::fixturesDirectory()) + "/LocalStore/version" + std::to_string(version) + ".sql");
    ASSERT_TRUE(script.good()) << version;
    SQLite db = connect(path);
    db.rows("PRAGMA journal_mode=WAL");
    std::string line;
    while (std::getline(script, line)) {
        if (line.empty() || line.front() == '#') continue;
        db.rows(line);
    }
}

// Every object of the file: its type and name, for a table its columns as PRAGMA table_info gives
// them, for an index or trigger its statement.
std::map<std::string, std::vector<std::string>> schemaMigrationsObjects(SQLite& db) {
    std::map<std::string, std::vector<std::string>> found;
    for (const SQLRow& row :
         db.rows("SELECT type,name,sql FROM sqlite_master WHERE name NOT LIKE 'sqlite\\_%' ESCAPE '\\'")) {
        const std::string name = row.string("name").value_or("");
        const std::string key = row.string("type").value_or("") + " " + name;
        found[key] = {};
        if (row.string("type") != "table") {
            if (const std::optional<std::string> sql = row.string("sql")) found[key] = {*sql};
            continue;
        }
        found[key] = quotedRows(db, {"cid", "name", "type", "\"notnull\"", "dflt_value", "pk"},
                                "FROM pragma_table_info('" + name + "') ORDER BY cid");
    }
    return found;
}

// The rows of every table, as SQL literals.
std::map<std::string, std::vector<std::string>> schemaMigrationsContents(SQLite& db) {
    std::map<std::string, std::vector<std::string>> found;
    for (const std::string& table :
         texts(db, "SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'",
               "name")) {
        found[table] = quotedRows(db, columnsOf(db, table), "FROM \"" + table + "\" ORDER BY rowid");
    }
    return found;
}

std::map<std::string, std::vector<std::string>> newFileObjects() {
    TemporaryDirectory directory;
    auto prepared = DatabasePreparation::open({.url = directory / "new.sqlite"});
    return schemaMigrationsObjects(*prepared.db);
}

Platform::Instant fixtureNow() { return Platform::Instant::fromUnix(1700000100); }

std::int64_t versionOf(const std::filesystem::path& path) {
    SQLite db = connect(path);
    return integerOf(db, "PRAGMA user_version", "user_version");
}

// A digest of the store's files at `path` as they are on disk: which of them exist, and their bytes.
std::string storeDigest(const std::filesystem::path& path) {
    Platform::Sha256 hash;
    for (const char* suffix : storeSuffixes) {
        std::ifstream file(path.string() + suffix, std::ios::binary);
        if (!file) {
            hash.update(std::string_view("-"));
            continue;
        }
        const std::string bytes = streamText(file);
        hash.update(std::string_view(suffix)).update(std::to_string(bytes.size()) + ":").update(bytes);
    }
    return Platform::digestHex(hash.finish());
}

void removeStore(const std::filesystem::path& path) {
    std::error_code ignored;
    for (const char* suffix : storeSuffixes) std::filesystem::remove(path.string() + suffix, ignored);
}

class EarlierFile : public ::testing::TestWithParam<std::int64_t> {};

}  // namespace

TEST_P(EarlierFile, OpensToTheCurrentVersionWithANewFilesObjectsAndItsDataCarriedOver) {
    TemporaryDirectory files;
    const std::filesystem::path path = files / "activity.sqlite";
    fromFixture(GetParam(), path);
    std::map<std::string, std::vector<std::string>> upgraded;
    {
        auto prepared = DatabasePreparation::open({.url = path, .now = fixtureNow});
        SQLite& db = *prepared.db;
        EXPECT_EQ(integerOf(db, "PRAGMA user_version", "user_version"), 111);
        EXPECT_EQ(schemaMigrationsObjects(db), newFileObjects());
        EXPECT_TRUE(db.rows("PRAGMA foreign_key_check").empty());

        // Every frame reads back with its fallback text and its run's items.
        EvidenceQueries evidence(db);
        const std::vector<std::string> fallbacks{" Editor: Report draft", " Editor: Report draft", "Editor: notes",
                                                 "Talk", "Talk"};
        for (std::int64_t frame = 1; frame <= 5; ++frame) {
            SCOPED_TRACE(frame);
            const std::optional<Observation> observation = evidence.observation(frame);
            ASSERT_TRUE(observation.has_value());
            EXPECT_EQ(observation->fallback, fallbacks[static_cast<std::size_t>(frame - 1)]);
            if (frame <= 2) {
                ASSERT_EQ(observation->items.size(), 1u);
                const semantic::SemanticItem& item = observation->items.front().item;
                EXPECT_EQ(observation->items.front().versionID, "version-1");
                EXPECT_EQ(item.title, "Report");
                EXPECT_EQ(item.body, "Quarterly figures");
                EXPECT_EQ(item.itemKey, "doc:report");
            } else {
                EXPECT_TRUE(observation->items.empty());
            }
        }
        EXPECT_EQ(quotedRows(db, {"o.id", "v.id", "c.body"},
                             "FROM observations o JOIN parse_runs r ON r.id=o.run_id JOIN run_items i ON "
                             "i.run_id=r.sequence JOIN item_versions v ON v.sequence=i.version_id JOIN "
                             "semantic_contents c ON c.id=v.content_id ORDER BY o.id"),
                  (std::vector<std::string>{"1,'version-1','Quarterly figures'", "2,'version-1','Quarterly figures'"}));

        // Files before version 102 get the sightings of their video pages; the task is stored as of
        // its newest such frame.
        EXPECT_EQ(quotedRows(db, {"frame_id", "task_id", "at", "captured_at"}, "FROM task_sightings ORDER BY frame_id"),
                  (std::vector<std::string>{"1,'task-1',1700000000.0,721692800.0",
                                            "4,'task-video',1700000009.0,721692809.0",
                                            "5,'task-video',1700000012.0,721692812.0"}));
        EXPECT_EQ(quotedRows(db, {"frame_id", "payload"}, "FROM raw_batches"), std::vector<std::string>{"3,X'7B7D'"})
            << "the pending frame keeps its batch";
        EXPECT_EQ(texts(db, "SELECT id FROM activity_intervals ORDER BY id", "id"),
                  (std::vector<std::string>{"interval-1", "interval-2"}));
        EXPECT_EQ(texts(db,
                        "SELECT id FROM activity_intervals WHERE "
                        "json_array_length(CAST(payload AS TEXT),'$.evidence') IS NOT 0",
                        "id"),
                  std::vector<std::string>{})
            << "interval payloads keep no evidence";

        // Every task has an object: the first what its latest interval's last frame shows of it, the
        // second (whose interval has no evidence) an empty one.
        std::map<std::string, Domain::Activity::Task> tasks;
        for (const SQLRow& row : db.rows("SELECT id,CAST(payload AS TEXT) AS json FROM tasks")) {
            tasks.emplace(*row.string("id"),
                          Domain::Activity::Task::fromJson(Platform::Json::parse(*row.string("json"))));
        }
        ASSERT_EQ(tasks.size(), 3u);
        const Platform::Instant second = Platform::Instant::fromUnix(1700000003);
        const Platform::Instant newest = Platform::Instant::fromUnix(1700000012);
        const std::string report = "https://example.com/report";
        using Domain::Activity::ObservedOptionalText;
        using Domain::Activity::ObservedText;
        EXPECT_EQ(tasks.at("task-1").object,
                  (Domain::Activity::Object{
                      .page = ObservedText{.value = report, .frameID = 2, .at = second},
                      .address = ObservedText{.value = report, .frameID = 2, .at = second},
                      .kind = ObservedOptionalText{.value = "document", .frameID = 2, .at = second}}));
        EXPECT_EQ(tasks.at("task-2").object, Domain::Activity::Object{});
        EXPECT_EQ(
            texts(db, "SELECT json_extract(CAST(payload AS TEXT),'$.object') AS o FROM tasks WHERE id='task-2'", "o"),
            std::vector<std::string>{"{}"});
        EXPECT_EQ(tasks.at("task-video").title, "Talk");
        EXPECT_EQ(tasks.at("task-video").object,
                  (Domain::Activity::Object{
                      .page = ObservedText{.value = "https://video.example/watch?v=1", .frameID = 5, .at = newest}}));
        upgraded = schemaMigrationsContents(db);
    }

    // Reopening changes nothing.
    auto again = DatabasePreparation::open({.url = path, .now = fixtureNow});
    EXPECT_EQ(schemaMigrationsContents(*again.db), upgraded);
    EXPECT_EQ(schemaMigrationsObjects(*again.db), newFileObjects());
}

TEST_P(EarlierFile, RawBatchesOfParsedFramesKeepAtMostTheRetentionAfterTheirCapture) {
    TemporaryDirectory files;
    const std::filesystem::path path = files / "activity.sqlite";
    fromFixture(GetParam(), path);
    auto prepared = DatabasePreparation::open({.url = path, .retainRawForDiagnostics = true, .now = fixtureNow});
    SQLite& db = *prepared.db;
    // Before version 105 a batch kept its own deadline: the first frame's lies beyond the retention,
    // the second had none; the pending frame gets none.
    const bool ownDeadlines = GetParam() < 105;
    const std::vector<std::string> deadlines =
        ownDeadlines ? std::vector<std::string>{"1,1700021600.0,2", "2,1700021603.0,0"} : std::vector<std::string>{};
    const std::vector<std::string> batches =
        ownDeadlines ? std::vector<std::string>{"1", "2", "3"} : std::vector<std::string>{"3"};
    EXPECT_EQ(quotedRows(db, {"frame_id", "expires_at", "attempts"}, "FROM raw_expiries ORDER BY frame_id"), deadlines);
    EXPECT_EQ(texts(db, "SELECT CAST(frame_id AS TEXT) AS id FROM raw_batches ORDER BY frame_id", "id"), batches);
    EXPECT_EQ(integerOf(db,
                        "SELECT COUNT(*) AS n FROM raw_expiries e JOIN observations o ON o.id=e.frame_id WHERE "
                        "e.expires_at>o.at+21600 OR o.status='pending'",
                        "n"),
              0);
}

TEST_P(EarlierFile, AProcessKilledAtAnyStatementOfTheUpgradeLeavesEachStepWholeOrUndone) {
    TemporaryDirectory files;
    const std::filesystem::path original = files / "original.sqlite";
    fromFixture(GetParam(), original);
    std::map<std::string, std::vector<std::string>> before;
    {
        SQLite db = connect(original);
        before = schemaMigrationsContents(db);
    }
    // A file of version 109 commits its texts at version 110 before the rest of the upgrade.
    std::map<std::string, std::vector<std::string>> texts110;
    if (GetParam() == 109) {
        const std::filesystem::path texts = files / "texts.sqlite";
        std::filesystem::copy_file(original, texts);
        ASSERT_EQ(SchemaMigrations::upgradeSharedTexts(texts), 110);
        SQLite db = connect(texts);
        texts110 = schemaMigrationsContents(db);
    }
    std::map<std::string, std::vector<std::string>> upgraded;
    {
        const std::filesystem::path clean = files / "clean.sqlite";
        std::filesystem::copy_file(original, clean);
        auto prepared = DatabasePreparation::open({.url = clean, .now = fixtureNow});
        upgraded = schemaMigrationsContents(*prepared.db);
    }

    // What a process killed before statement n leaves, for every n: the file is upgraded once, and
    // before each statement its files are copied as they are on disk (see StoreFilesBeforeEachStatement).
    std::size_t statements = 0;
    {
        const std::filesystem::path observed = files / "observed.sqlite";
        std::filesystem::copy_file(original, observed);
        {
            StoreFilesBeforeEachStatement copies(observed, files.path());
            auto prepared = DatabasePreparation::open({.url = observed, .now = fixtureNow});
            statements = copies.count();
        }
        // After the last statement and the connection's close: a process that ran to its end.
        copyStore(observed, files / StoreFilesBeforeEachStatement::name(statements + 1));
    }
    ASSERT_GT(statements, 0u);

    // A real kill, at the first, a middle and the last statement, leaves what its copy stands for.
    std::vector<std::pair<std::size_t, std::filesystem::path>> killed;
    for (const std::size_t n : {std::size_t{1}, (statements + 1) / 2, statements}) {
        const std::filesystem::path path = files / ("process-" + std::to_string(n) + ".sqlite");
        copyStore(original, path);
        const int code = inChild([&] {
            StopAtStatement stop(n);
            SQLite::observe(&stop);
            DatabasePreparation::open({.url = path, .now = fixtureNow});
            SQLite::observe(nullptr);
            return 0;
        });
        ASSERT_EQ(code, StopAtStatement::exitCode) << "statement " << n;
        killed.emplace_back(n, path);
    }
    for (std::size_t n = 1; n <= statements + 1; ++n) {
        killed.emplace_back(n, files / StoreFilesBeforeEachStatement::name(n));
    }

    // The upgrade is a function of the files' bytes (its clock is fixed): of the copies alike byte
    // for byte, such as those on either side of a statement that only reads, one is checked.
    std::set<std::string> checked;
    for (const auto& [n, path] : killed) {
        if (!checked.insert(storeDigest(path)).second) {
            removeStore(path);
            continue;
        }
        const std::int64_t version = versionOf(path);
        if (version == GetParam()) {
            SQLite db = connect(path);
            EXPECT_EQ(schemaMigrationsContents(db), before) << "statement " << n;
        } else if (version == 110 && GetParam() == 109) {
            SQLite db = connect(path);
            EXPECT_EQ(schemaMigrationsContents(db), texts110) << "statement " << n;
        } else {
            EXPECT_EQ(version, 111) << "statement " << n;
        }
        // The next open completes it.
        {
            auto prepared = DatabasePreparation::open({.url = path, .now = fixtureNow});
            EXPECT_EQ(schemaMigrationsContents(*prepared.db), upgraded) << "statement " << n;
        }
        removeStore(path);
    }
}

INSTANTIATE_TEST_SUITE_P(Versions, EarlierFile, ::testing::Range<std::int64_t>(100, 111));

TEST(SchemaMigrations, AVersion107FileWithALinkToAMissingRunFailsAndStaysAsItWas) {
    TemporaryDirectory files;
    const std::filesystem::path path = files / "activity.sqlite";
    fromFixture(107, path);
    {
        SQLite db = connect(path);
        db.rows("INSERT INTO run_items(run_id,ordinal,local_id,parent_id,version_id) "
                "VALUES('missing-run',0,'d',NULL,'version-1')");
    }
    const std::string bytes = fileText(path);
    StatementLog log;
    try {
        DatabasePreparation::open({.url = path, .now = fixtureNow});
        FAIL() << "the upgrade went through";
    } catch (const StoreError& error) {
        EXPECT_EQ(error.sqliteCode(), 19);
        EXPECT_EQ(error.sqliteMessage(), "Missing semantic link during upgrade: run_items");
    }
    EXPECT_EQ(fileText(path), bytes);
    EXPECT_EQ(versionOf(path), 107);
    // The connection's setting is read, turned off and put back after the failure.
    std::vector<std::string> settings;
    for (const std::string& sql : log.statements()) {
        if (sql.starts_with("PRAGMA legacy_alter_table")) settings.push_back(sql);
    }
    EXPECT_EQ(settings, (std::vector<std::string>{"PRAGMA legacy_alter_table", "PRAGMA legacy_alter_table=OFF",
                                                  "PRAGMA legacy_alter_table=0"}));
}

TEST(SchemaMigrations, EarlierPlaybackIndexesAreDroppedOnlyWhereTheirKeysDiffer) {
    struct Case {
        std::int64_t version;
        std::vector<std::string> drops;
    };
    const Case cases[] = {
        {101, {"DROP INDEX IF EXISTS playback_listing", "DROP INDEX IF EXISTS playback_task_listing"}},
        {102, {"DROP INDEX IF EXISTS playback_listing", "DROP INDEX IF EXISTS playback_task_listing"}},
        {103, {"DROP INDEX IF EXISTS playback_task_listing"}},
        {104, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        TemporaryDirectory files;
        const std::filesystem::path path = files / "activity.sqlite";
        fromFixture(c.version, path);
        std::int64_t listingPage = 0;
        {
            SQLite db = connect(path);
            listingPage = integerOf(db, "SELECT rootpage FROM sqlite_master WHERE name='playback_listing'", "rootpage");
        }
        StatementLog log;
        auto prepared = DatabasePreparation::open({.url = path, .now = fixtureNow});
        std::vector<std::string> drops;
        for (const std::string& sql : log.statements()) {
            if (sql.starts_with("DROP INDEX IF EXISTS playback_")) drops.push_back(sql);
        }
        EXPECT_EQ(drops, c.drops);
        // A kept index keeps its pages; one made anew has the current keys either way.
        if (c.version >= 103) {
            EXPECT_EQ(integerOf(*prepared.db, "SELECT rootpage FROM sqlite_master WHERE name='playback_listing'",
                                "rootpage"),
                      listingPage);
        }
        const auto current = newFileObjects();
        const auto found = schemaMigrationsObjects(*prepared.db);
        for (const char* index : {"index playback_listing", "index playback_task_listing"}) {
            EXPECT_EQ(found.at(index), current.at(index)) << index;
        }
    }
}

TEST(SchemaMigrations, OnlyHandledVideoPagesOfSemanticTasksWithAPageGetSightings) {
    using Domain::Activity::Fact;
    using Domain::Activity::IdentitySource;
    using Domain::Activity::Task;
    // Each frame below lies after the fixture's video frames and names their task under another
    // title: a sighting or task row taken from any of them shows.
    struct Frame {
        const char* name;
        const char* status;
        bool mark;
        std::optional<double> playbackStart;
        std::function<void(Fact&)> change;
    };
    const Frame frames[] = {
        {"a playback start", "handled", true, 1700000020, [](Fact&) {}},
        {"a pending frame", "pending", true, std::nullopt, [](Fact&) {}},
        {"no media mark", "handled", false, std::nullopt, [](Fact&) {}},
        {"a window task", "handled", true, std::nullopt, [](Fact& f) { f.task->source = IdentitySource::window; }},
        {"an object without a page", "handled", true, std::nullopt, [](Fact& f) { f.task->object->page.reset(); }},
        {"a boundary", "handled", true, std::nullopt, [](Fact& f) { f.boundary = true; }},
        {"no task", "handled", true, std::nullopt, [](Fact& f) { f.task.reset(); }},
    };
    TemporaryDirectory files;
    const std::filesystem::path path = files / "activity.sqlite";
    fromFixture(101, path);
    {
        SQLite db = connect(path);
        std::int64_t id = 6;
        for (const Frame& frame : frames) {
            SCOPED_TRACE(frame.name);
            const double at = 1700000020 + static_cast<double>(id);
            db.rows("INSERT INTO observations(id,batch_id,at,valid_through,window,window_id,status,interactions,gaps,"
                    "fallback) VALUES(?,?,?,?,'Talk','window-2',?,X'5B5D',X'5B5D','')",
                    {SQLValue::integer(id), SQLValue::text("batch-" + std::to_string(id)), SQLValue::real(at),
                     SQLValue::real(at + 3), SQLValue::text(frame.status)});
            if (frame.mark) {
                db.rows("INSERT INTO observation_media(frame_id,playback_start) VALUES(?,?)",
                        {SQLValue::integer(id),
                         frame.playbackStart ? SQLValue::real(*frame.playbackStart) : SQLValue::null()});
            }
            const Platform::Instant instant = Platform::Instant::fromUnix(at);
            Fact fact{.frameID = id,
                      .at = instant,
                      .validThrough = instant,
                      .task = Task{.id = "task-video",
                                   .appID = "com.example.browser",
                                   .appName = "Browser",
                                   .identity = "video:1",
                                   .source = IdentitySource::semantic,
                                   .title = frame.name,
                                   .object = Domain::Activity::Object{.page = Domain::Activity::ObservedText{
                                                                          .value = "https://video.example/watch?v=1",
                                                                          .frameID = id,
                                                                          .at = instant}}},
                      .evidence = {Domain::Activity::Evidence{.frameID = id}}};
            frame.change(fact);
            const std::string payload = Platform::Json::dump(fact.toJson());
            db.rows("INSERT INTO activity_facts(frame_id,payload) VALUES(?,?)",
                    {SQLValue::integer(id), SQLValue::blob(Platform::Bytes(payload.begin(), payload.end()))});
            ++id;
        }
    }
    auto prepared = DatabasePreparation::open({.url = path, .now = fixtureNow});
    SQLite& db = *prepared.db;
    EXPECT_EQ(quotedRows(db, {"frame_id", "task_id"}, "FROM task_sightings ORDER BY frame_id"),
              (std::vector<std::string>{"1,'task-1'", "4,'task-video'", "5,'task-video'"}));
    EXPECT_EQ(
        texts(db, "SELECT json_extract(CAST(payload AS TEXT),'$.title') AS t FROM tasks WHERE id='task-video'", "t"),
        std::vector<std::string>{"Talk"});
}

TEST(SchemaMigrations, ATaskTakesTheFrameOfItsIntervalWithTheLatestEndTheFirstOnATie) {
    struct Case {
        const char* name;
        double otherEnd;  // the end of a second interval of the task, starting later, whose frame is 1
        std::int64_t frame;
    };
    const Case cases[] = {
        {"equal ends: the earlier start decides", 1700000006, 2},
        {"a later end decides", 1700000007, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryDirectory files;
        const std::filesystem::path path = files / "activity.sqlite";
        fromFixture(105, path);
        {
            SQLite db = connect(path);
            const std::string payload =
                R"({"evidence":[{"frameID":1}],"id":"interval-3","range":{"end":)" +
                std::to_string(Platform::Instant::fromUnix(c.otherEnd).secondsSinceReference) +
                R"(,"start":721692803},"taskID":"task-1"})";
            db.rows("INSERT INTO activity_intervals(id,task_id,start,end,payload) "
                    "VALUES('interval-3','task-1',1700000003,?,?)",
                    {SQLValue::real(c.otherEnd), SQLValue::blob(Platform::Bytes(payload.begin(), payload.end()))});
        }
        auto prepared = DatabasePreparation::open({.url = path, .now = fixtureNow});
        EXPECT_EQ(texts(*prepared.db,
                        "SELECT CAST(json_extract(CAST(payload AS TEXT),'$.object.page.frameID') AS TEXT) AS f FROM "
                        "tasks WHERE id='task-1'",
                        "f"),
                  std::vector<std::string>{std::to_string(c.frame)});
    }
}

TEST(SchemaMigrations, ATaskWithoutAnyIntervalGetsAnEmptyObject) {
    TemporaryDirectory files;
    const std::filesystem::path path = files / "activity.sqlite";
    fromFixture(105, path);
    {
        SQLite db = connect(path);
        db.rows("DELETE FROM activity_intervals WHERE task_id='task-1'");
    }
    auto prepared = DatabasePreparation::open({.url = path, .now = fixtureNow});
    EXPECT_EQ(texts(*prepared.db,
                    "SELECT json_extract(CAST(payload AS TEXT),'$.object') AS o FROM tasks WHERE id='task-1'", "o"),
              std::vector<std::string>{"{}"});
}

TEST(SchemaMigrations, ATaskWhosePayloadNamesAnotherTaskGetsItsObjectWithoutTouchingTheOther) {
    TemporaryDirectory files;
    const std::filesystem::path path = files / "activity.sqlite";
    fromFixture(108, path);
    std::string video;
    {
        SQLite db = connect(path);
        db.rows("UPDATE tasks SET payload=CAST(json_set(CAST(payload AS TEXT),'$.id','task-video') AS BLOB) "
                "WHERE id='task-2'");
        video = texts(db, "SELECT CAST(payload AS TEXT) AS p FROM tasks WHERE id='task-video'", "p").front();
    }
    auto prepared = DatabasePreparation::open({.url = path, .now = fixtureNow});
    SQLite& db = *prepared.db;
    EXPECT_EQ(texts(db, "SELECT CAST(payload AS TEXT) AS p FROM tasks WHERE id='task-video'", "p"),
              std::vector<std::string>{video});
    EXPECT_EQ(texts(db,
                    "SELECT id FROM tasks WHERE json_extract(CAST(payload AS TEXT),'$.object') IS NULL OR "
                    "json_type(CAST(payload AS TEXT),'$.object')!='object'",
                    "id"),
              std::vector<std::string>{});
}

TEST(SchemaMigrations, AnUndecodablePayloadFailsTheUpgradeAndLeavesTheFileAsItWas) {
    struct Case {
        std::int64_t version;
        std::string corruption;
    };
    const Case cases[] = {
        {101, "UPDATE activity_facts SET payload=CAST('{\"frameID\":5}' AS BLOB) WHERE frame_id=5"},
        {104, "UPDATE tasks SET payload=CAST('{\"id\":\"task-1\"}' AS BLOB) WHERE id='task-1'"},
        {106, "UPDATE interval_evidence SET payload=CAST('[1,2]' AS BLOB) WHERE ordinal=1"},
        {110, "UPDATE activity_intervals SET payload=x'7b7d' WHERE id='interval-1'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.corruption);
        TemporaryDirectory files;
        const std::filesystem::path path = files / "activity.sqlite";
        fromFixture(c.version, path);
        {
            SQLite db = connect(path);
            db.rows(c.corruption);
        }
        const std::string bytes = fileText(path);
        EXPECT_ANY_THROW(DatabasePreparation::open({.url = path, .now = fixtureNow}));
        EXPECT_EQ(versionOf(path), c.version);
        EXPECT_EQ(fileText(path), bytes);
    }
}

namespace {

// A version 110 file at `path` with three days of frames every 3 s (the first with a task's
// sighting) and an attempt closed in the first hour.
void writeVersion110History(const std::filesystem::path& path) {
    RetentionScene scene;
    SQLite& db = scene.db();
    db.rows("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM n WHERE i<" + std::to_string(frames - 1) +
            ") INSERT INTO observations(id,batch_id,at,valid_through,window,window_id,status,interactions,gaps,"
            "fallback) SELECT i+1,'b'||i,1700000000+i*3,1700000000+i*3+3,'w','wid','handled',x'5b5d',"
            "x'5b5d','' FROM n");
    db.rows(insertStoredTask("t"));
    db.rows("INSERT INTO task_sightings(frame_id,task_id,at,captured_at) VALUES(1,'t',1700000000,1)");
    Domain::Assessment attempt({.id = "old", .startedAt = Platform::Instant::fromUnix(sceneStart + 60)});
    attempt.closedAt = Platform::Instant::fromUnix(sceneStart + hour);
    attempt.closure = Domain::Assessment::Closure::gap;
    StoreProbe::writeAssessment(*scene.store, attempt);
    writeVersion110(db);
    scene.store.reset();
    std::filesystem::copy_file(scene.path(), path);
}

// Copies that history, made once for the tests that upgrade it, to `path`.
void copyVersion110History(const std::filesystem::path& path) {
    static const TemporaryDirectory made;
    static const bool written = (writeVersion110History(made / "history.sqlite"), true);
    ASSERT_TRUE(written);
    std::filesystem::copy_file(made / "history.sqlite", path);
}

// Fails the `n`-th run of the statement `sql` with a disk error.
class FailingStatement : public SQLStatementObserver {
public:
    FailingStatement(std::string sql, int n) : sql_(std::move(sql)), remaining_(n) {}
    void willRun(const SQLStatement& statement) override {
        if (statement.sql == sql_ && --remaining_ == 0) throw StoreError::detected(10, "disk I/O error");
    }

private:
    std::string sql_;
    int remaining_;
};

}  // namespace

TEST(SchemaMigrations, AVersion110FileShrinksToTheBoundaryInStepsOfAtMost20000FramesSettlingFirst) {
    TemporaryDirectory files;
    const std::filesystem::path path = files / "activity.sqlite";
    copyVersion110History(path);

    StatementLog log;
    auto prepared = DatabasePreparation::open(
        {.url = path, .now = [] { return Platform::Instant::fromUnix(sceneStart + 3 * day); }});
    SQLite& db = *prepared.db;

    // The boundary is the newest frame before one day back from the newest: every frame before it
    // goes, in steps of 20000 and one that finds nothing.
    const std::int64_t deletable = (2 * 86400 - 2 * spacing) / spacing;
    std::vector<std::int64_t> limits;
    std::size_t firstSettle = log.entries.size();
    std::size_t firstDelete = log.entries.size();
    for (std::size_t i = 0; i < log.entries.size(); ++i) {
        const auto& entry = log.entries[i];
        if (entry.sql.starts_with("SELECT id,run_id,fallback_id FROM observations")) {
            limits.push_back(*entry.arguments.back().asInteger());
        }
        if (entry.sql.starts_with("INSERT OR REPLACE INTO assessment_results")) firstSettle = std::min(firstSettle, i);
        if (entry.sql.starts_with("DELETE FROM observations")) firstDelete = std::min(firstDelete, i);
    }
    EXPECT_EQ(limits, (std::vector<std::int64_t>{20000, 20000, 20000, 20000}));
    EXPECT_LT(firstSettle, firstDelete) << "the closed attempt is settled before its frames go";
    EXPECT_EQ(log.count("DELETE FROM observations WHERE id IN (SELECT value FROM json_each(?))"), 3u);

    EXPECT_EQ(integerOf(db, "SELECT COUNT(*) AS n FROM observations", "n"), frames - deletable);
    EXPECT_EQ(integerOf(db, "SELECT MIN(id) AS n FROM observations", "n"), deletable + 1);
    EXPECT_EQ(integerOf(db, "PRAGMA user_version", "user_version"), 111);
    EXPECT_EQ(texts(db, "SELECT id FROM assessment_results", "id"), std::vector<std::string>{"old"});
    EXPECT_EQ(quotedRows(db, {"frame_id", "task_id"}, "FROM task_sightings"), std::vector<std::string>{"1,'t'"});
    EXPECT_TRUE(db.rows("PRAGMA foreign_key_check").empty());
    for (const char* gone : {"interval_evidence", "item_versions_fts"}) {
        EXPECT_TRUE(db.rows("SELECT name FROM sqlite_master WHERE name=?", {SQLValue::text(gone)}).empty()) << gone;
    }
}

TEST(SchemaMigrations, AnInterruptedVersion110RetentionLeavesACurrentFileThatTheRegularRetentionFinishes) {
    TemporaryDirectory files;
    const std::filesystem::path path = files / "activity.sqlite";
    copyVersion110History(path);
    const auto now = [] { return Platform::Instant::fromUnix(sceneStart + 3 * day); };
    const std::int64_t deletable = (2 * 86400 - 2 * spacing) / spacing;

    // The second retention step fails: the first stays committed, the rest is rolled back.
    {
        FailingStatement failing("SELECT id,run_id,fallback_id FROM observations WHERE at<? ORDER BY at,id LIMIT ?", 2);
        SQLite::observe(&failing);
        EXPECT_THROW(DatabasePreparation::open({.url = path, .now = now}), StoreError);
        SQLite::observe(nullptr);
    }
    EXPECT_EQ(versionOf(path), 111);

    // The next open finds a current file: it opens with every frame the first step left, and does
    // not take up the upgrade's steps again.
    auto prepared = DatabasePreparation::open({.url = path, .now = now});
    SQLite& db = *prepared.db;
    EXPECT_EQ(integerOf(db, "SELECT COUNT(*) AS n FROM observations", "n"), frames - 20000);
    EXPECT_TRUE(db.rows("PRAGMA foreign_key_check").empty());

    // The store's regular passes (as the runtime's hourly tick asks for them) reach the same boundary.
    IntervalStorage intervals(IntervalStorage::Parameters{.db = &db, .now = now});
    EvidenceQueries evidence(db);
    FocusProofs proofs(FocusProofs::Parameters{.db = &db, .evidence = &evidence, .intervalStorage = &intervals});
    Retention retention(db, proofs);
    while (retention.step(now(), 2000) > 0) {
    }
    EXPECT_EQ(integerOf(db, "SELECT COUNT(*) AS n FROM observations", "n"), frames - deletable);
    EXPECT_EQ(integerOf(db, "SELECT MIN(id) AS n FROM observations", "n"), deletable + 1);
    EXPECT_EQ(texts(db, "SELECT id FROM assessment_results", "id"), std::vector<std::string>{"old"});
}

TEST(SchemaMigrations, TheVersion110UpgradeLeavesOtherVersionsAlone) {
    TemporaryDirectory files;
    for (std::int64_t version : {100, 109, 112}) {
        const std::filesystem::path path = files / ("v" + std::to_string(version) + ".sqlite");
        {
            SQLite db = connect(path);
            db.rows("CREATE TABLE tasks(id)");
            db.rows("PRAGMA user_version=" + std::to_string(version));
        }
        const std::string bytes = fileText(path);
        EXPECT_EQ(
            SchemaMigrations::upgradeRetention(path, semantic::ParserRegistry{}, [] { return Platform::Instant(); }),
            version);
        EXPECT_EQ(fileText(path), bytes);
    }
}
