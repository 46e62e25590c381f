#include "LocalStore/Store/Store.hpp"

#include "LocalStore/Focus/FocusTestSupport.hpp"
#include "LocalStore/Store/CrashTestSupport.hpp"
#include "LocalStore/Store/RetentionTestSupport.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace LocalStore {
namespace {

using namespace Testing;

struct BatchCase {
    std::int64_t batches;
    std::int64_t frames;
    // Frames before the boundary.
    int deletable;
    std::int64_t deleted;
    // Write transactions run: one per step.
    std::size_t steps;
};

class ApplyRetentionBatches : public ::testing::TestWithParam<BatchCase>, public RetentionScene {};

TEST_P(ApplyRetentionBatches, RunsAtLeastOneStepAndStopsAfterTheFirstEmptyOne) {
    const BatchCase& c = GetParam();
    // The deletable frames an hour apart, then the boundary frame and the newest a day later.
    for (int i = 0; i < c.deletable; ++i) frame(i + 1, i);
    frame(100, c.deletable);
    frame(101, c.deletable + 30);

    StatementLog log;
    EXPECT_EQ(store->applyRetention(Platform::Instant::fromUnix(sceneStart), c.batches, c.frames), c.deleted);
    EXPECT_EQ(log.count("BEGIN IMMEDIATE"), c.steps);
    EXPECT_EQ(log.count("COMMIT"), c.steps);
    EXPECT_EQ(integerOf(db(), "SELECT COUNT(*) AS n FROM observations", "n"), c.deletable + 2 - c.deleted);
}

INSTANTIATE_TEST_SUITE_P(Cases, ApplyRetentionBatches,
                         ::testing::Values(BatchCase{0, 2, 5, 2, 1}, BatchCase{1, 2, 5, 2, 1},
                                           BatchCase{8, 2, 5, 5, 4}, BatchCase{8, 2, 4, 4, 3},
                                           BatchCase{8, 0, 3, 3, 4}, BatchCase{3, 2, 9, 6, 3},
                                           BatchCase{8, 2000, 0, 0, 1}));

TEST(StoreRetention, AFailingStepKeepsTheStepsBeforeItAndUndoesItsOwn) {
    RetentionScene scene;
    for (int i = 0; i < 4; ++i) scene.frame(i + 1, i);
    scene.frame(100, 4);
    scene.frame(101, 40);

    // The second step meets a frame whose deletion a foreign key refuses.
    struct StepCounter : SQLStatementObserver {
        int steps = 0;
        void willRun(const SQLStatement& statement) override {
            if (statement.sql == "BEGIN IMMEDIATE") ++steps;
        }
    } counter;
    scene.db().rows("CREATE TABLE frame_pins(frame_id INTEGER REFERENCES observations(id))");
    scene.db().rows("INSERT INTO frame_pins VALUES(3)");
    SQLite::observe(&counter);
    EXPECT_THROW(scene.store->applyRetention(Platform::Instant::fromUnix(sceneStart), 8, 2), StoreError);
    SQLite::observe(nullptr);
    EXPECT_EQ(counter.steps, 2);
    EXPECT_EQ(texts(scene.db(), "SELECT group_concat(id) AS ids FROM (SELECT id FROM observations ORDER BY id)", "ids"),
              std::vector<std::string>{"3,4,100,101"});
}

// An attempt on report frames that closed two days before the newest frame.
class SettlingScene : public ::testing::Test, public FocusFixture {
public:
    SettlingScene() {
        for (int i = 0; i < 3; ++i) report.push_back(material(3.0 * i, "part " + std::to_string(i)));
        material(12, "notes", 3, "/home/user/notes.txt");
        closed = attempt("a", report[0], 0);
        closed.closedAt = at(9);
        closed.closure = Domain::Assessment::Closure::gap;
        StoreProbe::writeAssessment(*store, closed);
        for (int i = 0; i < 3; ++i) material(2 * 86400.0 + 3.0 * i, "later " + std::to_string(i));
    }

    std::vector<std::int64_t> report;
    Domain::Assessment closed;
};

TEST_F(SettlingScene, ClosedAttemptsAreSettledBeforeTheirFramesGoAndReadTheSameAfterwards) {
    const Platform::Instant now = at(2 * 86400.0 + 10);
    const Domain::Evaluation evaluation = proofs().evaluation(closed, now);
    const auto endings = proofs().endings({evaluation}, now);
    ASSERT_EQ(endings.size(), 1u);
    ASSERT_FALSE(evaluation.coverage().empty());

    EXPECT_EQ(store->applyRetention(now, 8, 2000), 3) << "the notes frame is the newest before the limit";
    for (std::int64_t frame : report) EXPECT_FALSE(store->observation(frame).has_value()) << frame;
    EXPECT_EQ(integerOf(db(), "SELECT COUNT(*) AS n FROM assessment_results WHERE id='a'", "n"), 1);

    proofs().rollback();
    const Domain::Evaluation after = proofs().evaluation(closed, now);
    EXPECT_EQ(after, evaluation);
    EXPECT_EQ(proofs().endings({after}, now), endings);
    EXPECT_TRUE(db().rows("PRAGMA foreign_key_check").empty());
}

// The fixture of a retention scene whose files are a copy of the store's files at `source`, not yet
// opened.
struct CopiedScene : StoreFixture {
    explicit CopiedScene(const std::filesystem::path& source) {
        retainRawForDiagnostics = true;
        copyStore(source, path());
    }
};

TEST(StoreRetention, AProcessKilledAtAnyStatementOfAStepLeavesItWholeOrUndone) {
    TemporaryDirectory files;
    const std::filesystem::path source = files / "source.sqlite";
    {
        RetentionScene original;
        layDependants(original);
        original.store.reset();
        std::filesystem::copy_file(original.path(), source);
    }
    // The file as a store opens it, and what a whole step leaves, from a run that nothing stops.
    std::map<std::string, std::vector<std::string>> before;
    std::map<std::string, std::vector<std::string>> after;
    {
        CopiedScene reference(source);
        auto store = reference.open();
        before = RetentionScene::snapshotOf(StoreProbe::db(*store));
        EXPECT_EQ(store->applyRetention(Platform::Instant::fromUnix(sceneStart), 1, 2000), 2);
        after = RetentionScene::snapshotOf(StoreProbe::db(*store));
    }
    ASSERT_NE(before, after);

    // What a process killed before statement n of the step leaves, for every n: the step runs once,
    // and before each statement the store's files are copied as they are on disk (see
    // StoreFilesBeforeEachStatement).
    std::size_t statements = 0;
    {
        CopiedScene observed(source);
        auto store = observed.open();
        {
            StoreFilesBeforeEachStatement copies(observed.path(), files.path());
            store->applyRetention(Platform::Instant::fromUnix(sceneStart), 1, 2000);
            statements = copies.count();
        }
        // After the last statement and the store's close: a process that ran to its end.
        store.reset();
        copyStore(observed.path(), files / StoreFilesBeforeEachStatement::name(statements + 1));
    }
    ASSERT_GT(statements, 0u);

    // A real kill, at the first, a middle and the last statement, leaves what its copy stands for;
    // a process not stopped ends the step.
    std::vector<std::pair<std::size_t, std::filesystem::path>> left;
    for (const std::size_t n : {std::size_t{1}, (statements + 1) / 2, statements, statements + 1}) {
        const std::filesystem::path path = files / ("process-" + std::to_string(n) + ".sqlite");
        CopiedScene scene(source);
        const int code = inChild([&] {
            auto store = scene.open();
            StopAtStatement stop(n);
            SQLite::observe(&stop);
            store->applyRetention(Platform::Instant::fromUnix(sceneStart), 1, 2000);
            SQLite::observe(nullptr);
            return 0;
        });
        ASSERT_EQ(code, n <= statements ? StopAtStatement::exitCode : 0) << "statement " << n;
        copyStore(scene.path(), path);
        left.emplace_back(n, path);
    }
    for (std::size_t n = 1; n <= statements + 1; ++n) {
        left.emplace_back(n, files / StoreFilesBeforeEachStatement::name(n));
    }

    for (const auto& [n, path] : left) {
        CopiedScene scene(path);
        {
            SQLite db = connect(scene.path());
            const auto state = RetentionScene::snapshotOf(db);
            EXPECT_TRUE(state == before || state == after) << "statement " << n;
            if (n == statements + 1) {
                EXPECT_EQ(state, after);
            }
        }
        // The next call completes it.
        auto store = scene.open();
        store->applyRetention(Platform::Instant::fromUnix(sceneStart), 1, 2000);
        EXPECT_EQ(RetentionScene::snapshotOf(StoreProbe::db(*store)), after) << "statement " << n;
    }
}

}  // namespace
}  // namespace LocalStore
