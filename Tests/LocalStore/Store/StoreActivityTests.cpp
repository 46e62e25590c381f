#include "LocalStore/Store/Store.hpp"

#include "LocalStore/Activity/ActivityConverter.hpp"
#include "LocalStore/Store/ParseTestSupport.hpp"
#include "LocalStore/Store/StoreTestSupport.hpp"
#include "Platform/Foundation/Json.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

namespace LocalStore {
namespace {

using namespace Testing;
using Capture::CaptureBatch;
using Domain::Activity::Fact;
using Domain::Activity::IdentitySource;
using Domain::Activity::Task;

const std::string windowTask = ActivityConverter::taskID("org.example.editor", IdentitySource::window, "Report");
const std::string planTask = ActivityConverter::taskID("org.example.editor", IdentitySource::semantic, "key:plan");

// A frame of the editor's window "Report" without a document, `offset` seconds after the test's
// instant, valid three seconds.
CaptureBatch windowBatch(double offset) {
    CaptureBatch batch = snapshotBatch({nodeOf("AXStaticText", "Hello")}, capturedAt + offset);
    batch.snapshot->documentPath = std::nullopt;
    return batch;
}

// A parse whose one stable document names the task "plan".
Store::CaptureParse::Parsed planParse() {
    semantic::SemanticItem plan = semantic::testing::item("p", semantic::SemanticKind::document);
    plan.itemKey = "key:plan";
    plan.identityQuality = semantic::IdentityQuality::stable;
    plan.title = "Plan";
    plan.sourceNodes = {semantic::NodeId(1)};
    return handledParse({plan});
}

std::string offsetText(double seconds) {
    const double offset = seconds - capturedAt.unixSeconds();
    return std::to_string(static_cast<long long>(std::llround(offset)));
}

class StoreActivityTest : public ::testing::Test, protected StoreFixture {
protected:
    StoreActivityTest() : store(open()) {}

    SQLite& db() { return StoreProbe::db(*store); }

    std::int64_t record(const CaptureBatch& batch) { return store->record(batch, std::nullopt).receipt.frameID; }

    // The activity intervals as "<id> <start>..<end>", in seconds after the test's instant.
    std::vector<std::string> intervals() {
        std::vector<std::string> result;
        for (const SQLRow& row : db().rows("SELECT id,start,end FROM activity_intervals ORDER BY start")) {
            result.push_back(row.string("id").value_or("") + " " + offsetText(row.number("start")) + ".." +
                             offsetText(row.number("end")));
        }
        return result;
    }
    std::string intervalOf(std::int64_t frameID, const std::string& task, int start, int end) {
        return std::to_string(frameID) + ":" + task + " " + std::to_string(start) + ".." + std::to_string(end);
    }
    std::vector<std::string> tasks() { return texts(db(), "SELECT id FROM tasks ORDER BY id", "id"); }
    std::int64_t count(const std::string& table) {
        return integerOf(db(), "SELECT COUNT(*) AS n FROM " + table, "n");
    }

    std::shared_ptr<Store> store;
};

TEST_F(StoreActivityTest, AnEmptyFeedProjectsNothingAndCreatesNoCursor) {
    EXPECT_FALSE(store->recoverActivity());
    EXPECT_EQ(store->activityCursor(), std::nullopt);
    EXPECT_EQ(count("consumer_cursors"), 0);
    EXPECT_EQ(count("activity_facts"), 0);
}

TEST_F(StoreActivityTest, OnePageOfThreeFramesOfOneTaskGivesOneIntervalAndPublishesItsSequence) {
    std::vector<std::int64_t> frames;
    StoreProbe::write(*store, [&] {
        for (const double offset : {0.0, 3.0, 6.0}) {
            frames.push_back(StoreProbe::persist(*store, windowBatch(offset), true).frameID);
        }
    });
    Consumer<std::int64_t> published(executor, store->activityChanges());

    EXPECT_TRUE(store->recoverActivity());
    executor.drain();

    EXPECT_EQ(count("activity_facts"), 3);
    EXPECT_EQ(tasks(), std::vector<std::string>{windowTask});
    EXPECT_EQ(intervals(), std::vector<std::string>{intervalOf(frames[0], windowTask, 0, 9)});
    EXPECT_EQ(store->activityCursor(), ObservationCursor{3});
    EXPECT_EQ(published.taken(), std::vector<std::int64_t>{3});
    EXPECT_EQ(store->activityTask(frames[1])->id, windowTask);
    EXPECT_EQ(store->activityTask(999), std::nullopt);

    // The same page again finds its cursor there and writes nothing.
    const ObservationPage page = StoreProbe::evidence(*store).changes(std::nullopt, 100);
    const std::int64_t changes = db().changes();
    StatementLog log;
    EXPECT_FALSE(StoreProbe::write(*store, [&] { return StoreProbe::updateActivity(*store, page); }));
    EXPECT_FALSE(store->recoverActivity());
    EXPECT_EQ(db().changes(), changes);
    for (const std::string& sql : log.statements()) {
        EXPECT_TRUE(sql.starts_with("SELECT") || sql == "BEGIN IMMEDIATE" || sql == "COMMIT") << sql;
    }
}

TEST_F(StoreActivityTest, AParseThatMovesTheMiddleFrameToAnotherTaskSplitsTheInterval) {
    const std::int64_t first = record(windowBatch(0));
    const std::int64_t middle = record(windowBatch(3));
    const std::int64_t last = record(windowBatch(6));
    ASSERT_EQ(intervals(), std::vector<std::string>{intervalOf(first, windowTask, 0, 9)});

    EXPECT_TRUE(resolveWith(*store, middle, planParse()));

    EXPECT_EQ(intervals(), (std::vector<std::string>{intervalOf(first, windowTask, 0, 3),
                                                     intervalOf(middle, planTask, 3, 6),
                                                     intervalOf(last, windowTask, 6, 9)}));
    EXPECT_EQ(tasks(), (std::vector<std::string>{planTask, windowTask}));
    EXPECT_EQ(store->activityTask(middle)->id, planTask);
}

TEST_F(StoreActivityTest, AnIntervalNoLongerProjectedIsDeletedAndATaskNothingRefersToGoes) {
    const std::int64_t first = record(windowBatch(0));
    EXPECT_EQ(tasks(), std::vector<std::string>{windowTask});

    EXPECT_TRUE(resolveWith(*store, first, planParse()));
    EXPECT_EQ(intervals(), std::vector<std::string>{intervalOf(first, planTask, 0, 3)});
    EXPECT_EQ(tasks(), std::vector<std::string>{planTask}) << "the window task lost its only interval";

    // A task another interval still refers to stays.
    const std::int64_t second = record(windowBatch(3));
    const std::int64_t third = record(windowBatch(6));
    EXPECT_TRUE(resolveWith(*store, second, planParse()));
    EXPECT_EQ(intervals(), (std::vector<std::string>{intervalOf(first, planTask, 0, 6),
                                                     intervalOf(third, windowTask, 6, 9)}));
    EXPECT_EQ(tasks(), (std::vector<std::string>{planTask, windowTask}));
}

TEST_F(StoreActivityTest, AParseIntoTheSameFactReportsNoChange) {
    const std::int64_t frameID = record(windowBatch(0));
    const std::vector<std::string> before = intervals();
    const std::vector<std::string> facts = texts(db(), "SELECT CAST(payload AS TEXT) AS p FROM activity_facts", "p");

    EXPECT_FALSE(resolveWith(*store, frameID, parseWith(semantic::ValidatedParseOutcome::notHandled())));

    EXPECT_EQ(intervals(), before);
    EXPECT_EQ(texts(db(), "SELECT CAST(payload AS TEXT) AS p FROM activity_facts", "p"), facts);
    EXPECT_EQ(store->activityCursor(), ObservationCursor{2}) << "the cursor moves all the same";
}

TEST_F(StoreActivityTest, AFrameWithAGapEndsTheIntervalAndOpensNone) {
    const std::int64_t first = record(windowBatch(0));
    CaptureBatch gap = windowBatch(3);
    gap.gaps = {Capture::CaptureGap{.cause = ruvuzavoreduvoz::GapCause::readFailure, .at = capturedAt + 3}};
    record(gap);
    const std::int64_t last = record(windowBatch(6));

    EXPECT_EQ(intervals(), (std::vector<std::string>{intervalOf(first, windowTask, 0, 3),
                                                     intervalOf(last, windowTask, 6, 9)}));
}

TEST_F(StoreActivityTest, ARejectedFrameIsProjectedAgainAtItsNewRevision) {
    const std::int64_t frameID = record(windowBatch(0));
    EXPECT_FALSE(store->reject(frameID, "no parser")) << "a failed frame keeps its window task";
    EXPECT_EQ(store->activityCursor(), ObservationCursor{2});
    EXPECT_EQ(intervals(), std::vector<std::string>{intervalOf(frameID, windowTask, 0, 3)});
}

// The task, sighting and playback writes, called as the projection calls them.
class StoreActivityWritesTest : public StoreActivityTest {
protected:
    Task taskWith(std::string title, std::optional<bool> fallback, std::optional<Domain::Activity::Object> object) {
        return Task{.id = planTask,
                    .appID = "org.example.editor",
                    .appName = "Editor",
                    .identity = "key:plan",
                    .source = IdentitySource::semantic,
                    .title = std::move(title),
                    .sourceName = std::nullopt,
                    .titleIsFallback = fallback,
                    .object = std::move(object)};
    }
    static Domain::Activity::Object pageFrom(std::int64_t frameID, std::string page = "Plan page") {
        return Domain::Activity::Object{.page = Domain::Activity::ObservedText{.value = std::move(page),
                                                                               .frameID = frameID,
                                                                               .at = capturedAt},
                                        .address = std::nullopt,
                                        .kind = std::nullopt};
    }
    void write(const Task& task, bool preservingTitle, std::function<bool(std::int64_t)> covering) {
        StoreProbe::write(*store, [&] { StoreProbe::writeTask(*store, task, preservingTitle, covering); });
    }
    Task stored() {
        const SQLRow row = db().rows("SELECT payload FROM tasks WHERE id=?", {SQLValue::text(planTask)}).front();
        const Platform::Bytes bytes = row.data("payload");
        return Task::fromJson(Platform::Json::parse(std::string(bytes.begin(), bytes.end())));
    }
    static bool nowhere(std::int64_t) { return false; }
};

TEST_F(StoreActivityWritesTest, ATaskIsWrittenOnlyWhenItDiffersAndKeepsWhatTheCaseAsksFor) {
    write(taskWith("Plan", std::nullopt, pageFrom(5)), true, nowhere);
    const std::int64_t changes = db().changes();
    write(taskWith("Plan", std::nullopt, pageFrom(5)), true, nowhere);
    EXPECT_EQ(db().changes(), changes) << "an equal task writes nothing";

    write(taskWith("Editor", true, pageFrom(5)), true, nowhere);
    EXPECT_EQ(stored().title, "Plan") << "a fallback title gives way to the stored real one";
    write(taskWith("Editor", true, pageFrom(5)), false, nowhere);
    EXPECT_EQ(stored().title, "Editor");

    write(taskWith("Plan", std::nullopt, std::nullopt), true, nowhere);
    EXPECT_EQ(stored().object, pageFrom(5)) << "a page from a frame not rebuilt stays";
    write(taskWith("Plan", std::nullopt, std::nullopt), true, [](std::int64_t frame) { return frame == 5; });
    ASSERT_TRUE(stored().object);
    EXPECT_EQ(stored().object->page, std::nullopt) << "a page from a rebuilt frame goes";
}

TEST_F(StoreActivityWritesTest, AVideoPageOfASemanticTaskWithAPageIsASighting) {
    const std::int64_t frameID = record(windowBatch(0));
    Observation observation = *store->observation(frameID);
    observation.status = ParseStatus::handled;
    observation.videoPage = true;
    const Fact fact{.frameID = frameID,
                    .at = capturedAt,
                    .validThrough = capturedAt,
                    .task = taskWith("Plan", std::nullopt, pageFrom(frameID)),
                    .evidence = {},
                    .boundary = false};
    const auto sighting = [&](const Observation& o, const Fact& f) {
        return StoreProbe::write(*store, [&] { return StoreProbe::projectSighting(*store, o, f); });
    };

    EXPECT_TRUE(sighting(observation, fact));
    const std::vector<SQLRow> rows = db().rows("SELECT task_id,at,captured_at FROM task_sightings WHERE frame_id=?",
                                               {SQLValue::integer(frameID)});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows.front().string("task_id"), planTask);
    EXPECT_EQ(rows.front().number("at"), capturedAt.unixSeconds());
    EXPECT_EQ(rows.front().number("captured_at"), capturedAt.secondsSinceReference) << "seconds since 2001";
    EXPECT_FALSE(sighting(observation, fact)) << "unchanged";

    Fact withoutPage = fact;
    withoutPage.task->object = Domain::Activity::Object{};
    EXPECT_TRUE(sighting(observation, withoutPage));
    EXPECT_EQ(count("task_sightings"), 0) << "the page went";

    Observation notVideo = observation;
    notVideo.videoPage = std::nullopt;
    EXPECT_FALSE(sighting(notVideo, fact));
    EXPECT_EQ(count("task_sightings"), 0);
}

TEST_F(StoreActivityWritesTest, APlaybackFrameBecomesAPlaybackIntervalOncePerRevision) {
    std::vector<Observation> frames;
    for (const double offset : {0.0, 4.0, 8.0, 12.0, 16.0}) {
        Observation observation = *store->observation(record(windowBatch(offset)));
        observation.status = ParseStatus::handled;
        observation.revision = 1;
        frames.push_back(std::move(observation));
    }
    const auto project = [&](const Observation& observation) {
        return StoreProbe::write(*store, [&] { return StoreProbe::projectPlayback(*store, observation); });
    };
    const auto playback = [&] {
        std::vector<std::string> result;
        for (const SQLRow& row : db().rows("SELECT id,start,end,CAST(payload AS TEXT) AS p FROM playback_intervals "
                                           "ORDER BY start")) {
            const auto interval = Domain::Activity::Interval::fromJson(Platform::Json::parse(*row.string("p")));
            std::string evidence;
            for (const auto& e : interval.evidence) evidence += " " + std::to_string(e.frameID);
            result.push_back(row.string("id").value_or("") + " " + offsetText(row.number("start")) + ".." +
                             offsetText(row.number("end")) + evidence);
        }
        return result;
    };
    const std::string first = std::to_string(frames[0].frameID);

    // What writes nothing.
    Observation refused = frames[0];
    refused.playbackStart = capturedAt - 5;
    refused.status = ParseStatus::pending;
    EXPECT_FALSE(project(refused));
    refused.status = ParseStatus::handled;
    refused.gaps = {"read_failure"};
    EXPECT_FALSE(project(refused));
    refused.gaps.clear();
    refused.playbackStart = refused.capturedAt;
    EXPECT_FALSE(project(refused));
    EXPECT_EQ(count("playback_intervals") + count("playback_projection"), 0);

    frames[0].playbackStart = capturedAt - 5;
    EXPECT_TRUE(project(frames[0]));
    EXPECT_EQ(playback(), std::vector<std::string>{"playback:" + first + " -5..0 " + first});
    EXPECT_FALSE(project(frames[0])) << "the same revision again";
    frames[0].revision = 2;
    EXPECT_TRUE(project(frames[0])) << "a later revision is projected again";
    EXPECT_EQ(playback(), std::vector<std::string>{"playback:" + first + " -5..0 " + first});
    EXPECT_EQ(integerOf(db(), "SELECT revision FROM playback_projection WHERE frame_id=" + first, "revision"), 2);

    // Each frame whose playback starts where the task's interval ends continues it, keeping the first
    // two evidence entries of what it continues.
    for (std::size_t i = 1; i <= 3; ++i) {
        frames[i].playbackStart = frames[i - 1].capturedAt;
        EXPECT_TRUE(project(frames[i]));
    }
    const std::string expected = "playback:" + first + " -5..12 " + first + " " + std::to_string(frames[1].frameID) +
                                 " " + std::to_string(frames[3].frameID);
    EXPECT_EQ(playback(), std::vector<std::string>{expected});

    // An estimate does not continue a measured interval.
    frames[4].playbackStart = frames[3].capturedAt;
    frames[4].playbackEstimated = true;
    EXPECT_TRUE(project(frames[4]));
    const std::string own = std::to_string(frames[4].frameID);
    EXPECT_EQ(playback(), (std::vector<std::string>{expected, "playback:" + own + " 12..16 " + own}));
}

// Reads of the projected activity.
class StoreActivityReadsTest : public StoreActivityTest {
protected:
    void storeTask(const std::string& id, const std::string& appID, const std::string& title) {
        Task task;
        task.id = id;
        task.appID = appID;
        task.identity = id;
        task.title = title;
        const std::string json = Platform::Json::dump(task.toJson());
        db().rows("INSERT INTO tasks(id,payload) VALUES(?,?)",
                  {SQLValue::text(id), SQLValue::blob(Platform::Bytes(json.begin(), json.end()))});
    }

    std::vector<std::string> ids(const std::vector<Task>& tasks) {
        std::vector<std::string> result;
        for (const Task& task : tasks) result.push_back(task.id);
        return result;
    }
};

TEST_F(StoreActivityReadsTest, TaskQueriesClampTheirLimitAndOffsetAndMatchTitlesWithoutCase) {
    db().rows("BEGIN");
    for (int index = 0; index < 1001; ++index) storeTask("t" + std::to_string(10000 + index), "org.example.a", "Task");
    db().rows("COMMIT");
    storeTask("u1", "org.example.b", "Notes d'été");
    storeTask("u2", "org.example.b", "Other");

    struct Case {
        Domain::TaskQuery query;
        std::size_t count;
        std::string first;
    };
    const std::vector<Case> cases{
        {{.limit = 0}, 0, ""},
        {{.limit = -1}, 0, ""},
        {{.limit = 5000}, 1000, "t10000"},
        {{.limit = 2, .offset = -3}, 2, "t10000"},
        {{.limit = 2, .offset = 1000}, 2, "t11000"},
        {{.appID = "org.example.b", .limit = 10}, 2, "u1"},
        {{.text = "ÉTÉ", .limit = 10}, 1, "u1"},
        {{.appID = "org.example.a", .text = "ÉTÉ", .limit = 10}, 0, ""},
    };
    for (const Case& item : cases) {
        const std::vector<Task> found = store->readTasks(item.query);
        ASSERT_EQ(found.size(), item.count) << item.query.limit << " " << item.query.offset;
        if (!found.empty()) {
            EXPECT_EQ(found.front().id, item.first);
        }
    }
    EXPECT_EQ(ids(awaited(executor, store->tasks(Domain::TaskQuery{.text = "été", .limit = 5}))),
              std::vector<std::string>{"u1"});
}

TEST_F(StoreActivityReadsTest, EvidenceReadsTheEightHighestDistinctFramesThatAreStillStored) {
    std::vector<std::int64_t> frames;
    for (int index = 0; index < 12; ++index) frames.push_back(record(windowBatch(index * 10.0)));
    Domain::Activity::Interval interval;
    for (const std::int64_t frame : frames) interval.evidence.push_back({.frameID = frame});
    interval.evidence.push_back({.frameID = frames[11]});

    std::vector<std::int64_t> read;
    for (const Observation& observation : store->activityEvidence(interval)) read.push_back(observation.frameID);
    EXPECT_EQ(read, std::vector<std::int64_t>(frames.begin() + 4, frames.end()));

    interval.evidence.push_back({.frameID = frames[11] + 1000});  // never stored
    read.clear();
    for (const Observation& observation : store->activityEvidence(interval)) read.push_back(observation.frameID);
    EXPECT_EQ(read, std::vector<std::int64_t>(frames.begin() + 5, frames.end()));
}

TEST_F(StoreActivityReadsTest, ARecordKeepsItsIntervalWhenTheTaskRowIsMissing) {
    record(windowBatch(0));
    record(windowBatch(2));
    const std::vector<std::string> stored = texts(db(), "SELECT id FROM activity_intervals", "id");
    ASSERT_EQ(stored.size(), 1u);
    clock->advance((capturedAt + 100.0) - clock->now());  // reads cut intervals at now
    const std::optional<Store::ActivityRecord> withTask = store->activityRecord(stored[0]);
    ASSERT_TRUE(withTask);
    ASSERT_TRUE(withTask->task);
    EXPECT_EQ(withTask->task->id, windowTask);
    EXPECT_EQ(ids(store->tasks(std::vector<Domain::Activity::Interval>{withTask->interval, withTask->interval})),
              std::vector<std::string>{windowTask});

    db().rows("PRAGMA foreign_keys=OFF");
    db().rows("DELETE FROM tasks");
    db().rows("PRAGMA foreign_keys=ON");
    const std::optional<Store::ActivityRecord> withoutTask = store->activityRecord(stored[0]);
    ASSERT_TRUE(withoutTask);
    EXPECT_EQ(withoutTask->interval.id, stored[0]);
    EXPECT_FALSE(withoutTask->task);
    EXPECT_FALSE(store->activityRecord("missing"));
    EXPECT_TRUE(store->tasks(std::vector<Domain::Activity::Interval>{}).empty());

    const std::vector<Domain::Activity::Interval> intervals =
        awaited(executor, store->intervals(Domain::IntervalQuery{.limit = 10}));
    ASSERT_EQ(intervals.size(), 1u);
    EXPECT_EQ(store->interval(stored[0]), intervals[0]);
}

TEST_F(StoreActivityReadsTest, TheProjectionForgetsTheTasksItDeletesAndKeepsTheOthersDecoded) {
    const std::int64_t first = record(windowBatch(0));
    const std::int64_t second = record(windowBatch(3));
    ASSERT_TRUE(resolveWith(*store, second, planParse()));
    const Domain::TimeRange range(capturedAt - 691200 + 100, capturedAt + 100);
    ASSERT_EQ(ids(store->activityPreview(range, capturedAt + 100).tasks), (std::vector<std::string>{planTask, windowTask}));
    ActivityPreview& preview = StoreProbe::preview(*store);
    ASSERT_EQ(preview.decodedCount(), 2u);

    // The window task loses its last interval and its row goes; the plan task's row stays as it was.
    ASSERT_TRUE(resolveWith(*store, first, planParse()));
    ASSERT_EQ(tasks(), std::vector<std::string>{planTask});
    EXPECT_EQ(preview.decodedCount(), 1u);
    const ActivityListing listing = store->activityPreview(range, capturedAt + 100);
    EXPECT_EQ(ids(listing.tasks), std::vector<std::string>{planTask});
    EXPECT_EQ(listing.spans, store->activityListing(range, capturedAt + 100).spans);
}

TEST_F(StoreActivityReadsTest, TheProjectionMarksThePreviewAndARollbackClearsIt) {
    record(windowBatch(0));
    record(windowBatch(2));
    const Domain::TimeRange range(capturedAt - 691200 + 100, capturedAt + 100);
    const ActivityListing first = store->activityPreview(range, capturedAt + 100);
    ASSERT_EQ(first.spans.size(), 1u);
    ASSERT_EQ(first.tasks.size(), 1u);
    ActivityPreview& preview = StoreProbe::preview(*store);
    EXPECT_FALSE(preview.dirty());
    EXPECT_EQ(preview.decodedCount(), 1u);

    record(windowBatch(4));
    ASSERT_TRUE(preview.dirty());
    EXPECT_EQ(preview.decodedCount(), 1u);  // an unchanged task row is not written again
    const ActivityListing second = store->activityPreview(range, capturedAt + 100);
    ASSERT_EQ(second.spans.size(), 1u);
    EXPECT_GT(second.spans[0].range.end, first.spans[0].range.end);
    EXPECT_EQ(second.spans, store->activityListing(range, capturedAt + 100).spans);

    EXPECT_ANY_THROW(StoreProbe::write(*store, []() -> int { throw std::runtime_error("failed write"); }));
    EXPECT_FALSE(preview.window());
}

}  // namespace
}  // namespace LocalStore
