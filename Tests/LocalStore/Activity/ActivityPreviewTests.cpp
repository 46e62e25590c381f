#include "LocalStore/Activity/ActivityPreview.hpp"

#include "LocalStore/Store/Store.hpp"
#include "LocalStore/Store/StoreTestSupport.hpp"
#include "Platform/Foundation/Json.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

namespace LocalStore {
namespace {

using namespace Testing;
using Domain::TimeRange;
using Domain::Activity::Task;
using Platform::Instant;
using Window = ActivityPreview::Window;

constexpr double S = 1700000123.5;
constexpr double E = S + 691200;

Instant unix(double seconds) { return Instant::fromUnix(seconds); }

SQLValue activityPreviewBlob(const std::string& text) { return SQLValue::blob(Platform::Bytes(text.begin(), text.end())); }

// Counts the candidate reads of every connection while installed.
class CandidateReads : public SQLStatementObserver {
public:
    CandidateReads() { SQLite::observe(this); }
    ~CandidateReads() override { SQLite::observe(nullptr); }
    CandidateReads(const CandidateReads&) = delete;
    CandidateReads& operator=(const CandidateReads&) = delete;
    void willRun(const SQLStatement& statement) override {
        if (statement.sql.starts_with("SELECT * FROM (")) {
            ++count;
            if (statement.sql.find("playback=") != std::string_view::npos) ++partial;
        }
        if (statement.sql.starts_with("SELECT id,payload FROM tasks")) ++taskReads;
    }
    int count = 0;
    // Candidate reads of one changed stretch.
    int partial = 0;
    int taskReads = 0;
};

TEST(ActivityPreviewWindowsTest, InvalidationsWidenOnlyByNonEmptyStretches) {
    ActivityPreview preview{semantic::ParserRegistry{}};
    preview.invalidate(20, 20);
    preview.invalidate(30, 10);
    EXPECT_FALSE(preview.dirty());
    preview.invalidate(10, 20);
    preview.invalidate(15, 30);
    EXPECT_EQ(preview.dirty(), (Window{10, 30}));

    preview.invalidatePlayback(std::numeric_limits<double>::infinity(), 100, 160);
    EXPECT_EQ(preview.dirtyPlayback(), (Window{100, 161}));
    preview.invalidatePlayback(90, 100, 170);
    EXPECT_EQ(preview.dirtyPlayback(), (Window{90, 171}));
    preview.clear();
    EXPECT_FALSE(preview.dirty());
    EXPECT_FALSE(preview.dirtyPlayback());
}

class ActivityPreviewTest : public ::testing::Test, protected StoreFixture {
protected:
    ActivityPreviewTest() : store(open()) {}

    SQLite& db() { return StoreProbe::db(*store); }
    ActivityPreview& preview() { return StoreProbe::preview(*store); }

    void task(SQLite& connection, const std::string& id, const std::string& title = {}) {
        Task value;
        value.id = id;
        value.appID = "org.example.editor";
        value.identity = id;
        value.title = title.empty() ? id : title;
        connection.rows("INSERT OR REPLACE INTO tasks(id,payload) VALUES(?,?)",
                        {SQLValue::text(id), activityPreviewBlob(Platform::Json::dump(value.toJson()))});
    }

    // An interval row from `start` to `end` (seconds since 1970).
    void interval(SQLite& connection, const std::string& table, const std::string& id, const std::string& taskID,
                  double start, double end) {
        const std::string payload = "{\"range\":{\"end\":" + std::to_string(unix(end).secondsSinceReference) +
                                    ",\"start\":" + std::to_string(unix(start).secondsSinceReference) + "}}";
        connection.rows("INSERT OR REPLACE INTO " + table + "(id,task_id,start,end,payload) VALUES(?,?,?,?,?)",
                        {SQLValue::text(id), SQLValue::text(taskID), SQLValue::real(start), SQLValue::real(end),
                         activityPreviewBlob(payload)});
    }

    // `count` one-second activity intervals of one task, the last one ending just before E.
    void many(int count) {
        task(db(), "t");
        db().rows("BEGIN");
        for (int index = 0; index < count; ++index) {
            interval(db(), "activity_intervals", "i" + std::to_string(1000000 + index), "t", E - 10 - count + index,
                     E - 9 - count + index);
        }
        db().rows("COMMIT");
    }

    ActivityListing snapshot(double start, double end) {
        return store->activityPreview(TimeRange(unix(start), unix(end)), unix(end));
    }

    std::shared_ptr<Store> store;
};

TEST_F(ActivityPreviewTest, TheFirstSnapshotReadsAnHourAlignedWindowAndRepeatsReadNothing) {
    task(db(), "a");
    interval(db(), "activity_intervals", "x", "a", S + 10, S + 70);
    interval(db(), "playback_intervals", "y", "a", S - 100, S + 20);

    CandidateReads reads;
    const ActivityListing first = snapshot(S, E);
    EXPECT_EQ(reads.count, 1);
    EXPECT_EQ(preview().window(), (Window{1699999200, 1700697600}));
    ASSERT_EQ(first.spans.size(), 2u);
    EXPECT_EQ(first.spans[0].id, "y");
    EXPECT_EQ(first.spans[0].range.start, unix(S));  // cut to the range
    EXPECT_TRUE(first.spans[0].playback);
    ASSERT_EQ(first.tasks.size(), 1u);
    EXPECT_TRUE(first.sightings.empty());
    EXPECT_FALSE(first.extent);
    EXPECT_FALSE(first.hasMore);

    const ActivityListing later = snapshot(S + 5, E + 5);
    EXPECT_EQ(reads.count, 1);
    EXPECT_EQ(later.spans.size(), 2u);

    // The store's own write marks its stretch, and only that stretch is read again.
    interval(db(), "activity_intervals", "z", "a", S + 100, S + 200);
    preview().invalidate(S + 100, S + 200);
    EXPECT_EQ(snapshot(S + 5, E + 5).spans.size(), 3u);
    EXPECT_EQ(reads.count, 2);
}

TEST_F(ActivityPreviewTest, ACommitByAnotherConnectionClearsEverything) {
    task(db(), "a");
    interval(db(), "activity_intervals", "x", "a", S + 10, S + 70);
    EXPECT_EQ(snapshot(S, E).spans.size(), 1u);
    {
        SQLite other(SQLite::Options{.url = path(), .readOnly = false, .busyTimeout = 2000});
        interval(other, "activity_intervals", "w", "a", S + 80, S + 90);
    }
    EXPECT_EQ(snapshot(S, E).spans.size(), 2u);
}

TEST_F(ActivityPreviewTest, FortyThousandCandidatesAreHeldAndOneMoreFallsBackToTheRecentSpans) {
    many(40000);
    ActivityListing listing = snapshot(S, E);
    EXPECT_EQ(preview().candidateCount(), 40000u);
    ASSERT_EQ(listing.spans.size(), 10000u);
    EXPECT_EQ(listing.spans.back().id, "i1039999");

    interval(db(), "activity_intervals", "i0999999", "t", E - 20000, E - 19999);
    preview().invalidate(E - 20000, E - 19999);
    listing = snapshot(S, E);
    EXPECT_EQ(preview().candidateCount(), 0u);
    EXPECT_FALSE(preview().window());
    ASSERT_EQ(listing.spans.size(), 10000u);
    EXPECT_EQ(listing.spans.front().id, "i1030000");
    EXPECT_EQ(listing.spans.back().id, "i1039999");
}

TEST_F(ActivityPreviewTest, TheTaskBeyondTheCacheLimitIsListedButNotKept) {
    db().rows("BEGIN");
    for (int index = 0; index < 1025; ++index) {
        const std::string id = "t" + std::to_string(10000 + index);
        task(db(), id);
        interval(db(), "activity_intervals", "i" + id, id, S + index, S + index + 1);
    }
    db().rows("COMMIT");
    const ActivityListing listing = snapshot(S, E);
    EXPECT_EQ(listing.tasks.size(), 1025u);
    EXPECT_EQ(preview().decodedCount(), 1024u);
    EXPECT_GT(preview().taskBytes(), 0);
}

TEST_F(ActivityPreviewTest, TasksBeyondTheCacheAreReadAgainOnlyAfterTheirRowIsWritten) {
    std::vector<std::string> ids;
    db().rows("BEGIN");
    for (int index = 0; index < 1030; ++index) {
        ids.push_back("t" + std::to_string(10000 + index));
        task(db(), ids.back());
        interval(db(), "activity_intervals", "i" + ids.back(), ids.back(), S + index, S + index + 1);
    }
    db().rows("COMMIT");
    ASSERT_EQ(snapshot(S, E).tasks.size(), 1030u);

    CandidateReads reads;
    const ActivityListing steady = snapshot(S, E);
    EXPECT_EQ(reads.taskReads, 0);
    ASSERT_EQ(steady.tasks.size(), 1030u);
    EXPECT_EQ(steady.tasks.back().id, ids.back());

    // Every third row rewritten, as the projection's task writes mark them: those are read again
    // and listed in id order among the others.
    std::set<std::string> renamed;
    for (std::size_t index = 0; index < ids.size(); index += 3) {
        task(db(), ids[index], "renamed");
        preview().invalidateTask(ids[index]);
        renamed.insert(ids[index]);
    }
    const ActivityListing listing = snapshot(S, E);
    EXPECT_EQ(reads.taskReads, 1);
    ASSERT_EQ(listing.tasks.size(), ids.size());
    for (std::size_t index = 0; index < ids.size(); ++index) {
        EXPECT_EQ(listing.tasks[index].id, ids[index]);
        EXPECT_EQ(listing.tasks[index].title, renamed.contains(ids[index]) ? "renamed" : ids[index]);
    }
}

TEST_F(ActivityPreviewTest, ARereadStretchGivesWhatAFullReadGives) {
    task(db(), "a");
    task(db(), "b");
    interval(db(), "activity_intervals", "early", "a", S - 7200, S + 30);  // starts before the window
    interval(db(), "activity_intervals", "m1", "a", S + 100, S + 200);
    interval(db(), "playback_intervals", "p1", "b", S + 150, S + 250);
    interval(db(), "activity_intervals", "m2", "b", S + 300, S + 400);
    interval(db(), "activity_intervals", "late", "a", E - 100, E - 50);
    ASSERT_EQ(snapshot(S, E).spans.size(), 5u);

    struct Change {
        const char* stretch;
        std::string table;
        std::string id;
        std::string taskID;
        double start;
        double end;
    };
    CandidateReads reads;
    int partial = 0;
    for (const Change& change : std::vector<Change>{
             {"from before the window", "activity_intervals", "early", "a", S - 7200, S + 60},
             {"between held rows", "activity_intervals", "m3", "b", S + 250, S + 260},
             {"a playback row", "playback_intervals", "p1", "b", S + 150, S + 450},
             {"past the window's end", "activity_intervals", "late", "a", E - 100, E + 7200},
         }) {
        SCOPED_TRACE(change.stretch);
        interval(db(), change.table, change.id, change.taskID, change.start, change.end);
        if (change.table == "playback_intervals") {
            preview().invalidatePlayback(change.start, change.start, change.end);
        } else {
            preview().invalidate(change.start, change.end);
        }
        const ActivityListing listing = snapshot(S, E);
        EXPECT_EQ(reads.partial, ++partial);
        EXPECT_EQ(listing.spans, store->activityListing(TimeRange(unix(S), unix(E)), unix(E)).spans);
    }
    EXPECT_EQ(reads.count, partial);
}

TEST_F(ActivityPreviewTest, AfterAFailedPreviewTheNextOneReadsInFull) {
    task(db(), "a");
    interval(db(), "activity_intervals", "x", "a", S + 10, S + 70);
    ASSERT_EQ(snapshot(S, E).spans.size(), 1u);

    db().rows("UPDATE tasks SET payload=X'00' WHERE id='a'");
    interval(db(), "activity_intervals", "y", "a", S + 80, S + 90);
    preview().invalidateTask("a");
    preview().invalidate(S + 80, S + 90);
    EXPECT_ANY_THROW(snapshot(S, E));
    EXPECT_FALSE(preview().window());
    EXPECT_EQ(preview().decodedCount(), 0u);

    task(db(), "a");
    CandidateReads reads;
    const ActivityListing listing = snapshot(S, E);
    EXPECT_EQ(listing.spans.size(), 2u);
    EXPECT_EQ(listing.tasks.size(), 1u);
    EXPECT_TRUE(preview().window());
    EXPECT_EQ(reads.count, 1);
}

}  // namespace
}  // namespace LocalStore
