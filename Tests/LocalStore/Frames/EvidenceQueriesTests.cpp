#include "LocalStore/Frames/EvidenceQueries.hpp"

#include "LocalStore/Store/ParseTestSupport.hpp"
#include "LocalStore/Store/StoreTestSupport.hpp"
#include "Platform/Foundation/CodingError.hpp"

#include <gtest/gtest.h>

namespace LocalStore {
namespace {

using namespace Testing;

class EvidenceQueriesTest : public ::testing::Test, protected StoreFixture {
protected:
    EvidenceQueriesTest() : store(open()), evidence(StoreProbe::db(*store)) {}

    SQLite& db() { return StoreProbe::db(*store); }

    std::int64_t recordPending(double offset = 0) {
        return store->record(snapshotBatch({nodeOf("AXStaticText", "Hello")}, capturedAt + offset), std::nullopt)
            .receipt.frameID;
    }

    ObservationPage read(std::optional<ObservationCursor> after, std::int64_t limit) {
        return awaited(executor, store->readObservations(after, limit));
    }

    static std::vector<std::int64_t> sequencesOf(const ObservationPage& page) {
        std::vector<std::int64_t> sequences;
        for (const Observation& observation : page.observations) sequences.push_back(observation.sequence);
        return sequences;
    }

    std::shared_ptr<Store> store;
    EvidenceQueries evidence;
};

TEST_F(EvidenceQueriesTest, TheFeedGivesEachChangeOnceInOrderAndResumesAtItsCursor) {
    EXPECT_EQ(read(std::nullopt, 50).cursor, std::nullopt) << "an empty feed keeps an absent cursor";
    EXPECT_TRUE(read(std::nullopt, 50).observations.empty());

    const std::vector<std::int64_t> frames{recordPending(0), recordPending(3), recordPending(6)};
    const ObservationPage page = read(std::nullopt, 50);
    EXPECT_EQ(sequencesOf(page), (std::vector<std::int64_t>{1, 2, 3}));
    ASSERT_EQ(page.observations.size(), 3u);
    for (std::size_t i = 0; i < frames.size(); ++i) EXPECT_EQ(page.observations[i].frameID, frames[i]);
    EXPECT_EQ(page.cursor, ObservationCursor{3});

    const ObservationPage end = read(page.cursor, 50);
    EXPECT_TRUE(end.observations.empty());
    EXPECT_EQ(end.cursor, ObservationCursor{3});
}

TEST_F(EvidenceQueriesTest, AFrameChangedTwiceComesTwiceInItsCurrentState) {
    const std::int64_t frameID = recordPending();
    resolveWith(*store, frameID, handledParse());

    const ObservationPage page = read(ObservationCursor{0}, 10);
    ASSERT_EQ(page.observations.size(), 2u);
    for (const Observation& observation : page.observations) {
        EXPECT_EQ(observation.frameID, frameID);
        EXPECT_EQ(observation.status, ParseStatus::handled);
        EXPECT_EQ(observation.revision, 1);
        EXPECT_EQ(observation.items.size(), 2u);
    }
    EXPECT_EQ(sequencesOf(page), (std::vector<std::int64_t>{1, 2}));
    EXPECT_EQ(page.observations[0].items, page.observations[1].items);
}

TEST_F(EvidenceQueriesTest, ThePageLimitIsClampedToOneThroughOneThousand) {
    const std::int64_t frameID = recordPending();
    db().rows("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<1005) INSERT INTO "
              "observation_changes(frame_id,revision) SELECT ?,0 FROM n",
              {SQLValue::integer(frameID)});
    for (const auto& [limit, count] : std::vector<std::pair<std::int64_t, std::size_t>>{{0, 1}, {-5, 1}, {5000, 1000}}) {
        SCOPED_TRACE(limit);
        EXPECT_EQ(evidence.changes(std::nullopt, limit).observations.size(), count);
    }
}

TEST_F(EvidenceQueriesTest, ReadsAFrameWithItsParseItemsAndSelection) {
    const std::int64_t frameID = recordPending();
    EXPECT_EQ(evidence.observation(frameID + 1), std::nullopt);
    resolveWith(*store, frameID, handledParse(editorItems(), 0x08));

    const std::optional<Observation> observation = store->observation(frameID);
    ASSERT_TRUE(observation);
    EXPECT_EQ(observation->sequence, 0);
    EXPECT_EQ(observation->revision, 1);
    EXPECT_EQ(observation->capturedAt, capturedAt);
    EXPECT_EQ(observation->validThrough, capturedAt + 3);
    EXPECT_EQ(observation->app, editorApp());
    EXPECT_EQ(observation->window, "Report");
    EXPECT_EQ(observation->windowID, "w1");
    EXPECT_EQ(observation->documentPath, "/home/user/report.txt");
    EXPECT_EQ(observation->fallback, "Hello");
    EXPECT_EQ(observation->sourceWindowTitle, std::nullopt);
    EXPECT_EQ(observation->videoPage, std::nullopt);
    ASSERT_EQ(observation->items.size(), 2u);
    std::vector<semantic::SemanticItem> expected = editorItems();
    for (semantic::SemanticItem& item : expected) item.sourceNodes.clear();
    EXPECT_EQ(observation->items[0].item, expected[0]);
    EXPECT_EQ(observation->items[1].item, expected[1]);
    EXPECT_EQ(observation->selectedVersionIDs, std::vector<std::string>{observation->items[0].versionID});
}

TEST_F(EvidenceQueriesTest, ReadsColumnsThatHoldOtherValuesByTheirRules) {
    const std::int64_t frameID = recordPending();
    struct Case {
        const char* name;
        std::string sql;
        std::vector<SQLValue> values;
        std::function<void(const Observation&)> check;
    };
    const std::vector<Case> cases{
        {"a media mark without estimate", "INSERT OR REPLACE INTO observation_media(frame_id,playback_start,estimated) "
                                          "VALUES(?,NULL,0)",
         {SQLValue::integer(frameID)},
         [](const Observation& o) {
             EXPECT_EQ(o.videoPage, true);
             EXPECT_EQ(o.playbackStart, std::nullopt);
             EXPECT_EQ(o.playbackEstimated, std::nullopt);
         }},
        {"an estimate without start", "INSERT OR REPLACE INTO observation_media(frame_id,playback_start,estimated) "
                                      "VALUES(?,NULL,1)",
         {SQLValue::integer(frameID)},
         [](const Observation& o) {
             EXPECT_EQ(o.videoPage, true);
             EXPECT_EQ(o.playbackStart, std::nullopt);
             EXPECT_EQ(o.playbackEstimated, true);
         }},
        {"a start held as a real", "INSERT OR REPLACE INTO observation_media(frame_id,playback_start,estimated) "
                                   "VALUES(?,?,2)",
         {SQLValue::integer(frameID), SQLValue::real(capturedAt.unixSeconds() - 2)},
         [](const Observation& o) {
             EXPECT_EQ(o.playbackStart, capturedAt - 2);
             EXPECT_EQ(o.playbackEstimated, std::nullopt);
         }},
        {"a capitalised status", "UPDATE observations SET status='Handled' WHERE id=?", {SQLValue::integer(frameID)},
         [](const Observation& o) { EXPECT_EQ(o.status, ParseStatus::failed); }},
        {"an empty status", "UPDATE observations SET status='' WHERE id=?", {SQLValue::integer(frameID)},
         [](const Observation& o) { EXPECT_EQ(o.status, ParseStatus::failed); }},
        {"a status that is no text", "UPDATE observations SET status=7 WHERE id=?", {SQLValue::integer(frameID)},
         [](const Observation& o) { EXPECT_EQ(o.status, ParseStatus::failed); }},
        {"no application", "UPDATE observations SET app=NULL WHERE id=?", {SQLValue::integer(frameID)},
         [](const Observation& o) { EXPECT_EQ(o.app, std::nullopt); }},
        {"an empty application", "UPDATE observations SET app=X'' WHERE id=?", {SQLValue::integer(frameID)},
         [](const Observation& o) { EXPECT_EQ(o.app, std::nullopt); }},
        {"an instant held as an integer", "UPDATE observations SET at=CAST(at AS INTEGER)+1 WHERE id=?",
         {SQLValue::integer(frameID)}, [](const Observation& o) { EXPECT_EQ(o.capturedAt, capturedAt + 1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db().rows(c.sql, c.values);
        const std::optional<Observation> observation = evidence.observation(frameID);
        ASSERT_TRUE(observation);
        c.check(*observation);
    }
    db().rows("UPDATE observations SET gaps=X'7B' WHERE id=?", {SQLValue::integer(frameID)});
    EXPECT_THROW(evidence.observation(frameID), Platform::DecodingError);
}

TEST_F(EvidenceQueriesTest, TheSemanticContextIsOnlyThatOfAHandledFrame) {
    const std::int64_t frameID = recordPending();
    EXPECT_EQ(awaited(executor, store->getFrameSemanticContext(frameID)), std::nullopt) << "pending";
    EXPECT_EQ(evidence.observation(frameID)->items.size(), 0u);
    resolveWith(*store, frameID, handledParse());

    const std::optional<SemanticFrameContext> context = awaited(executor, store->getFrameSemanticContext(frameID));
    ASSERT_TRUE(context);
    EXPECT_EQ(context->frameID, frameID);
    EXPECT_EQ(context->app, editorApp());
    EXPECT_EQ(context->windowTitle, "Report");
    EXPECT_EQ(context->parserID, "editor");
    EXPECT_EQ(context->items.size(), 2u);

    db().rows("UPDATE observations SET app=NULL WHERE id=?", {SQLValue::integer(frameID)});
    EXPECT_THROW(evidence.context(frameID), Platform::DecodingError);
    EXPECT_EQ(evidence.context(frameID + 1), std::nullopt);
}

TEST_F(EvidenceQueriesTest, ObjectsOfManyFramesComeFromTwoStatements) {
    {
        StatementLog log;
        EXPECT_TRUE(evidence.objects({}).empty());
        EXPECT_TRUE(log.entries.empty()) << "an empty set runs no statement";
    }
    const std::int64_t parsed = recordPending(0);
    const std::int64_t pending = recordPending(3);
    const std::int64_t childrenOnly = recordPending(6);
    resolveWith(*store, parsed, handledParse());
    std::vector<semantic::SemanticItem> items = editorItems();
    items[1].parentLocalID.reset();
    items[1].localID = "solo";
    resolveWith(*store, childrenOnly, handledParse({items[1]}));
    db().rows("UPDATE run_items SET parent_id='gone' WHERE local_id='solo'");

    StatementLog log;
    const auto objects = evidence.objects({parsed, pending, childrenOnly, 999});
    EXPECT_EQ(log.entries.size(), 2u);
    EXPECT_EQ(objects.size(), 3u);
    EXPECT_FALSE(objects.contains(999));
    const FrameObjects& first = objects.at(parsed);
    EXPECT_EQ(first.appID, "org.example.editor");
    EXPECT_EQ(first.status, ParseStatus::handled);
    ASSERT_EQ(first.items.size(), 1u) << "top-level items only";
    EXPECT_EQ(first.items.front().item.localID, "d");
    EXPECT_EQ(first.items.front().item.parentLocalID, std::nullopt);
    EXPECT_EQ(first, FrameObjects::from(*evidence.observation(parsed)));
    EXPECT_TRUE(objects.at(pending).items.empty());
    EXPECT_EQ(objects.at(pending).status, ParseStatus::pending);
    EXPECT_TRUE(objects.at(childrenOnly).items.empty());
}

}  // namespace
}  // namespace LocalStore
