#include "LocalStore/Store/Store.hpp"

#include "LocalStore/Frames/CaptureBatchTestSupport.hpp"
#include "LocalStore/Frames/CaptureEncodingError.hpp"
#include "LocalStore/Frames/CapturePayload.hpp"
#include "LocalStore/Store/CrashTestSupport.hpp"
#include "LocalStore/Store/ParseTestSupport.hpp"
#include "LocalStore/Store/StoreTestSupport.hpp"
#include "Platform/Foundation/Json.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace LocalStore {
namespace {

using namespace Testing;
using Capture::CaptureBatch;
using ruvuzavoreduvoz::Player;
using ruvuzavoreduvoz::UiEvent;

constexpr const char* snapshotApp =
    R"({"app_id":"org.example.editor","display_name":"Editor","executable":"editor","platform":"linux",)"
    R"("version":"3.1"})";

// Every column of `observations`.
const std::vector<std::string> frameColumns = {
    "id",     "batch_id", "at",     "valid_through", "app",          "window", "window_id", "document",   "url",
    "status", "revision", "run_id", "failure",       "interactions", "gaps",   "fallback",  "fallback_id"};

std::int64_t countOf(SQLite& db, const std::string& table) {
    return integerOf(db, "SELECT COUNT(*) AS n FROM " + table, "n");
}

// What one stored frame holds, read back column by column.
struct StoredFrame {
    std::string status{};
    std::optional<std::string> app{};
    std::string window{};
    std::string windowID{};
    std::optional<std::string> document{};
    std::optional<std::string> url{};
    std::vector<std::string> interactions{};
    std::vector<std::string> gaps{};
    std::optional<std::string> fallback{};
    std::optional<std::string> sourceWindow{};
    bool raw = false;

    bool operator==(const StoredFrame&) const = default;
};

void PrintTo(const StoredFrame& f, std::ostream* out) {
    const auto text = [](const std::optional<std::string>& t) { return t ? "\"" + *t + "\"" : std::string("NULL"); };
    const auto list = [](const std::vector<std::string>& items) {
        std::string joined;
        for (const auto& item : items) joined += (joined.empty() ? "" : ",") + item;
        return "[" + joined + "]";
    };
    *out << "{status " << f.status << ", app " << text(f.app) << ", window \"" << f.window << "\", windowID \""
         << f.windowID << "\", document " << text(f.document) << ", url " << text(f.url) << ", interactions "
         << list(f.interactions) << ", gaps " << list(f.gaps) << ", fallback "
         << (f.fallback ? text(f.fallback->substr(0, 40)) : "NULL") << ", source window " << text(f.sourceWindow)
         << ", raw " << f.raw << "}";
}

std::optional<std::string> textOf(const SQLRow& row, const std::string& column) {
    const SQLValue* value = row.value(column);
    if (!value || value->kind() == SQLValue::Kind::null) return std::nullopt;
    if (const Platform::Bytes* blob = value->asBlob()) return std::string(blob->begin(), blob->end());
    return row.string(column);
}

StoredFrame storedFrame(SQLite& db, std::int64_t frameID) {
    const auto rows = db.rows("SELECT * FROM observations WHERE id=?", {SQLValue::integer(frameID)});
    if (rows.empty()) return StoredFrame{.status = "<missing>"};
    const SQLRow& row = rows.front();
    StoredFrame frame{.status = row.string("status").value_or(""),
                      .app = textOf(row, "app"),
                      .window = row.string("window").value_or("<not text>"),
                      .windowID = row.string("window_id").value_or("<not text>"),
                      .document = row.string("document"),
                      .url = row.string("url")};
    for (const auto& event : Platform::Json::parse(textOf(row, "interactions").value_or(""))) {
        frame.interactions.push_back(UiEvent::fromJson(event).eventID);
    }
    for (const auto& gap : Platform::Json::parse(textOf(row, "gaps").value_or(""))) {
        frame.gaps.push_back(gap.get<std::string>());
    }
    const auto text = db.rows("SELECT text FROM observation_texts WHERE id=?",
                              {row.value("fallback_id") ? *row.value("fallback_id") : SQLValue::null()});
    if (!text.empty()) frame.fallback = text.front().string("text");
    const auto window = db.rows("SELECT title FROM observation_windows WHERE frame_id=?", {SQLValue::integer(frameID)});
    if (!window.empty()) frame.sourceWindow = window.front().string("title");
    frame.raw =
        integerOf(db, "SELECT COUNT(*) AS n FROM raw_batches WHERE frame_id=" + std::to_string(frameID), "n") == 1;
    return frame;
}

// The change rows of a frame as "revision" texts.
std::vector<std::string> changesOf(SQLite& db, std::int64_t frameID) {
    return texts(db,
                 "SELECT CAST(revision AS TEXT) AS r FROM observation_changes WHERE frame_id=" +
                     std::to_string(frameID) + " ORDER BY seq",
                 "r");
}

std::vector<std::string> idsOf(const std::vector<UiEvent>& events) {
    std::vector<std::string> ids;
    for (const UiEvent& event : events) ids.push_back(event.eventID);
    return ids;
}

class StoreCaptureTest : public ::testing::Test, protected StoreFixture {
protected:
    StoreCaptureTest() : store(open()) {}

    SQLite& db() { return StoreProbe::db(*store); }
    std::int64_t revision() { return awaited(executor, store->analysisVersion()).revision; }

    std::int64_t record(const CaptureBatch& batch) {
        const Store::Recorded recorded = store->record(batch, std::nullopt);
        EXPECT_EQ(recorded.receipt.batchID, batch.id);
        return recorded.receipt.frameID;
    }

    std::shared_ptr<Store> store;
};

TEST_F(StoreCaptureTest, StoresEachBatchAsOneFrame) {
    const UiEvent roomA = eventIn("org.example.chat", "Room", "c1", 3, "https://chat.example.org/r/1");
    const UiEvent roomB = eventIn("org.example.chat", "Room", "c1", 2, "https://chat.example.org/r/1");
    const UiEvent roomC = eventIn("org.example.chat", "Room", "c1", 2);
    const UiEvent lobby = eventIn("org.example.chat", "Lobby", "c1", 1);
    const UiEvent untitledA = eventIn("org.example.chat", std::nullopt, "c1", 2);
    const UiEvent untitledB = eventIn("org.example.chat", std::nullopt, "c1", 1);
    const UiEvent inEditor = editorEvent(2);
    const UiEvent inSourceWindow = eventIn("org.example.editor", "Report — Editor", std::nullopt, 1);

    std::string longText;
    for (int i = 0; i < 4001; ++i) longText += "e\u0301";
    std::string cutText;
    for (int i = 0; i < 4000; ++i) cutText += "e\u0301";

    struct Case {
        const char* name;
        CaptureBatch batch;
        StoredFrame expected;
        bool cached;
    };
    const auto eventBatch = [](std::vector<UiEvent> events, std::vector<Capture::CaptureGap> gaps = {}) {
        CaptureBatch batch = batchAt();
        batch.events = std::move(events);
        batch.gaps = std::move(gaps);
        return batch;
    };
    const StoredFrame snapshotFrame{.status = "pending",
                                    .app = snapshotApp,
                                    .window = "Report",
                                    .windowID = "w1",
                                    .document = "/home/user/report.txt",
                                    .url = std::nullopt,
                                    .interactions = {},
                                    .gaps = {},
                                    .fallback = std::nullopt,
                                    .sourceWindow = std::nullopt,
                                    .raw = true};
    const auto snapshotFrameWith = [&](std::function<void(StoredFrame&)> change) {
        StoredFrame frame = snapshotFrame;
        change(frame);
        return frame;
    };
    CaptureBatch sourceWindow = snapshotBatch({nodeOf("AXStaticText", "Quarter")});
    sourceWindow.snapshot->sourceWindowTitle = "Report — Editor";
    sourceWindow.snapshot->browserURL = "https://docs.example.org/report";
    sourceWindow.events = {inSourceWindow, inEditor};

    const std::vector<Case> cases = {
        {"events of one scene name the frame's application, window and address",
         eventBatch({roomA, roomB},
                    {Capture::CaptureGap{.cause = ruvuzavoreduvoz::GapCause::sleep, .at = capturedAt - 9},
                     Capture::CaptureGap{.cause = ruvuzavoreduvoz::GapCause::noForeground, .at = capturedAt - 5}}),
         StoredFrame{.status = "empty",
                     .app = R"({"app_id":"org.example.chat","browser_url":"https://chat.example.org/r/1",)"
                            R"("display_name":"org.example.chat","platform":"linux"})",
                     .window = "Room",
                     .windowID = "c1",
                     .document = std::nullopt,
                     .url = "https://chat.example.org/r/1",
                     .interactions = idsOf({roomA, roomB}),
                     .gaps = {"sleep", "no_foreground"}},
         false},
        {"events of two scenes name nothing", eventBatch({roomC, lobby}),
         StoredFrame{.status = "empty",
                     .app = std::nullopt,
                     .window = "",
                     .windowID = "",
                     .interactions = idsOf({roomC, lobby})},
         false},
        {"a scene without a window title is no scene", eventBatch({untitledA, untitledB}),
         StoredFrame{.status = "empty",
                     .app = std::nullopt,
                     .window = "",
                     .windowID = "",
                     .interactions = idsOf({untitledA, untitledB})},
         false},
        {"a snapshot keeps the events of its own window only",
         withEvents(snapshotBatch({nodeOf("AXStaticText", "Quarter")}), {roomA, inEditor, lobby}),
         snapshotFrameWith([&](StoredFrame& f) {
             f.interactions = idsOf({inEditor});
             f.fallback = "Quarter";
         }),
         false},
        {"visible text is the on-screen text areas and static texts",
         snapshotBatch({nodeOf("AXStaticText", "Heading"), nodeOf("AXButton", "Save"),
                        nodeOf("AXTextArea", "Hidden", false), nodeOf("AXStaticText", ""),
                        nodeOf("AXTextArea", "Body", true)}),
         snapshotFrameWith([](StoredFrame& f) { f.fallback = "Heading\nBody"; }), true},
        {"visible text is cut to 4000 grapheme clusters", snapshotBatch({nodeOf("AXStaticText", longText)}),
         snapshotFrameWith([&](StoredFrame& f) { f.fallback = cutText; }), true},
        {"a snapshot without text has no fallback text", snapshotBatch({nodeOf("AXButton", "Save")}), snapshotFrame,
         true},
        {"the source window is stored and its events are the snapshot's", sourceWindow,
         snapshotFrameWith([&](StoredFrame& f) {
             f.interactions = idsOf({inSourceWindow});
             f.fallback = "Quarter";
             f.sourceWindow = "Report — Editor";
             f.url = "https://docs.example.org/report";
             f.app = R"({"app_id":"org.example.editor","browser_url":"https://docs.example.org/report",)"
                     R"("display_name":"Editor","executable":"editor","platform":"linux","version":"3.1"})";
         }),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::int64_t frameID = record(c.batch);
        EXPECT_EQ(storedFrame(db(), frameID), c.expected);
        EXPECT_EQ(changesOf(db(), frameID), std::vector<std::string>{"0"});
        EXPECT_EQ(StoreProbe::captureCache(*store).contains(frameID), c.cached);
        const auto at = db().rows("SELECT at,valid_through FROM observations WHERE id=?", {SQLValue::integer(frameID)});
        EXPECT_EQ(at.front().number("at"), c.batch.capturedAt.unixSeconds());
        EXPECT_EQ(at.front().number("valid_through"), c.batch.validThrough.unixSeconds());
        if (c.expected.raw) {
            // The raw batch keeps what was delivered, the events of other windows included.
            const auto raw =
                db().rows("SELECT payload,encoding FROM raw_batches WHERE frame_id=?", {SQLValue::integer(frameID)});
            EXPECT_EQ(CapturePayload::decode(raw.front().data("payload"), raw.front().string("encoding").value_or("")),
                      c.batch);
        }
    }
}

TEST_F(StoreCaptureTest, ChecksPlaybackTimingAndStoresNothingOfABatchItRefuses) {
    Player page;
    page.state = Player::State::playing;
    page.surface = Player::Surface::page;
    page.root = 0;
    page.end = 2;
    page.identity = "video";
    page.position = ruvuzavoreduvoz::PlaybackPosition{.position = 10, .duration = 100, .paused = false};
    const auto playing = [&](std::function<void(CaptureBatch&, Player&, bool&)> change) {
        CaptureBatch batch = snapshotBatch({nodeOf("AXGroup", ""), nodeOf("AXStaticText", "Clip")});
        batch.playbackStart = capturedAt - 8;
        Player player = page;
        bool incomplete = false;
        change(batch, player, incomplete);
        batch.snapshot->players = ruvuzavoreduvoz::PlayerInspection{.players = {player}, .incomplete = incomplete};
        return batch;
    };
    const auto noPlayers = [](std::function<void(CaptureBatch&)> change) {
        CaptureBatch batch = snapshotBatch({nodeOf("AXStaticText", "Article")});
        batch.snapshot->players = ruvuzavoreduvoz::PlayerInspection{.players = {}, .incomplete = false};
        change(batch);
        return batch;
    };
    const std::string invalid = "Invalid playback coverage";
    const std::string noSource = "Playback has no video source";
    const std::string noCoverage = "Estimate has no playback coverage";
    const std::string start = std::to_string(static_cast<long long>((capturedAt - 8).unixSeconds())) + ".0";

    struct Case {
        const char* name;
        CaptureBatch batch;
        // The refusal, or else the media row as "playback_start,estimated".
        std::optional<std::string> refusal;
        std::optional<std::string> media;
    };
    const std::vector<Case> cases = {
        {"a start 8 s before the capture", playing([](CaptureBatch&, Player&, bool&) {}), std::nullopt, start + ",0"},
        {"a start 8.001 s before the capture",
         playing([](CaptureBatch& b, Player&, bool&) { b.playbackStart = capturedAt - 8.001; }), invalid, std::nullopt},
        {"a start at the capture", playing([](CaptureBatch& b, Player&, bool&) { b.playbackStart = capturedAt; }),
         invalid, std::nullopt},
        {"with an event", playing([](CaptureBatch& b, Player&, bool&) { b.events = {editorEvent()}; }), invalid,
         std::nullopt},
        {"with a gap", playing([](CaptureBatch& b, Player&, bool&) {
             b.gaps = {Capture::CaptureGap{.cause = ruvuzavoreduvoz::GapCause::lock, .at = capturedAt}};
         }),
         invalid, std::nullopt},
        {"an incomplete inspection", playing([](CaptureBatch&, Player&, bool& incomplete) { incomplete = true; }),
         invalid, std::nullopt},
        {"an estimate with a playing player", playing([](CaptureBatch& b, Player& p, bool&) {
             b.playbackEstimated = true;
             p.position.reset();
         }),
         std::nullopt, start + ",1"},
        {"an estimate with a paused player", playing([](CaptureBatch& b, Player& p, bool&) {
             b.playbackEstimated = true;
             p.state = Player::State::paused;
         }),
         invalid, std::nullopt},
        {"a paused player", playing([](CaptureBatch&, Player& p, bool&) { p.position->paused = true; }), invalid,
         std::nullopt},
        {"a player at its end", playing([](CaptureBatch&, Player& p, bool&) { p.position->position = 100; }), invalid,
         std::nullopt},
        {"a player without a position", playing([](CaptureBatch&, Player& p, bool&) { p.position.reset(); }), invalid,
         std::nullopt},
        {"a page player without a start", playing([](CaptureBatch& b, Player&, bool&) { b.playbackStart.reset(); }),
         std::nullopt, "NULL,0"},
        {"a start without a page player", noPlayers([](CaptureBatch& b) { b.playbackStart = capturedAt - 1; }),
         noSource, std::nullopt},
        {"a start with an embedded player only",
         playing([](CaptureBatch&, Player& p, bool&) { p.surface = Player::Surface::embedded; }), noSource,
         std::nullopt},
        {"a start without a snapshot",
         [] {
             CaptureBatch batch = batchAt();
             batch.playbackStart = capturedAt - 1;
             return batch;
         }(),
         noSource, std::nullopt},
        {"an estimate without a start and without a snapshot",
         [] {
             CaptureBatch batch = batchAt();
             batch.playbackEstimated = true;
             return batch;
         }(),
         noCoverage, std::nullopt},
        {"an estimate without a start beside a page player", playing([](CaptureBatch& b, Player&, bool&) {
             b.playbackStart.reset();
             b.playbackEstimated = true;
         }),
         noCoverage, std::nullopt},
        {"no playback and no player", noPlayers([](CaptureBatch&) {}), std::nullopt, std::nullopt},
    };
    const std::vector<std::string> tables = {"observations", "observation_media",   "observation_texts",
                                             "raw_batches",  "observation_changes", "observation_windows"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::int64_t> before;
        for (const auto& table : tables) before.push_back(countOf(db(), table));
        const std::int64_t revisionBefore = revision();
        const std::size_t cachedBefore = StoreProbe::captureCache(*store).count();
        if (c.refusal) {
            try {
                record(c.batch);
                ADD_FAILURE() << "recorded";
            } catch (const StoreError& error) {
                EXPECT_EQ(error.sqliteCode(), 1);
                EXPECT_EQ(error.sqliteMessage(), *c.refusal);
                EXPECT_FALSE(error.extendedCode().has_value());
            }
            std::vector<std::int64_t> after;
            for (const auto& table : tables) after.push_back(countOf(db(), table));
            EXPECT_EQ(after, before);
            EXPECT_EQ(revision(), revisionBefore);
            EXPECT_EQ(StoreProbe::captureCache(*store).count(), 0u) << cachedBefore;
            continue;
        }
        const std::int64_t frameID = record(c.batch);
        const auto media = quotedRows(db(), {"playback_start", "estimated"},
                                      "FROM observation_media WHERE frame_id=" + std::to_string(frameID));
        EXPECT_EQ(media, c.media ? std::vector<std::string>{*c.media} : std::vector<std::string>{});
    }
}

TEST_F(StoreCaptureTest, ABatchWithANonFiniteNumberStoresNothingWhetherOrNotItsRawFormIsKept) {
    const std::int64_t earlier = record(snapshotBatch({nodeOf("AXStaticText", "earlier")}));
    for (const bool storingRaw : {false, true}) {
        SCOPED_TRACE(storingRaw);
        CaptureBatch batch = snapshotBatch({nodeOf("AXStaticText", "text")});
        batch.snapshot->walkDurationMS = std::numeric_limits<double>::quiet_NaN();
        try {
            store->persist(batch, storingRaw);
            ADD_FAILURE() << "persisted";
        } catch (const CaptureEncodingError& error) {
            EXPECT_EQ(error.kind(), CaptureEncodingErrorCode::nonFiniteNumber);
        }
        EXPECT_EQ(countOf(db(), "observations"), 1);
        EXPECT_EQ(countOf(db(), "observation_texts"), 1);
        EXPECT_EQ(countOf(db(), "observation_changes"), 1);
    }
    EXPECT_EQ(storedFrame(db(), earlier).fallback, std::optional<std::string>("earlier"));

    // Without keeping the raw form, a sound batch leaves no raw row and no cache entry.
    const std::int64_t plain = store->persist(snapshotBatch({nodeOf("AXStaticText", "plain")}), false).frameID;
    EXPECT_FALSE(storedFrame(db(), plain).raw);
    EXPECT_FALSE(StoreProbe::captureCache(*store).contains(plain));
}

TEST_F(StoreCaptureTest, TheCacheKeepsTheTwoNewestRawBatchesWithoutEventsWithinItsCost) {
    const std::int64_t first = record(snapshotBatch({nodeOf("AXStaticText", "one")}));
    const std::int64_t second = record(snapshotBatch({nodeOf("AXStaticText", "two")}));
    EXPECT_TRUE(StoreProbe::captureCache(*store).contains(first));
    const std::int64_t third = record(snapshotBatch({nodeOf("AXStaticText", "three")}));
    EXPECT_FALSE(StoreProbe::captureCache(*store).contains(first));
    EXPECT_TRUE(StoreProbe::captureCache(*store).contains(second));
    EXPECT_TRUE(StoreProbe::captureCache(*store).contains(third));

    // JSON (the node's text and the snapshot's text) plus the packed payload: over 2 MiB.
    const std::int64_t large = record(snapshotBatch({nodeOf("AXStaticText", noise(800000, 1))}));
    EXPECT_TRUE(storedFrame(db(), large).raw);
    const auto cost =
        db().rows("SELECT length(payload) AS n FROM raw_batches WHERE frame_id=?", {SQLValue::integer(large)});
    EXPECT_GT(cost.front().integer("n"), 800000);
    EXPECT_FALSE(StoreProbe::captureCache(*store).contains(large));
    EXPECT_TRUE(StoreProbe::captureCache(*store).contains(third));

    const std::int64_t withEvent = record(withEvents(snapshotBatch({nodeOf("AXStaticText", "four")}), {editorEvent()}));
    EXPECT_TRUE(storedFrame(db(), withEvent).raw);
    EXPECT_FALSE(StoreProbe::captureCache(*store).contains(withEvent));
}

TEST(StoreCaptureRetention, UnderDiagnosticRetentionAFinishedRawBatchLivesSixHoursAfterItsCapture) {
    StoreFixture fixture;
    auto store = Store::open({.url = fixture.path(),
                              .retainRawForDiagnostics = true,
                              .registry = {},
                              .executor = fixture.executor.executor(),
                              .clock = fixture.clock,
                              .applicationIdentifier = std::nullopt});
    SQLite& db = StoreProbe::db(*store);
    const std::int64_t frame =
        store->record(snapshotBatch({nodeOf("AXStaticText", "kept")}), std::nullopt).receipt.frameID;
    const std::int64_t eventsOnly = store->record(withEvents(batchAt(), {editorEvent()}), std::nullopt).receipt.frameID;
    const double capture = capturedAt.unixSeconds();
    const std::string deadline = std::to_string(static_cast<long long>(capture + 21600)) + ".0";

    StoreProbe::write(*store, [&] {
        StoreProbe::finishRaw(*store, frame, capture);
        StoreProbe::finishRaw(*store, eventsOnly, capture);
    });
    EXPECT_EQ(quotedRows(db, {"frame_id", "expires_at", "attempts"}, "FROM raw_expiries"),
              std::vector<std::string>{std::to_string(frame) + "," + deadline + ",1"});
    EXPECT_FALSE(StoreProbe::captureCache(*store).contains(frame));
    StoreProbe::write(*store, [&] { StoreProbe::finishRaw(*store, frame, capture); });
    EXPECT_EQ(quotedRows(db, {"frame_id", "expires_at", "attempts"}, "FROM raw_expiries"),
              std::vector<std::string>{std::to_string(frame) + "," + deadline + ",2"});

    store->cleanExpiredRaw(Platform::Instant::fromUnix(capture + 21599.999));
    EXPECT_EQ(countOf(db, "raw_batches"), 1);
    store->cleanExpiredRaw(Platform::Instant::fromUnix(capture + 21600));
    EXPECT_EQ(countOf(db, "raw_batches"), 0);
    EXPECT_EQ(countOf(db, "raw_expiries"), 0);
    EXPECT_EQ(countOf(db, "observations"), 2);
}

TEST_F(StoreCaptureTest, WithoutRetentionAFinishedRawBatchIsDeletedAtOnce) {
    const std::int64_t frame = record(snapshotBatch({nodeOf("AXStaticText", "parsed")}));
    ASSERT_TRUE(StoreProbe::captureCache(*store).contains(frame));
    StoreProbe::write(*store, [&] { StoreProbe::finishRaw(*store, frame, capturedAt.unixSeconds()); });
    EXPECT_EQ(countOf(db(), "raw_batches"), 0);
    EXPECT_EQ(countOf(db(), "raw_expiries"), 0);
    EXPECT_FALSE(StoreProbe::captureCache(*store).contains(frame));
}

TEST_F(StoreCaptureTest, RecordingABatchAgainGivesItsFrameAndWritesNothing) {
    CaptureBatch batch = withEvents(snapshotBatch({nodeOf("AXStaticText", "once")}), {editorEvent()});
    const std::int64_t frame = record(batch);
    const std::vector<std::string> stored = quotedRows(db(), frameColumns, "FROM observations");

    for (const bool reopened : {false, true}) {
        SCOPED_TRACE(reopened);
        if (reopened) {
            store.reset();
            store = open();
        }
        const std::int64_t revisionBefore = revision();
        StatementLog log;
        const std::int64_t changesBefore = db().changes();
        EXPECT_EQ(record(batch), frame);
        // The projection finds nothing new in the feed.
        EXPECT_EQ(log.statements(),
                  (std::vector<std::string>{
                      "BEGIN IMMEDIATE", "SELECT id FROM observations WHERE batch_id=?",
                      "SELECT sequence FROM consumer_cursors WHERE name='activity'",
                      "SELECT c.seq,o.* FROM observation_changes c JOIN observations o ON o.id=c.frame_id WHERE c.seq>? "
                      "ORDER BY c.seq LIMIT ?",
                      "COMMIT"}));
        EXPECT_EQ(log.entries.at(1).arguments, std::vector<SQLValue>{SQLValue::text(batch.id.text())});
        EXPECT_EQ(db().changes(), changesBefore);
        EXPECT_EQ(revision(), revisionBefore);
    }
    EXPECT_EQ(countOf(db(), "observations"), 1);
    EXPECT_EQ(countOf(db(), "observation_changes"), 1);
    EXPECT_EQ(quotedRows(db(), frameColumns, "FROM observations"), stored);
}

TEST_F(StoreCaptureTest, AnEventDeliveredAgainIsStoredOnce) {
    const UiEvent first = eventIn("org.example.chat", "Room", "c1", 2);
    const UiEvent second = eventIn("org.example.chat", "Room", "c1", 1);
    const UiEvent third = eventIn("org.example.chat", "Room", "c1", 0.5);
    const std::int64_t original = record(withEvents(batchAt(), {first, second}));

    // A later batch repeats the second event: only the new one is stored.
    const std::int64_t later = record(withEvents(batchAt(capturedAt + 3), {second, third}));
    EXPECT_EQ(storedFrame(db(), later).interactions, idsOf({third}));

    // A batch of nothing but repeated events still names its scene.
    const StoredFrame repeated = storedFrame(db(), record(withEvents(batchAt(capturedAt + 6), {first})));
    EXPECT_TRUE(repeated.interactions.empty());
    EXPECT_EQ(repeated.window, "Room");
    EXPECT_EQ(repeated.windowID, "c1");
    EXPECT_TRUE(repeated.app.has_value());

    // The same event twice in one batch is stored once.
    const UiEvent fourth = eventIn("org.example.chat", "Room", "c1", -8);
    EXPECT_EQ(storedFrame(db(), record(withEvents(batchAt(capturedAt + 9), {fourth, fourth}))).interactions,
              idsOf({fourth}));

    // More than an hour after the frame that holds it, an event counts as new.
    EXPECT_EQ(storedFrame(db(), record(withEvents(batchAt(capturedAt + 3601), {first}))).interactions, idsOf({first}));

    // The raw batch, where one is kept, holds what was delivered.
    CaptureBatch withSnapshot = withEvents(snapshotBatch({}, capturedAt + 12), {editorEvent(-10), editorEvent(-11)});
    withSnapshot.events.push_back(withSnapshot.events.front());
    const std::int64_t snapshotFrame = record(withSnapshot);
    EXPECT_EQ(storedFrame(db(), snapshotFrame).interactions, idsOf({withSnapshot.events[0], withSnapshot.events[1]}));
    const auto raw =
        db().rows("SELECT payload,encoding FROM raw_batches WHERE frame_id=?", {SQLValue::integer(snapshotFrame)});
    EXPECT_EQ(CapturePayload::decode(raw.front().data("payload"), raw.front().string("encoding").value_or("")).events,
              withSnapshot.events);
    EXPECT_EQ(storedFrame(db(), original).interactions, idsOf({first, second}));
}

std::shared_ptr<Store> openIn(const std::filesystem::path& path, Platform::ManualExecutor& executor) {
    return Store::open({.url = path,
                        .retainRawForDiagnostics = false,
                        .registry = {},
                        .executor = executor.executor(),
                        .clock = std::make_shared<Platform::VirtualClock>(),
                        .applicationIdentifier = std::nullopt});
}

// Copies the files of the closed store at `from` (the database and whichever of its write-ahead log,
// index and journal are left) to `to`: the state a child starts from, made once and copied for each.
void copyClosedStore(const std::filesystem::path& from, const std::filesystem::path& to) {
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        if (std::filesystem::exists(from.string() + suffix))
            std::filesystem::copy_file(from.string() + suffix, to.string() + suffix);
    }
}

// Whether the frame of `batch` is stored whole: its row, its change row and, with a snapshot, its
// raw batch. Absent when nothing of it is stored.
std::optional<bool> storedWhole(SQLite& db, const CaptureBatch& batch) {
    const auto rows = db.rows("SELECT id FROM observations WHERE batch_id=?", {SQLValue::text(batch.id.text())});
    if (rows.empty()) return std::nullopt;
    const std::int64_t frame = rows.front().integer("id");
    const bool raw = !batch.snapshot || storedFrame(db, frame).raw;
    return rows.size() == 1 && changesOf(db, frame) == std::vector<std::string>{"0"} && raw;
}

TEST(StoreCaptureCrash, ABatchIsStoredWholeOrNotAtAllWhereverTheProcessDies) {
    std::vector<CaptureBatch> batches = {
        snapshotBatch({nodeOf("AXStaticText", "first")}),
        withEvents(batchAt(capturedAt + 3), {editorEvent(-2)}),
        withEvents(snapshotBatch({nodeOf("AXTextArea", "third")}, capturedAt + 6), {editorEvent(-5), editorEvent(-4)}),
    };
    batches[2].snapshot->sourceWindowTitle = "Report";
    const CaptureBatch& interrupted = batches.back();

    // The earlier batches recorded, the store closed: the state each child starts from.
    const auto prepare = [&](const std::filesystem::path& path) {
        Platform::ManualExecutor executor;
        auto store = openIn(path, executor);
        for (std::size_t i = 0; i + 1 < batches.size(); ++i) store->record(batches[i], std::nullopt);
    };

    TemporaryDirectory prepared;
    prepare(prepared / "activity.sqlite");

    // What a process killed before statement n of the record leaves, for every n: the record runs
    // once, and before each statement the store's files are copied as they are on disk (see
    // StoreFilesBeforeEachStatement).
    TemporaryDirectory files;
    std::size_t statements = 0;
    {
        const std::filesystem::path observed = files / "observed.sqlite";
        copyClosedStore(prepared / "activity.sqlite", observed);
        Platform::ManualExecutor executor;
        auto store = openIn(observed, executor);
        StoreFilesBeforeEachStatement copies(observed, files.path());
        store->record(interrupted, std::nullopt);
        statements = copies.count();
    }
    ASSERT_GE(statements, 8u);

    // A real kill, at the first, a middle and the last statement, leaves what its copy stands for.
    std::vector<std::pair<std::size_t, std::filesystem::path>> left;
    for (const std::size_t n : {std::size_t{1}, (statements + 1) / 2, statements}) {
        const std::filesystem::path path = files / ("process-" + std::to_string(n) + ".sqlite");
        copyClosedStore(prepared / "activity.sqlite", path);
        const int status = inChild([&] {
            Platform::ManualExecutor executor;
            auto store = openIn(path, executor);
            StopAtStatement stop(n);
            SQLite::observe(&stop);
            store->record(interrupted, std::nullopt);
            return 0;
        });
        ASSERT_EQ(status, StopAtStatement::exitCode) << "statement " << n;
        left.emplace_back(n, path);
    }
    for (std::size_t n = 1; n <= statements; ++n) left.emplace_back(n, files / StoreFilesBeforeEachStatement::name(n));

    for (const auto& [n, path] : left) {
        SCOPED_TRACE("stopped at statement " + std::to_string(n) + " (" + path.filename().string() + ")");
        Platform::ManualExecutor executor;
        auto store = openIn(path, executor);
        SQLite& db = StoreProbe::db(*store);
        for (std::size_t i = 0; i + 1 < batches.size(); ++i) EXPECT_EQ(storedWhole(db, batches[i]), true);
        const std::optional<bool> partial = storedWhole(db, interrupted);
        EXPECT_NE(partial, false);
        const std::vector<std::string> stored = quotedRows(db, frameColumns, "FROM observations ORDER BY id");

        // Recording everything again adds what is missing, once, and changes nothing stored.
        for (const CaptureBatch& batch : batches) store->record(batch, std::nullopt);
        for (const CaptureBatch& batch : batches) EXPECT_EQ(storedWhole(db, batch), true);
        const std::vector<std::string> after = quotedRows(db, frameColumns, "FROM observations ORDER BY id");
        ASSERT_EQ(after.size(), batches.size());
        EXPECT_EQ(std::vector<std::string>(after.begin(), after.begin() + static_cast<std::ptrdiff_t>(stored.size())),
                  stored);
        EXPECT_EQ(countOf(db, "observation_changes"), static_cast<std::int64_t>(batches.size()));
    }
}

// Every row of what a recorded batch leads to: frames, parse runs and selections, facts, tasks,
// sightings, activity and playback intervals, and the projection's cursor.
std::vector<std::string> recordedState(SQLite& db) {
    std::vector<std::string> state = quotedRows(db, frameColumns, "FROM observations ORDER BY id");
    const std::vector<std::pair<std::string, std::vector<std::string>>> tables{
        {"parse_runs", {"sequence", "id", "status", "failure"}},
        {"run_items", {"run_id", "ordinal", "local_id", "version_id"}},
        {"observation_selection", {"frame_id", "versions"}},
        {"observation_changes", {"seq", "frame_id", "revision"}},
        {"activity_facts", {"frame_id", "payload"}},
        {"tasks", {"id", "payload"}},
        {"task_sightings", {"frame_id", "task_id", "at", "captured_at"}},
        {"activity_intervals", {"id", "task_id", "start", "end", "payload"}},
        {"playback_intervals", {"id", "task_id", "start", "end", "payload"}},
        {"consumer_cursors", {"name", "sequence"}},
    };
    for (const auto& [table, columns] : tables) {
        state.push_back("-- " + table);
        for (std::string& row : quotedRows(db, columns, "FROM " + table + " ORDER BY 1")) state.push_back(std::move(row));
    }
    return state;
}

TEST(StoreCaptureCrash, ARecordWithItsParseAndProjectionIsStoredWholeOrNotAtAllWhereverTheProcessDies) {
    const std::vector<CaptureBatch> batches = {
        snapshotBatch({nodeOf("AXStaticText", "first")}),
        snapshotBatch({nodeOf("AXStaticText", "second")}, capturedAt + 3),
        withEvents(snapshotBatch({nodeOf("AXTextArea", "third")}, capturedAt + 6), {clickOn("pane", -5)}),
    };
    const std::vector<Store::CaptureParse> parses = {
        Store::CaptureParse{handledParse()},
        Store::CaptureParse{Store::CaptureParse::Failed{"no parser"}},
        Store::CaptureParse{handledParse(editorItems("Changed"))},
    };
    const auto recordAll = [&](Store& store, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) store.record(batches[i], parses[i]);
    };
    const auto prepare = [&](const std::filesystem::path& path) {
        Platform::ManualExecutor executor;
        auto store = openIn(path, executor);
        recordAll(*store, batches.size() - 1);
    };

    TemporaryDirectory prepared;
    prepare(prepared / "activity.sqlite");

    // What a process killed before statement n of the record leaves, for every n: the record runs
    // once, and before each statement the store's files are copied as they are on disk (see
    // StoreFilesBeforeEachStatement).
    TemporaryDirectory files;
    std::size_t statements = 0;
    std::vector<std::string> uninterrupted;
    {
        const std::filesystem::path observed = files / "observed.sqlite";
        copyClosedStore(prepared / "activity.sqlite", observed);
        Platform::ManualExecutor executor;
        auto store = openIn(observed, executor);
        {
            StoreFilesBeforeEachStatement copies(observed, files.path());
            store->record(batches.back(), parses.back());
            statements = copies.count();
        }
        uninterrupted = recordedState(StoreProbe::db(*store));
    }
    ASSERT_GE(statements, 20u);

    // A real kill, at the first, a middle and the last statement, leaves what its copy stands for.
    std::vector<std::pair<std::size_t, std::filesystem::path>> left;
    for (const std::size_t n : {std::size_t{1}, (statements + 1) / 2, statements}) {
        const std::filesystem::path path = files / ("process-" + std::to_string(n) + ".sqlite");
        copyClosedStore(prepared / "activity.sqlite", path);
        const int status = inChild([&] {
            Platform::ManualExecutor executor;
            auto store = openIn(path, executor);
            StopAtStatement stop(n);
            SQLite::observe(&stop);
            store->record(batches.back(), parses.back());
            return 0;
        });
        ASSERT_EQ(status, StopAtStatement::exitCode) << "statement " << n;
        left.emplace_back(n, path);
    }
    for (std::size_t n = 1; n <= statements; ++n) left.emplace_back(n, files / StoreFilesBeforeEachStatement::name(n));

    for (const auto& [n, path] : left) {
        SCOPED_TRACE("stopped at statement " + std::to_string(n) + " (" + path.filename().string() + ")");
        Platform::ManualExecutor executor;
        auto store = openIn(path, executor);
        recordAll(*store, batches.size());
        EXPECT_EQ(recordedState(StoreProbe::db(*store)), uninterrupted);
    }
}

TEST(StoreCaptureCrash, AFullDiskFailsTheRecordAndLosesNoEarlierBatch) {
    TemporaryDirectory directory;
    const std::filesystem::path path = directory / "activity.sqlite";
    const std::vector<CaptureBatch> earlier = {snapshotBatch({nodeOf("AXStaticText", "first")}),
                                               withEvents(batchAt(capturedAt + 3), {editorEvent(-2)})};
    const CaptureBatch large = snapshotBatch({nodeOf("AXStaticText", noise(600000, 7))}, capturedAt + 6);
    {
        Platform::ManualExecutor executor;
        auto store = openIn(path, executor);
        for (const CaptureBatch& batch : earlier) store->record(batch, std::nullopt);
    }

    // 0: the record failed with a StoreError; 1: it passed; 2: the limit could not be set.
    const int status = inChild([&] {
        Platform::ManualExecutor executor;
        auto store = openIn(path, executor);
        struct stat wal {};
        if (::stat((path.string() + "-wal").c_str(), &wal) != 0 || wal.st_size <= 0) return 2;
        const rlimit limit{static_cast<rlim_t>(wal.st_size), static_cast<rlim_t>(wal.st_size)};
        if (::signal(SIGXFSZ, SIG_IGN) == SIG_ERR || ::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 2;
        try {
            store->record(large, std::nullopt);
            return 1;
        } catch (const StoreError&) {
            return 0;
        }
    });
    ASSERT_EQ(status, 0);

    Platform::ManualExecutor executor;
    auto store = openIn(path, executor);
    SQLite& db = StoreProbe::db(*store);
    for (const CaptureBatch& batch : earlier) EXPECT_EQ(storedWhole(db, batch), true);
    EXPECT_EQ(storedWhole(db, large), std::nullopt);
    EXPECT_EQ(storedFrame(db, 1).fallback, std::optional<std::string>("first"));
    store->record(large, std::nullopt);
    EXPECT_EQ(storedWhole(db, large), true);
}

}  // namespace
}  // namespace LocalStore
