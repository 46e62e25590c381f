#include "LocalStore/Activity/ActivityListing.hpp"

#include "LocalStore/Database/StoreError.hpp"
#include "LocalStore/Store/Store.hpp"
#include "LocalStore/Store/StoreTestSupport.hpp"
#include "Platform/Foundation/Json.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace LocalStore {
namespace {

using namespace Testing;
using Domain::IntervalQuery;
using Domain::TimeRange;
using Domain::Activity::Span;
using Domain::Activity::Task;
using Platform::Instant;

const Instant base(7.0e8);

Instant at(double offset) { return base + offset; }

SQLValue blob(const std::string& text) { return SQLValue::blob(Platform::Bytes(text.begin(), text.end())); }

// Counts the statements every connection runs while installed.
class StatementCounter : public SQLStatementObserver {
public:
    StatementCounter() { SQLite::observe(this); }
    ~StatementCounter() override { SQLite::observe(nullptr); }
    StatementCounter(const StatementCounter&) = delete;
    StatementCounter& operator=(const StatementCounter&) = delete;
    void willRun(const SQLStatement&) override { ++count; }
    int count = 0;
};

class ActivityListingTest : public ::testing::Test, protected StoreFixture {
protected:
    ActivityListingTest() : store(open()) {}

    SQLite& db() { return StoreProbe::db(*store); }
    ActivityListingQueries queries() { return ActivityListingQueries(db(), registry); }

    void task(const std::string& id, const std::string& title = "Title") {
        Task value;
        value.id = id;
        value.appID = "org.example.editor";
        value.appName = "Editor";
        value.identity = id;
        value.title = title;
        db().rows("INSERT OR REPLACE INTO tasks(id,payload) VALUES(?,?)",
                  {SQLValue::text(id), blob(Platform::Json::dump(value.toJson()))});
    }

    // An interval row from `start` to `end` seconds after the base instant: the columns in seconds
    // since 1970, the payload's range in seconds since 2001.
    void interval(const std::string& table, const std::string& id, const std::string& taskID, double start, double end,
                  bool estimated = false) {
        const std::string payload = "{\"estimated\":" + std::string(estimated ? "1" : "0") +
                                    ",\"range\":{\"end\":" + std::to_string(at(end).secondsSinceReference) +
                                    ",\"start\":" + std::to_string(at(start).secondsSinceReference) + "}}";
        db().rows("INSERT INTO " + table + "(id,task_id,start,end,payload) VALUES(?,?,?,?,?)",
                  {SQLValue::text(id), SQLValue::text(taskID), SQLValue::real(at(start).unixSeconds()),
                   SQLValue::real(at(end).unixSeconds()), blob(payload)});
    }

    void sighting(std::int64_t frame, const std::string& taskID, double offset) {
        db().rows("INSERT INTO task_sightings(frame_id,task_id,at,captured_at) VALUES(?,?,?,?)",
                  {SQLValue::integer(frame), SQLValue::text(taskID), SQLValue::real(at(offset).unixSeconds()),
                   SQLValue::real(at(offset).secondsSinceReference)});
    }

    std::shared_ptr<Store> store;
};

std::vector<std::string> described(const std::vector<Span>& spans) {
    std::vector<std::string> result;
    for (const Span& span : spans) {
        result.push_back(span.id + (span.playback ? "p" : "") + " " + std::to_string(static_cast<int>(span.range.start - base)) +
                         ".." + std::to_string(static_cast<int>(span.range.end - base)));
    }
    return result;
}

TEST_F(ActivityListingTest, SpansAreCutToTheRangeAndToTheTimeBeforeAt) {
    task("t");
    interval("activity_intervals", "before", "t", 0, 20);     // starts before the range
    interval("activity_intervals", "touching", "t", 0, 10);   // ends at the range's start
    interval("activity_intervals", "open", "t", 30, 100);     // runs past `at`
    interval("activity_intervals", "late", "t", 50, 60);      // starts at `at`
    interval("playback_intervals", "inside", "t", 12, 14, true);

    const std::vector<Span> spans =
        queries().spans(IntervalQuery{.range = TimeRange(at(10), at(90)), .limit = 100}, at(50));
    EXPECT_EQ(described(spans), (std::vector<std::string>{"before 10..20", "insidep 12..14", "open 30..50"}));
    EXPECT_TRUE(spans[1].estimated);
    EXPECT_FALSE(spans[0].estimated);
    EXPECT_EQ(described(store->readSpans(IntervalQuery{.range = TimeRange(at(10), at(90)), .limit = 100}, at(50))),
              described(spans));

    // Without a range: the first rows of all time, cut only at `at`.
    EXPECT_EQ(described(queries().spans(IntervalQuery{.limit = 2}, at(15))),
              (std::vector<std::string>{"before 0..15", "touching 0..10"}));
    EXPECT_EQ(described(queries().spans(IntervalQuery{.taskID = "other", .limit = 100}, at(100))),
              std::vector<std::string>{});
}

TEST_F(ActivityListingTest, ALimitAboveTenThousandReadsTenThousandRows) {
    task("t");
    db().rows("BEGIN");
    for (int index = 0; index < 10001; ++index) {
        interval("activity_intervals", "i" + std::to_string(100000 + index), "t", index, index + 1);
    }
    db().rows("COMMIT");
    EXPECT_EQ(queries().spans(IntervalQuery{.limit = 20000}, at(20000)).size(), 10000u);
    EXPECT_TRUE(queries().spans(IntervalQuery{.limit = -5}, at(20000)).empty());

    // The full listing pages past them all.
    sighting(1, "t", 5);
    sighting(2, "t", 7);
    const ActivityListing listing = queries().listing(TimeRange(at(0), at(20000)), at(20000));
    EXPECT_EQ(listing.spans.size(), 10001u);
    EXPECT_EQ(listing.spans.back().id, "i110000");
    ASSERT_EQ(listing.sightings.size(), 1u);
    EXPECT_EQ(listing.sightings[0].at, at(7));
    ASSERT_EQ(listing.tasks.size(), 1u);
    EXPECT_FALSE(listing.hasMore);
    EXPECT_FALSE(listing.extent);
}

TEST_F(ActivityListingTest, RecentSpansComeOldestFirstWithActivityBeforePlaybackOnEqualStartAndId) {
    task("t");
    interval("activity_intervals", "a", "t", 0, 10);
    interval("activity_intervals", "same", "t", 20, 30);
    interval("playback_intervals", "same", "t", 20, 25);
    interval("activity_intervals", "z", "t", 40, 50);
    EXPECT_EQ(described(queries().recentSpans(TimeRange(at(0), at(100)), 3, at(45))),
              (std::vector<std::string>{"same 20..30", "samep 20..25", "z 40..45"}));
}

TEST_F(ActivityListingTest, TheFullListingGivesEachTasksLatestSightingAndItsTasksById) {
    task("b");
    task("a");
    task("c");
    interval("activity_intervals", "x", "b", 0, 10);
    sighting(1, "a", 5);
    sighting(2, "a", 8);
    sighting(3, "c", 50);  // after `at`
    db().rows("INSERT INTO consumer_cursors(name,sequence) VALUES('activity',42)");
    const ActivityListing listing = queries().listing(TimeRange(at(0), at(100)), at(20));
    ASSERT_EQ(listing.sightings.size(), 1u);
    EXPECT_EQ(listing.sightings[0].taskID, "a");
    EXPECT_EQ(listing.sightings[0].at, at(8));
    ASSERT_EQ(listing.tasks.size(), 2u);
    EXPECT_EQ(listing.tasks[0].id, "a");
    EXPECT_EQ(listing.tasks[1].id, "b");
    EXPECT_EQ(listing.revision, 42);
    EXPECT_EQ(listing.at, at(20));
    EXPECT_EQ(store->activityListing(TimeRange(at(0), at(100)), at(20)).tasks.size(), 2u);
}

TEST_F(ActivityListingTest, TheRankedListingKeepsTheMostRecentTasksAndTheExtentOfTheWholeWindow) {
    for (const char* id : {"old", "new", "idle"}) task(id);
    interval("activity_intervals", "o", "old", 5, 20);
    interval("activity_intervals", "n", "new", 30, 80);
    interval("playback_intervals", "np", "new", 40, 45);

    const ActivityListing ranked = queries().listing(TimeRange(at(10), at(100)), 0, {"idle"}, at(60));
    EXPECT_TRUE(ranked.hasMore);
    EXPECT_EQ(described(ranked.spans), (std::vector<std::string>{"n 30..60", "npp 40..45"}));
    ASSERT_EQ(ranked.tasks.size(), 2u);
    EXPECT_EQ(ranked.tasks[0].id, "idle");
    EXPECT_EQ(ranked.tasks[1].id, "new");
    ASSERT_TRUE(ranked.extent);
    EXPECT_EQ(*ranked.extent, TimeRange(at(10), at(60)));

    const ActivityListing both = queries().listing(TimeRange(at(10), at(100)), 2, {}, at(60));
    EXPECT_FALSE(both.hasMore);
    EXPECT_EQ(both.spans.size(), 3u);
}

TEST_F(ActivityListingTest, SightingsRankBesideActivityAndWidenTheExtent) {
    for (const char* id : {"a", "b", "c", "d"}) task(id);
    interval("activity_intervals", "a1", "a", 20, 30);
    sighting(1, "a", 85);  // a's latest: the sighting
    interval("activity_intervals", "b1", "b", 40, 80);
    interval("activity_intervals", "d1", "d", 60, 95);
    sighting(2, "c", 15);  // only a sighting, before any activity
    interval("activity_intervals", "b2", "b", 50, 120);
    const TimeRange range(at(10), at(100));

    const ActivityListing two = queries().listing(range, 2, {}, at(80));
    EXPECT_TRUE(two.hasMore);
    ASSERT_EQ(two.tasks.size(), 2u);
    EXPECT_EQ(two.tasks[0].id, "b");
    EXPECT_EQ(two.tasks[1].id, "d");
    EXPECT_EQ(described(two.spans), (std::vector<std::string>{"b1 40..80", "b2 50..80", "d1 60..80"}));
    EXPECT_TRUE(two.sightings.empty());
    ASSERT_TRUE(two.extent);
    EXPECT_EQ(*two.extent, TimeRange(at(15), at(80)));

    const ActivityListing all = queries().listing(range, 4, {}, at(90));
    EXPECT_FALSE(all.hasMore);
    ASSERT_EQ(all.tasks.size(), 4u);
    ASSERT_EQ(all.sightings.size(), 2u);
    ASSERT_TRUE(all.extent);
    EXPECT_EQ(*all.extent, TimeRange(at(15), at(90)));

    const ActivityListing first = queries().listing(range, 1, {}, at(90));
    EXPECT_TRUE(first.hasMore);
    ASSERT_EQ(first.tasks.size(), 1u);
    EXPECT_EQ(first.tasks[0].id, "b");
    // At 85 the sighting of a ties with the activity of b and d, and a comes first by id.
    const ActivityListing sighted = queries().listing(range, 1, {}, at(85));
    EXPECT_TRUE(sighted.hasMore);
    ASSERT_EQ(sighted.tasks.size(), 1u);
    EXPECT_EQ(sighted.tasks[0].id, "a");
    EXPECT_EQ(described(sighted.spans), std::vector<std::string>{"a1 20..30"});
    ASSERT_EQ(sighted.sightings.size(), 1u);
    EXPECT_EQ(sighted.sightings[0].at, at(85));
}

TEST_F(ActivityListingTest, EmptyCutsAndEmptyIdSetsReadNothing) {
    task("t");
    interval("activity_intervals", "i", "t", 0, 100);
    StatementCounter counter;
    for (const auto& [range, now] : std::vector<std::pair<TimeRange, Instant>>{
             {TimeRange(at(10), at(10)), at(50)}, {TimeRange(at(10), at(90)), at(10)}, {TimeRange(at(10), at(90)), at(5)}}) {
        const ActivityListing listing = queries().listing(range, 20, {"t"}, now);
        EXPECT_TRUE(listing.spans.empty());
        EXPECT_TRUE(listing.tasks.empty());
        EXPECT_FALSE(listing.extent);
        EXPECT_EQ(listing.at, now);
    }
    EXPECT_TRUE(queries().tasks({}).empty());
    EXPECT_EQ(counter.count, 0);
    const std::vector<Task> found = queries().tasks({"missing", "t"});
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].id, "t");
}

TEST_F(ActivityListingTest, AReaderRequiresThePreparedSchema) {
    store.reset();
    {
        SQLite raw(SQLite::Options{.url = path(), .readOnly = false, .busyTimeout = 2000});
        raw.rows("PRAGMA user_version=110");
    }
    try {
        ActivityListReader reader(path(), registry);
        FAIL() << "a reader opened a file of another schema";
    } catch (const StoreError& error) {
        EXPECT_EQ(error.sqliteCode(), 12);
        EXPECT_EQ(error.sqliteMessage(), "Activity reader requires the prepared Store schema");
        EXPECT_FALSE(error.extendedCode());
    }
    {
        SQLite raw(SQLite::Options{.url = path(), .readOnly = false, .busyTimeout = 2000});
        raw.rows("PRAGMA user_version=" + std::to_string(Store::schemaVersion));
    }
    EXPECT_NO_THROW(ActivityListReader(path(), registry));
}

TEST_F(ActivityListingTest, AReaderSeesTheCommittedStateWhileTheStoreHoldsAWriteOpen) {
    task("t");
    interval("activity_intervals", "i", "t", 0, 10);
    const std::shared_ptr<ActivityListReader> reader = store->activityReader();

    std::optional<ActivityListing> seen;
    db().rows("BEGIN IMMEDIATE");
    interval("activity_intervals", "uncommitted", "t", 20, 30);
    std::thread other([&] { seen = reader->listing(TimeRange(at(0), at(100)), at(100)); });
    other.join();
    db().rows("ROLLBACK");
    ASSERT_TRUE(seen);
    EXPECT_EQ(described(seen->spans), (std::vector<std::string>{"i 0..10"}));
}

TEST_F(ActivityListingTest, AReaderReadsThroughOrdinaryIOAndMapsNoPartOfTheFile) {
    task("t");
    interval("activity_intervals", "i", "t", 0, 10);
    const std::shared_ptr<ActivityListReader> reader = store->activityReader();
    EXPECT_EQ(described(reader->listing(TimeRange(at(0), at(100)), at(100)).spans),
              (std::vector<std::string>{"i 0..10"}));
    // A disk error on a mapped page ends the process (SIGBUS) where a read call fails.
    // (The write-ahead log's shared-memory index, "-shm", is mapped by design.)
    const std::string file = std::filesystem::canonical(path()).string();
    std::istringstream maps(Testing::fileText("/proc/self/maps"));
    for (std::string line; std::getline(maps, line);) {
        EXPECT_FALSE(line.size() >= file.size() && line.compare(line.size() - file.size(), file.size(), file) == 0)
            << "the database file is mapped: " << line;
    }
}

TEST_F(ActivityListingTest, TwoThreadsAskingForTheReaderGetTheSameOne) {
    std::shared_ptr<ActivityListReader> first;
    std::shared_ptr<ActivityListReader> second;
    std::thread one([&] { first = store->activityReader(); });
    std::thread two([&] { second = store->activityReader(); });
    one.join();
    two.join();
    ASSERT_TRUE(first);
    EXPECT_EQ(first, second);
    EXPECT_EQ(store->activityReader(), first);
}

}  // namespace
}  // namespace LocalStore
