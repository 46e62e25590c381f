#include "Runtime/Runtime.hpp"
#include "Runtime/Support/RuntimeHarness.hpp"

#include "LocalStore/Database/DatabaseTestSupport.hpp"
#include "LocalStore/Focus/FocusTestSupport.hpp"
#include "Support/FaultVfs.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <optional>
#include <string>
#include <vector>

namespace Runtime::Testing {
namespace {

using LocalStore::Testing::capturedAt;
using Platform::Instant;

// A runtime over a real store whose clock starts at the frames' instant (call it 10:00:00).
class RuntimePublicationTest : public ::testing::Test {
protected:
    RuntimeHarness harness{capturedAt};
    std::shared_ptr<Runtime> runtime = harness.makeRuntime();
    Runtime& state = RuntimeProbe::state(runtime);

    // Publishes in a step of its own and takes the snapshot from `updates`.
    RuntimeSnapshot publish() {
        harness.run(RuntimeProbe::publish(runtime));
        auto taking = runtime->updates().next();
        std::optional<RuntimeSnapshot> snapshot = harness.run(std::move(taking));
        if (!snapshot) throw std::runtime_error("the updates stream ended");
        return *snapshot;
    }
    // Moves the clock to `offset` seconds after 10:00:00.
    void setNow(double offset) { harness.clock->advance((capturedAt + offset) - harness.clock->now()); }

    // A frame of the document at `path`, `offset` seconds after 10:00:00, valid for `valid` seconds,
    // parsed into one document item whose body is `body`; recorded through the store's API.
    std::int64_t material(double offset, const std::string& body, double valid,
                          const std::string& path = "/home/user/report.txt") {
        Capture::CaptureBatch batch =
            LocalStore::Testing::snapshotBatch({LocalStore::Testing::nodeOf("AXStaticText", body)}, capturedAt + offset);
        batch.validThrough = batch.capturedAt + valid;
        batch.snapshot->documentPath = path;
        semantic::SemanticItem document = semantic::testing::item("d", semantic::SemanticKind::document);
        document.title = path;
        document.body = body;
        document.sourceNodes = {semantic::NodeId(1)};
        return harness.store
            ->record(batch, LocalStore::Store::CaptureParse{LocalStore::Testing::handledParse({document})})
            .receipt.frameID;
    }
    std::optional<Domain::Activity::Task> taskOf(std::int64_t frame) { return harness.store->activityTask(frame); }
    // The runtime running, with `frame` as its latest observation.
    void runningOn(std::int64_t frame) {
        RuntimeProbe::running(state) = true;
        RuntimeProbe::latest(state) = harness.store->observation(frame);
    }
    // An open, demanding attempt anchored on `frame`, started at its capture, stored and active.
    Domain::Assessment activeAttempt(const std::string& id, std::int64_t frame) {
        const LocalStore::Observation observation = *harness.store->observation(frame);
        auto& proofs = LocalStore::Testing::StoreProbe::proofs(*harness.store);
        Domain::Assessment attempt(
            {.id = id,
             .anchor = LocalStore::Testing::FocusProofsProbe::context(proofs, observation).recorded(),
             .cognition = {.demand = Domain::Cognition::Demand::demanding, .confidence = 0.9},
             .startedAt = observation.capturedAt});
        LocalStore::Testing::StoreProbe::writeAssessment(*harness.store, attempt);
        RuntimeProbe::active(state) = attempt;
        return attempt;
    }
};

// Whether `sql` is a statement of the activity listing.
bool isListing(const std::string& sql) {
    return sql.find("consumer_cursors") != std::string::npos || sql.find("_intervals") != std::string::npos ||
           sql.find("FROM tasks") != std::string::npos;
}

// Whether the activity listing was read: it starts with the projection's cursor.
bool readsListing(const LocalStore::Testing::StatementLog& log) {
    for (const std::string& sql : log.statements()) {
        if (sql.find("consumer_cursors") != std::string::npos) return true;
    }
    return false;
}

TEST_F(RuntimePublicationTest, TheListingIsReadOnlyAfterAChange) {
    const std::int64_t frame = material(0, "draft", 3);
    setNow(10);
    RuntimeSnapshot first;
    {
        LocalStore::Testing::StatementLog log;
        first = publish();
        EXPECT_TRUE(readsListing(log)) << "a new runtime's activity is dirty";
    }
    ASSERT_FALSE(first.tasks->empty());
    ASSERT_FALSE(first.spans->empty());
    EXPECT_EQ(first.tasks->front(), *taskOf(frame));
    EXPECT_EQ(first.updatedAt, capturedAt + 10);
    EXPECT_FALSE(RuntimeProbe::activityDirty(state));

    material(5, "more", 3);
    setNow(20);
    RuntimeProbe::epoch(state) = 4;
    {
        LocalStore::Testing::StatementLog log;
        const RuntimeSnapshot second = publish();
        EXPECT_FALSE(readsListing(log)) << "nothing marked activity as changed";
        EXPECT_EQ(*second.tasks, *first.tasks);
        EXPECT_EQ(*second.spans, *first.spans);
        EXPECT_EQ(second.tasks.get(), first.tasks.get()) << "an unchanged listing is shared, not copied";
        EXPECT_EQ(second.spans.get(), first.spans.get()) << "an unchanged listing is shared, not copied";
        EXPECT_EQ(second.updatedAt, capturedAt + 20);
        EXPECT_EQ(second.focus.generation, 4);
        EXPECT_EQ(RuntimeProbe::focus(state).generation, 4);
    }
}

// A reader that falls behind finds only the newest snapshot.
TEST_F(RuntimePublicationTest, UpdatesKeepOnlyTheNewestSnapshot) {
    setNow(10);
    harness.run(RuntimeProbe::publish(runtime));
    setNow(20);
    harness.run(RuntimeProbe::publish(runtime));
    auto taking = runtime->updates().next();
    const std::optional<RuntimeSnapshot> taken = harness.run(std::move(taking));
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->updatedAt, capturedAt + 20);
    EXPECT_EQ(RuntimeProbe::snapshot(state).updatedAt, capturedAt + 20);
}

// Which task the snapshot shows as current, from the frame's attribution or the last span.
TEST_F(RuntimePublicationTest, TheCurrentTaskComesFromTheFrameElseTheLastSpan) {
    const std::int64_t first = material(0, "one", 100, "/home/user/a.txt");
    const std::int64_t second = material(10, "two", 100, "/home/user/b.txt");
    setNow(20);
    const auto taskA = taskOf(first);
    const auto taskB = taskOf(second);
    ASSERT_TRUE(taskA && taskB);
    ASSERT_NE(taskA->id, taskB->id);

    struct Case {
        const char* name;
        bool running;
        std::optional<std::int64_t> latest;
        double validFor;  // how long the latest frame stays valid, from 10:00:00
        std::optional<std::string> expected;
        bool suspended;
    };
    const Case cases[] = {
        {"the frame's task beats the span's", true, first, 100, taskA->id, false},
        {"running without a frame: not sound, none", true, std::nullopt, 0, std::nullopt, true},
        {"a lapsed frame suspends: none", true, first, 5, std::nullopt, true},
        {"not running: none", false, first, 100, std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RuntimeProbe::running(state) = c.running;
        RuntimeProbe::latest(state) = c.latest ? harness.store->observation(*c.latest) : std::nullopt;
        if (RuntimeProbe::latest(state)) RuntimeProbe::latest(state)->validThrough = capturedAt + c.validFor;
        const RuntimeSnapshot snapshot = publish();
        EXPECT_EQ(snapshot.running, c.running);
        EXPECT_EQ(snapshot.focus.suspended, c.suspended);
        EXPECT_EQ(snapshot.currentTask ? std::optional(snapshot.currentTask->id) : std::nullopt, c.expected);
    }
}

TEST_F(RuntimePublicationTest, APlaybackSpanLeavesTheTaskOfTheSpanBeforeIt) {
    const std::int64_t document = material(0, "notes", 5, "/home/user/k.txt");
    const auto taskK = taskOf(document);
    ASSERT_TRUE(taskK);
    harness.store->record(LocalStore::Testing::FocusFixture::videoBatch(10, 20, 5),
                          LocalStore::Store::CaptureParse{LocalStore::Testing::handledParse()});
    setNow(40);
    const RuntimeSnapshot listing = publish();
    const std::vector<Domain::Activity::Span>& spans = *listing.spans;
    ASSERT_GE(spans.size(), 2u);
    ASSERT_TRUE(spans.back().playback) << "the video's playback is the last span";
    ASSERT_FALSE(spans[spans.size() - 2].playback);
    ASSERT_EQ(spans[spans.size() - 2].taskID, taskK->id);

    // The span task shows only while focus is sound, which needs a latest frame: one whose frame has
    // no attributed task, so that only the spans decide.
    RuntimeProbe::running(state) = true;
    RuntimeProbe::latest(state) = harness.store->observation(document);
    RuntimeProbe::latest(state)->validThrough = capturedAt + 100;
    RuntimeProbe::latest(state)->frameID = 0;
    const RuntimeSnapshot snapshot = publish();
    ASSERT_TRUE(snapshot.currentTask);
    EXPECT_EQ(snapshot.currentTask->id, taskK->id);
}

// A qualified attempt covered 10:00:00-10:40:00 and 10:40:10-11:00:00, published at 11:00:00 on a
// running, healthy runtime, with and without a blocked site.
TEST_F(RuntimePublicationTest, DeepWorkCountsTheConfirmedPiecesAndABlockedSiteOnlyChangesTheVerdict) {
    const std::int64_t opening = material(0, "chapter", 2400);
    // Ten seconds of a frame still waiting for its parse: bridged, but not covered.
    Capture::CaptureBatch waiting =
        LocalStore::Testing::snapshotBatch({LocalStore::Testing::nodeOf("AXStaticText", "chapter")}, capturedAt + 2400);
    waiting.validThrough = waiting.capturedAt + 10;
    harness.store->record(waiting, std::nullopt);
    const std::int64_t resumed = material(2410, "chapter", 1190);
    const Domain::Assessment attempt = activeAttempt("session", opening);
    setNow(3600);
    ASSERT_TRUE(harness.store->qualify(attempt.id, capturedAt + 3600, std::nullopt));
    runningOn(resumed);

    struct Case {
        const char* name;
        bool blocked;
        Domain::FocusVerdict verdict;
    };
    const Case cases[] = {
        {"healthy", false, Domain::FocusVerdict::deepWork},
        {"a blocked site", true, Domain::FocusVerdict::notDeepWork},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RuntimeProbe::blockedBySiteRule(state) = c.blocked;
        const RuntimeSnapshot snapshot = publish();
        EXPECT_EQ(snapshot.focus.verdict, c.verdict);
        EXPECT_FALSE(snapshot.focus.suspended);
        EXPECT_EQ(snapshot.focus.openedAt, capturedAt);
        EXPECT_EQ(snapshot.focus.sessionID, attempt.id);
        EXPECT_DOUBLE_EQ(snapshot.deepWorkDuration, 3590);
        EXPECT_EQ(snapshot.focus, RuntimeProbe::focus(state));
        EXPECT_EQ(snapshot.focus.generation, RuntimeProbe::epoch(state));
    }
}

// A read that fails shows in that snapshot only, over the previous one's content.
TEST_F(RuntimePublicationTest, AFailedReadPatchesThePreviousSnapshot) {
    struct Case {
        const char* name;
        bool listingDirty;  // the listing is read (and fails) first; otherwise the evaluation read fails
    };
    const Case cases[] = {{"the current evaluation", false}, {"the listing", true}};
    const std::int64_t frame = material(0, "draft", 1000);
    runningOn(frame);
    double offset = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RuntimeProbe::activityDirty(state) = true;
        setNow(offset += 10);
        const RuntimeSnapshot good = publish();
        ASSERT_FALSE(good.failure);
        ASSERT_TRUE(good.currentTask);
        ASSERT_FALSE(good.tasks->empty());

        setNow(offset += 10);
        RuntimeProbe::activityDirty(state) = c.listingDirty;
        RuntimeSnapshot failed;
        {
            ::Testing::FaultVfs::Scope faults({::Testing::FaultVfs::Operation::lock, SQLITE_IOERR_LOCK, 0, {}});
            failed = publish();
        }
        EXPECT_EQ(failed.failure, "LocalStore.StoreError 1");
        EXPECT_EQ(failed.updatedAt, good.updatedAt);
        EXPECT_EQ(*failed.tasks, *good.tasks);
        EXPECT_EQ(*failed.spans, *good.spans);
        EXPECT_EQ(failed.currentTask, good.currentTask);
        EXPECT_TRUE(failed.running);
        EXPECT_FALSE(RuntimeProbe::failure(state)) << "a failed read starts no fault mode";
        EXPECT_EQ(RuntimeProbe::activityDirty(state), c.listingDirty) << "a failed listing is read again";

        // The next publication that succeeds shows no failure again.
        setNow(offset += 10);
        const RuntimeSnapshot recovered = publish();
        EXPECT_FALSE(recovered.failure);
        EXPECT_EQ(recovered.updatedAt, capturedAt + offset);
        EXPECT_FALSE(RuntimeProbe::activityDirty(state));
    }
}

// The listing is read, then a later read of the publication (the evaluation's or the frame task's)
// fails: that listing reached no snapshot, so the next publication reads it again instead of showing
// the older one until the next change. The fault is armed ever later until the first failing
// statement is not the listing's.
TEST_F(RuntimePublicationTest, AListingThatReachedNoSnapshotIsReadAgain) {
    const std::int64_t frame = material(0, "draft", 1000);
    runningOn(frame);
    setNow(10);
    const RuntimeSnapshot good = publish();
    material(20, "later", 1000, "/home/user/other.txt");
    setNow(30);

    bool evaluationFailed = false;
    for (std::int64_t after = 0; after < 200 && !evaluationFailed; ++after) {
        RuntimeProbe::activityDirty(state) = true;
        LocalStore::Testing::StatementLog log;
        RuntimeSnapshot snapshot;
        {
            ::Testing::FaultVfs::Scope faults({::Testing::FaultVfs::Operation::lock, SQLITE_IOERR_LOCK, after, {}});
            snapshot = publish();
        }
        if (!snapshot.failure) break;  // armed past every read
        for (const auto& entry : log.entries) {
            if (!entry.failure) continue;
            evaluationFailed = !isListing(entry.sql);
            break;
        }
        if (evaluationFailed) {
            EXPECT_TRUE(readsListing(log));
            EXPECT_EQ(*snapshot.tasks, *good.tasks) << "the snapshot keeps the previous listing";
            EXPECT_TRUE(RuntimeProbe::activityDirty(state));
        }
    }
    ASSERT_TRUE(evaluationFailed) << "no armed point failed a read after the listing";

    LocalStore::Testing::StatementLog log;
    const RuntimeSnapshot next = publish();
    EXPECT_TRUE(readsListing(log));
    EXPECT_FALSE(next.failure);
    EXPECT_GT(next.tasks->size(), good.tasks->size()) << "the later document's task shows";
    EXPECT_FALSE(RuntimeProbe::activityDirty(state));
}

}  // namespace
}  // namespace Runtime::Testing
