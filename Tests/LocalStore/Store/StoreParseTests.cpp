#include "LocalStore/Store/Store.hpp"

#include "LocalStore/Frames/CapturePayload.hpp"
#include "LocalStore/Store/ParseTestSupport.hpp"
#include "LocalStore/Store/StoreTestSupport.hpp"
#include "Platform/Foundation/Deflate.hpp"
#include "Platform/Foundation/Json.hpp"
#include "Support/LoggedMessages.hpp"

#include <gtest/gtest.h>


namespace LocalStore {
namespace {

using namespace Testing;
using Capture::CaptureBatch;
using semantic::ParserFailure;
using semantic::ProjectionError;
using semantic::ValidatedParseOutcome;

std::int64_t storeParseCountOf(SQLite& db, const std::string& sql) { return integerOf(db, "SELECT COUNT(*) AS n FROM " + sql, "n"); }

std::string frameText(std::int64_t frameID) { return std::to_string(frameID); }

// Every row of the tables a parse result writes, as text, to compare whole states.
std::vector<std::string> parseState(SQLite& db) {
    std::vector<std::string> state;
    for (const char* sql :
         {"SELECT id||'|'||status||'|'||IFNULL(run_id,'-')||'|'||IFNULL(failure,'-')||'|'||revision AS r FROM "
          "observations ORDER BY id",
          "SELECT id||'|'||IFNULL(parser_id,'-')||'|'||status AS r FROM parse_runs ORDER BY sequence",
          "SELECT run_id||'|'||ordinal||'|'||version_id AS r FROM run_items ORDER BY run_id,ordinal",
          "SELECT frame_id||'|'||CAST(versions AS TEXT) AS r FROM observation_selection ORDER BY frame_id",
          "SELECT seq||'|'||frame_id||'|'||revision AS r FROM observation_changes ORDER BY seq",
          "SELECT frame_id AS r FROM observation_media ORDER BY frame_id"}) {
        for (const std::string& row : texts(db, std::string(sql), "r")) state.push_back(row);
        state.push_back("--");
    }
    return state;
}

class StoreParseTest : public ::testing::Test, protected StoreFixture {
protected:
    void SetUp() override { store = open(); }

    SQLite& db() { return StoreProbe::db(*store); }

    std::int64_t recordPending(Platform::Instant at = capturedAt, std::vector<ruvuzavoreduvoz::UiEvent> events = {}) {
        return store->record(withEvents(snapshotBatch({nodeOf("AXStaticText", "Hello")}, at), std::move(events)),
                             std::nullopt)
            .receipt.frameID;
    }

    std::optional<std::string> column(std::int64_t frameID, const std::string& name) {
        const auto rows =
            db().rows("SELECT " + name + " AS v FROM observations WHERE id=?", {SQLValue::integer(frameID)});
        return rows.empty() ? std::nullopt : rows.front().string("v");
    }

    std::string selection(std::int64_t frameID) {
        const auto rows = db().rows("SELECT CAST(versions AS TEXT) AS v FROM observation_selection WHERE frame_id=?",
                                    {SQLValue::integer(frameID)});
        return rows.empty() ? "<none>" : rows.front().string("v").value_or("<not text>");
    }

    std::shared_ptr<Store> store;
};

TEST_F(StoreParseTest, StoresEachOutcomeWithItsStatusFailureRunAndChangeRow) {
    const semantic::SemanticTree tree = editorTree();
    const std::vector<ParserFailure> failures{{"p1", ProjectionError::parser("boom")},
                                              {"p2", ProjectionError::emptyProjection()}};
    struct Case {
        const char* name;
        ValidatedParseOutcome outcome;
        std::vector<ParserFailure> failures;
        std::string status;
        std::optional<std::string> failure;
        std::int64_t items;
    };
    const std::vector<Case> cases{
        {"handled", handledOutcome(tree, editorItems()), {}, "handled", std::nullopt, 2},
        {"handled after a failed parser", handledOutcome(tree, editorItems("Other")), {failures[0]}, "handled",
         "p1: parser(\"boom\")", 2},
        {"empty", ValidatedParseOutcome::empty(), {}, "empty", std::nullopt, 0},
        {"not handled", ValidatedParseOutcome::notHandled(), {}, "notHandled", std::nullopt, 0},
        {"not handled with failures", ValidatedParseOutcome::notHandled(), failures, "failed",
         "p1: parser(\"boom\"); p2: emptyProjection", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::int64_t frameID = recordPending();
        const std::int64_t itemsBefore = storeParseCountOf(db(), "run_items");
        EXPECT_FALSE(resolveWith(*store, frameID, parseWith(c.outcome, c.failures)));

        EXPECT_EQ(column(frameID, "status"), c.status);
        EXPECT_EQ(column(frameID, "failure"), c.failure);
        EXPECT_EQ(integerOf(db(), "SELECT revision FROM observations WHERE id=" + frameText(frameID), "revision"), 1);
        const std::optional<std::string> run = column(frameID, "run_id");
        ASSERT_TRUE(run);
        EXPECT_EQ(run->size(), 64u);
        EXPECT_EQ(texts(db(), "SELECT status||'|'||IFNULL(failure,'-')||'|'||parser_id||'|'||parser_version AS r FROM "
                              "parse_runs WHERE id='" + *run + "'",
                        "r"),
                  std::vector<std::string>{c.status + "|" + c.failure.value_or("-") + "|editor|1"});
        EXPECT_EQ(storeParseCountOf(db(), "run_items") - itemsBefore, c.items);
        EXPECT_EQ(texts(db(), "SELECT CAST(revision AS TEXT) AS r FROM observation_changes WHERE frame_id=" +
                                  frameText(frameID) + " ORDER BY seq",
                        "r"),
                  (std::vector<std::string>{"0", "1"}));
        EXPECT_EQ(storeParseCountOf(db(), "raw_batches WHERE frame_id=" + frameText(frameID)), 0) << "the raw batch is finished";
        if (c.items == 0) {
            EXPECT_EQ(selection(frameID), "[]");
        }
    }
}

TEST_F(StoreParseTest, TheSelectionNamesTheVersionsOfTheFocusedRoots) {
    const std::int64_t focused = recordPending();
    resolveWith(*store, focused, handledParse(editorItems(), 0x08));
    const std::vector<std::string> versions =
        texts(db(), "SELECT v.id AS id FROM run_items r JOIN item_versions v ON v.sequence=r.version_id WHERE "
                    "r.local_id='d'", "id");
    ASSERT_EQ(versions.size(), 1u);
    EXPECT_EQ(selection(focused), "[\"" + versions.front() + "\"]");
    EXPECT_EQ(texts(db(), "SELECT r.local_id||'|'||IFNULL(r.parent_id,'-') AS r FROM run_items r ORDER BY ordinal", "r"),
              (std::vector<std::string>{"d|-", "k|d"}));
}

TEST_F(StoreParseTest, WithoutAManifestTheRunHasNoParserAndStoresNoItems) {
    const std::int64_t frameID = recordPending();
    resolveWith(*store, frameID, handledParse(editorItems(), 0x08, std::nullopt));

    EXPECT_EQ(column(frameID, "status"), "handled");
    EXPECT_EQ(texts(db(), "SELECT IFNULL(parser_id,'NULL')||'|'||IFNULL(parser_version,'NULL') AS r FROM parse_runs",
                    "r"),
              std::vector<std::string>{"NULL|NULL"});
    EXPECT_EQ(storeParseCountOf(db(), "run_items"), 0);
    EXPECT_EQ(storeParseCountOf(db(), "item_versions"), 0);
    EXPECT_EQ(selection(frameID), "[]");
}

TEST_F(StoreParseTest, FramesWithEqualInputAndOutputShareOneRunAndSelectFromItsItems) {
    // The same tree and items; only the second frame's click names the pane, which the run id does
    // not see.
    const std::int64_t first = recordPending();
    const std::int64_t second = recordPending(capturedAt + 3, {clickOn("pane")});
    resolveWith(*store, first, handledParse());
    const std::int64_t itemsAfterFirst = storeParseCountOf(db(), "run_items");
    StatementLog log;
    resolveWith(*store, second, handledParse());

    EXPECT_EQ(storeParseCountOf(db(), "parse_runs"), 1);
    EXPECT_EQ(storeParseCountOf(db(), "run_items"), itemsAfterFirst);
    EXPECT_EQ(column(first, "run_id"), column(second, "run_id"));
    EXPECT_FALSE(log.ran("INSERT OR IGNORE INTO run_items(run_id,ordinal,local_id,parent_id,version_id) "
                         "VALUES(?,?,?,?,?)"));
    const std::vector<std::string> document =
        texts(db(), "SELECT v.id AS id FROM run_items r JOIN item_versions v ON v.sequence=r.version_id WHERE "
                    "r.local_id='d'", "id");
    ASSERT_EQ(document.size(), 1u);
    EXPECT_EQ(selection(first), "[]");
    EXPECT_EQ(selection(second), "[\"" + document.front() + "\"]");
}

TEST_F(StoreParseTest, AFrameNoLongerPendingIsLeftAsItIs) {
    const std::int64_t frameID = recordPending();
    resolveWith(*store, frameID, handledParse());
    const std::vector<std::string> before = parseState(db());

    EXPECT_FALSE(resolveWith(*store, frameID, parseWith(ValidatedParseOutcome::empty())));
    EXPECT_FALSE(store->reject(frameID, "late"));
    EXPECT_FALSE(resolveWith(*store, 999, handledParse()));
    EXPECT_FALSE(store->reject(999, "missing"));
    EXPECT_EQ(parseState(db()), before);
}

TEST_F(StoreParseTest, ARejectedFrameKeepsNoRunAndGetsItsReasonAndOneChangeRow) {
    const std::int64_t frameID = recordPending();
    const std::int64_t changes = storeParseCountOf(db(), "observation_changes");

    EXPECT_FALSE(store->reject(frameID, "worker crashed"));

    EXPECT_EQ(column(frameID, "status"), "failed");
    EXPECT_EQ(column(frameID, "run_id"), std::nullopt);
    EXPECT_EQ(column(frameID, "failure"), "worker crashed");
    EXPECT_EQ(integerOf(db(), "SELECT revision FROM observations WHERE id=" + frameText(frameID), "revision"), 1);
    EXPECT_EQ(storeParseCountOf(db(), "observation_changes"), changes + 1);
    EXPECT_EQ(integerOf(db(), "SELECT revision FROM observation_changes ORDER BY seq DESC LIMIT 1", "revision"), 1);
    EXPECT_EQ(storeParseCountOf(db(), "parse_runs"), 0);
    EXPECT_EQ(storeParseCountOf(db(), "observation_selection"), 0);
    EXPECT_EQ(storeParseCountOf(db(), "raw_batches"), 0);
}

TEST_F(StoreParseTest, RecordingWithAParseStoresItAndKeepsTheRawBatchOnlyWithoutOne) {
    const Store::Recorded parsed =
        store->record(snapshotBatch({nodeOf("AXStaticText", "a")}), Store::CaptureParse{handledParse()});
    const Store::Recorded failed = store->record(snapshotBatch({nodeOf("AXStaticText", "b")}),
                                                 Store::CaptureParse{Store::CaptureParse::Failed{"no parser"}});
    const std::int64_t pending = recordPending();

    EXPECT_EQ(column(parsed.receipt.frameID, "status"), "handled");
    EXPECT_EQ(column(failed.receipt.frameID, "status"), "failed");
    EXPECT_EQ(column(failed.receipt.frameID, "failure"), "no parser");
    EXPECT_EQ(texts(db(), "SELECT CAST(frame_id AS TEXT) AS f FROM raw_batches", "f"),
              std::vector<std::string>{frameText(pending)});
    EXPECT_EQ(storeParseCountOf(db(), "observation_changes"), 5);

    // A batch recorded again with a parse is parsed only while its frame is pending.
    const CaptureBatch again = snapshotBatch({nodeOf("AXStaticText", "c")});
    const std::int64_t frameID = store->record(again, std::nullopt).receipt.frameID;
    EXPECT_EQ(store->record(again, Store::CaptureParse{handledParse()}).receipt.frameID, frameID);
    EXPECT_EQ(column(frameID, "status"), "handled");
}

TEST(StoreParseRetention, UnderDiagnosticRetentionAParsedBatchKeepsItsRawFormForSixHours) {
    StoreFixture fixture;
    fixture.retainRawForDiagnostics = true;
    const std::shared_ptr<Store> store = fixture.open();
    const std::int64_t frameID =
        store->record(snapshotBatch({nodeOf("AXStaticText", "a")}), Store::CaptureParse{handledParse()})
            .receipt.frameID;
    SQLite& db = StoreProbe::db(*store);
    EXPECT_EQ(storeParseCountOf(db, "raw_batches WHERE frame_id=" + frameText(frameID)), 1);
    const auto expiry = db.rows("SELECT expires_at FROM raw_expiries WHERE frame_id=?", {SQLValue::integer(frameID)});
    ASSERT_EQ(expiry.size(), 1u);
    EXPECT_EQ(expiry.front().number("expires_at"), capturedAt.unixSeconds() + Store::diagnosticRetention);
}

TEST(StoreParsePolicy, APlaybackPolicyMarksTheFrameAsMediaUnlessItOmitsTheActivity) {
    using Attribution = semantic::ActivityPolicy::Attribution;
    struct Case {
        const char* name;
        std::optional<semantic::ActivityPolicy> policy;
        bool marked;
    };
    const std::vector<Case> cases{
        {"playback required", semantic::ActivityPolicy(Attribution::automatic(), std::nullopt, true), true},
        {"playback of an object", semantic::ActivityPolicy(Attribution::object("v", "Video"), "Site", true), true},
        {"playback of an omitted activity", semantic::ActivityPolicy(Attribution::omit(), std::nullopt, true), false},
        {"no playback", semantic::ActivityPolicy(Attribution::automatic(), std::nullopt, false), false},
        {"no answer", std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StoreFixture fixture;
        auto parser = std::make_shared<semantic::testing::FakeParser>(editorManifest());
        parser->policy_ = c.policy;
        fixture.registry.registerParser(parser);
        const std::shared_ptr<Store> store = fixture.open();
        const std::int64_t frameID =
            store->record(snapshotBatch({nodeOf("AXStaticText", "a")}), Store::CaptureParse{handledParse()})
                .receipt.frameID;
        SQLite& db = StoreProbe::db(*store);
        EXPECT_EQ(storeParseCountOf(db, "observation_media WHERE playback_start IS NULL AND frame_id=" + frameText(frameID)),
                  c.marked ? 1 : 0);
    }
}

class PendingTest : public StoreParseTest {
protected:
    std::vector<std::int64_t> idsOf(const std::vector<Store::Pending>& pending) {
        std::vector<std::int64_t> ids;
        for (const Store::Pending& frame : pending) ids.push_back(frame.frameID);
        return ids;
    }
};

TEST_F(PendingTest, ListsOldestCaptureFirstThenByIdWithinClampedLimits) {
    const std::int64_t late = recordPending(capturedAt + 30);
    const std::int64_t early = recordPending(capturedAt);
    const std::int64_t tied = recordPending(capturedAt);
    const std::int64_t parsed = recordPending(capturedAt - 10);
    resolveWith(*store, parsed, handledParse());
    const std::int64_t empty = store->record(withEvents(batchAt(capturedAt - 20), {editorEvent()}), std::nullopt)
                                   .receipt.frameID;

    EXPECT_EQ(idsOf(store->pending(10)), (std::vector<std::int64_t>{early, tied, late}));
    EXPECT_EQ(idsOf(store->pending(0)), std::vector<std::int64_t>{early});
    EXPECT_EQ(idsOf(store->pending(-5)), std::vector<std::int64_t>{early});
    (void)empty;

    db().rows("DELETE FROM raw_batches WHERE frame_id=?", {SQLValue::integer(early)});
    EXPECT_EQ(idsOf(store->pending(10)), (std::vector<std::int64_t>{tied, late})) << "no raw batch, not listed";
}

TEST_F(PendingTest, ListsAtMostOneHundredFrames) {
    for (int i = 0; i < 101; ++i) recordPending(capturedAt + i);
    EXPECT_EQ(store->pending(1000).size(), 100u);
}

TEST_F(PendingTest, GivesTheStoredBatchAndUsesTheCacheOnlyWhileItMatchesTheRow) {
    const CaptureBatch batch = snapshotBatch({nodeOf("AXStaticText", "Hello")});
    const std::int64_t frameID = store->record(batch, std::nullopt).receipt.frameID;
    const std::vector<Store::Pending> listed = store->pending(1);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed.front().batch, batch);

    // A cached batch stands for the row only while the row's payload and encoding are those cached.
    const SQLRow row = db().rows("SELECT payload,encoding FROM raw_batches").front();
    CaptureBatch marked = batch;
    marked.localeHint = "cached";
    StoreProbe::captureCache(*store).admit(frameID, marked, row.data("payload"), *row.string("encoding"), 10);
    EXPECT_EQ(store->pending(1).front().batch.localeHint, "cached");

    StoreProbe::captureCache(*store).admit(frameID, marked, Platform::Bytes{1, 2, 3}, *row.string("encoding"), 10);
    EXPECT_EQ(store->pending(1).front().batch, batch);
    EXPECT_FALSE(StoreProbe::captureCache(*store).contains(frameID)) << "an entry that differs is dropped";

    StoreProbe::captureCache(*store).admit(frameID, marked, row.data("payload"), "other", 10);
    EXPECT_EQ(store->pending(1).front().batch, batch);
    EXPECT_FALSE(StoreProbe::captureCache(*store).contains(frameID));
}

TEST_F(PendingTest, TheCacheKeepsOnlyListedFrames) {
    const std::int64_t first = recordPending(capturedAt);
    const std::int64_t second = recordPending(capturedAt + 3);
    ASSERT_TRUE(StoreProbe::captureCache(*store).contains(first));
    ASSERT_TRUE(StoreProbe::captureCache(*store).contains(second));
    store->pending(1);
    EXPECT_TRUE(StoreProbe::captureCache(*store).contains(first));
    EXPECT_FALSE(StoreProbe::captureCache(*store).contains(second));
}

TEST_F(PendingTest, ABatchThatCannotBeReadBackIsRejectedKeptAndTheFramesBehindItAreListed) {
    const Platform::Bytes damaged = Platform::deflateRaw(std::string_view("{\"id\":1}"));
    struct Case {
        const char* name;
        Platform::Bytes payload;
        std::string encoding;
        std::string error;
    };
    const std::vector<Case> cases{
        {"unknown encoding", Platform::Bytes{'{', '}'}, "zip", "SQLite 1: Unsupported raw capture encoding: zip"},
        {"damaged stream", Platform::Bytes{0xff, 0xfe, 0xfd}, "deflate", ""},
        {"JSON that is no batch", Platform::Bytes(damaged.begin(), damaged.end()), "deflate", ""},
        {"text that is no JSON", Platform::Bytes{'n', 'o', 'p', 'e'}, "json", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::int64_t poison = recordPending(capturedAt - 5);
        db().rows("UPDATE raw_batches SET payload=?,encoding=? WHERE frame_id=?",
                  {SQLValue::blob(c.payload), SQLValue::text(c.encoding), SQLValue::integer(poison)});
        StoreProbe::captureCache(*store).remove(poison);
        std::vector<std::int64_t> good;
        for (int i = 0; i < 3; ++i) good.push_back(recordPending(capturedAt + i));
        const std::int64_t changes = storeParseCountOf(db(), "observation_changes");
        ::Testing::LoggedMessages sink;

        EXPECT_EQ(idsOf(store->pending(3)), good);

        EXPECT_EQ(column(poison, "status"), "failed");
        const std::string failure = column(poison, "failure").value_or("");
        EXPECT_EQ(failure.rfind("Unreadable raw capture batch: ", 0), 0u) << failure;
        EXPECT_GT(failure.size(), std::string("Unreadable raw capture batch: ").size());
        if (!c.error.empty()) {
            EXPECT_EQ(failure, "Unreadable raw capture batch: " + c.error);
        }
        EXPECT_EQ(storeParseCountOf(db(), "observation_changes"), changes + 1);
        const std::vector<SQLRow> kept =
            db().rows("SELECT payload,encoding FROM raw_batches WHERE frame_id=?", {SQLValue::integer(poison)});
        ASSERT_EQ(kept.size(), 1u) << "a read fault destroys nothing captured";
        EXPECT_EQ(kept.front().data("payload"), c.payload);
        EXPECT_EQ(kept.front().string("encoding"), c.encoding);
        const std::vector<std::string> messages = sink.messages();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_NE(messages.front().find("frame " + frameText(poison)), std::string::npos) << messages.front();
        EXPECT_EQ(idsOf(store->pending(3)), good) << "the rejected frame is not offered again";
        for (const std::int64_t frameID : good) store->reject(frameID, "done");
    }
}

}  // namespace
}  // namespace LocalStore
