#include "LocalStore/Activity/IntervalStorage.hpp"

#include "LocalStore/Database/DatabasePreparation.hpp"
#include "LocalStore/Database/DatabaseTestSupport.hpp"
#include "Platform/Foundation/CodingError.hpp"
#include "Platform/Foundation/Json.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace LocalStore {
namespace {

using Domain::Activity::Evidence;
using Domain::Activity::Interval;
using Testing::StatementLog;
using Testing::TemporaryDirectory;

// 2026-01-05 at the given time of day (UTC).
Platform::Instant intervalStorageAt(int hour, int minute) {
    return Platform::Instant::fromUnix(1767571200.0 + hour * 3600.0 + minute * 60.0);
}

Interval intervalOf(std::string id, std::string taskID, Platform::Instant start, Platform::Instant end,
                    std::vector<Evidence> evidence = {}) {
    return Interval{.id = std::move(id),
                    .taskID = std::move(taskID),
                    .range = Domain::TimeRange(start, end),
                    .evidence = std::move(evidence),
                    .playback = std::nullopt,
                    .estimated = std::nullopt};
}

SQLValue blobOf(const std::string& text) { return SQLValue::blob(Platform::Bytes(text.begin(), text.end())); }

class IntervalStorageTest : public ::testing::Test {
protected:
    void SetUp() override {
        db = DatabasePreparation::open({.url = directory / "activity.sqlite",
                                        .retainRawForDiagnostics = false,
                                        .diagnosticRetention = 21600,
                                        .now = [] { return Platform::Instant(7.0e8); }})
                 .db;
        for (const char* task : {"task a", "task b"}) {
            db->rows("INSERT INTO tasks(id,payload) VALUES(?,X'7B7D')", {SQLValue::text(task)});
        }
        storage.emplace(IntervalStorage::Parameters{.db = db.get(), .now = [this] { return now; }});
    }

    // A playback interval as the playback projection stores it: with its evidence.
    void storePlayback(const Interval& interval) {
        db->rows("INSERT INTO playback_intervals(id,task_id,start,end,payload) VALUES(?,?,?,?,?)",
                 {SQLValue::text(interval.id), SQLValue::text(interval.taskID),
                  SQLValue::real(interval.range.start.unixSeconds()), SQLValue::real(interval.range.end.unixSeconds()),
                  blobOf(Platform::Json::dump(interval.toJson()))});
    }

    static std::vector<std::string> ids(const std::vector<Interval>& intervals) {
        std::vector<std::string> result;
        for (const Interval& interval : intervals) result.push_back(interval.id);
        return result;
    }

    std::string storedPayload(const std::string& id) {
        const auto rows =
            db->rows("SELECT CAST(payload AS TEXT) AS p FROM activity_intervals WHERE id=?", {SQLValue::text(id)});
        return rows.empty() ? std::string() : rows.front().string("p").value_or("");
    }

    TemporaryDirectory directory;
    std::shared_ptr<SQLite> db;
    Platform::Instant now = intervalStorageAt(12, 0);
    std::optional<IntervalStorage> storage;
};

TEST_F(IntervalStorageTest, StoresIntervalsWithoutEvidenceAndRewritesOnlyRealChanges) {
    const Interval interval =
        intervalOf("5:task a", "task a", intervalStorageAt(9, 0), intervalStorageAt(9, 30),
                   {Evidence{.frameID = 5, .versionID = std::nullopt}, Evidence{.frameID = 6, .versionID = "v6"}});
    std::int64_t before = db->changes();
    storage->write(interval);
    EXPECT_EQ(db->changes() - before, 1);
    EXPECT_EQ(Testing::quotedRows(*db, {"id", "task_id", "start", "end", "typeof(payload)"}, "FROM activity_intervals"),
              (std::vector<std::string>{
                  "'5:task a','task a'," + std::to_string(static_cast<long long>(intervalStorageAt(9, 0).unixSeconds())) + ".0," +
                  std::to_string(static_cast<long long>(intervalStorageAt(9, 30).unixSeconds())) + ".0,'blob'"}));
    const nlohmann::json payload = Platform::Json::parse(storedPayload("5:task a"));
    EXPECT_EQ(payload.at("evidence"), nlohmann::json::array());
    EXPECT_EQ(payload.at("taskID"), "task a");
    EXPECT_EQ(payload.at("range").at("start").get<double>(), intervalStorageAt(9, 0).secondsSinceReference);

    struct Case {
        const char* name;
        Interval interval;
        // Whether the write counted changes (an update also counts the row that the task
        // reference trigger records).
        bool changes;
    };
    Interval otherEvidence = interval;
    otherEvidence.evidence = {Evidence{.frameID = 9, .versionID = "v9"}};
    Interval longer = interval;
    longer.range.end = intervalStorageAt(9, 45);
    Interval moved = longer;
    moved.taskID = "task b";
    Interval estimated = moved;
    estimated.estimated = true;
    const Case cases[] = {
        {"the same interval again", interval, false},
        {"only its evidence changed", otherEvidence, false},
        {"a later end", longer, true},
        {"another task", moved, true},
        {"a changed payload alone", estimated, true},
        {"that payload again", estimated, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        before = db->changes();
        storage->write(c.interval);
        EXPECT_EQ(db->changes() != before, c.changes);
    }

    const std::vector<Interval> read = storage->intervalRows({}, false, intervalStorageAt(11, 0), false);
    Interval expected = estimated;
    expected.evidence.clear();
    EXPECT_EQ(read, std::vector<Interval>{expected});
}

TEST_F(IntervalStorageTest, AnIntervalThatCannotBeEncodedFailsBeforeAnyStatement) {
    Interval broken = intervalOf("1:task a", "task a", intervalStorageAt(9, 0), intervalStorageAt(9, 30));
    broken.range.end = Platform::Instant(std::numeric_limits<double>::quiet_NaN());
    StatementLog log;
    EXPECT_THROW(storage->write(broken), Platform::EncodingError);
    EXPECT_TRUE(log.entries.empty());
}

TEST_F(IntervalStorageTest, ReadsOneIntervalByIdCutAtNow) {
    storage->write(intervalOf("1:task a", "task a", intervalStorageAt(10, 0), intervalStorageAt(11, 0)));
    storage->write(intervalOf("2:task a", "task a", intervalStorageAt(11, 30), intervalStorageAt(12, 30)));
    storage->write(intervalOf("3:task a", "task a", intervalStorageAt(12, 0), intervalStorageAt(12, 10)));
    storage->write(intervalOf("4:task a", "task a", intervalStorageAt(12, 5), intervalStorageAt(12, 10)));
    Interval playback = intervalOf(
        "playback:7", "task b", intervalStorageAt(11, 0), intervalStorageAt(11, 20),
        {Evidence{.frameID = 7, .versionID = std::nullopt}, Evidence{.frameID = 8, .versionID = std::nullopt}});
    playback.playback = true;
    storePlayback(playback);

    struct Case {
        const char* id;
        std::optional<Interval> expected;
    };
    const Case cases[] = {
        {"1:task a", intervalOf("1:task a", "task a", intervalStorageAt(10, 0), intervalStorageAt(11, 0))},
        {"2:task a", intervalOf("2:task a", "task a", intervalStorageAt(11, 30), intervalStorageAt(12, 0))},
        {"3:task a", std::nullopt},
        {"4:task a", std::nullopt},
        {"playback:7", playback},
        {"9:task a", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(storage->interval(c.id), c.expected);
    }
}

TEST_F(IntervalStorageTest, ReadsRowsCutToTheQueryAndToTheInstant) {
    storage->write(intervalOf("a", "task a", intervalStorageAt(9, 30), intervalStorageAt(10, 15)));
    storage->write(intervalOf("b", "task a", intervalStorageAt(10, 30), intervalStorageAt(10, 40)));
    storage->write(intervalOf("c", "task b", intervalStorageAt(11, 0), intervalStorageAt(11, 30)));
    storage->write(intervalOf("d", "task b", intervalStorageAt(11, 50), intervalStorageAt(12, 10)));
    storage->write(intervalOf("e", "task a", intervalStorageAt(12, 0), intervalStorageAt(12, 20)));
    Interval playback =
        intervalOf("playback:3", "task b", intervalStorageAt(10, 20), intervalStorageAt(10, 50), {Evidence{.frameID = 3, .versionID = std::nullopt}});
    playback.playback = true;
    storePlayback(playback);

    const Domain::TimeRange morning(intervalStorageAt(10, 0), intervalStorageAt(11, 0));
    Interval cutA = intervalOf("a", "task a", intervalStorageAt(10, 0), intervalStorageAt(10, 15));
    Interval cutD = intervalOf("d", "task b", intervalStorageAt(11, 50), intervalStorageAt(12, 0));

    struct Case {
        const char* name;
        Domain::IntervalQuery query;
        Platform::Instant at;
        bool playbackOnly;
        std::vector<Interval> expected;
    };
    const std::vector<Case> cases = {
        {"a range before the instant cuts to the range and leaves out what only touches it",
         {.range = morning, .taskID = std::nullopt, .limit = 0, .offset = 0},
         intervalStorageAt(13, 0),
         false,
         {cutA, playback, intervalOf("b", "task a", intervalStorageAt(10, 30), intervalStorageAt(10, 40))}},
        {"without a range everything is cut at the instant and what starts there is left out",
         {.range = std::nullopt, .taskID = std::nullopt, .limit = 0, .offset = 0},
         intervalStorageAt(12, 0),
         false,
         {intervalOf("a", "task a", intervalStorageAt(9, 30), intervalStorageAt(10, 15)), playback, intervalOf("b", "task a", intervalStorageAt(10, 30), intervalStorageAt(10, 40)),
          intervalOf("c", "task b", intervalStorageAt(11, 0), intervalStorageAt(11, 30)), cutD}},
        {"an instant inside the range cuts there",
         {.range = morning, .taskID = std::nullopt, .limit = 0, .offset = 0},
         intervalStorageAt(10, 35),
         false,
         {cutA,
          [&] {
              Interval cut = playback;
              cut.range = Domain::TimeRange(intervalStorageAt(10, 20), intervalStorageAt(10, 35));
              return cut;
          }(),
          intervalOf("b", "task a", intervalStorageAt(10, 30), intervalStorageAt(10, 35))}},
        {"one task",
         {.range = std::nullopt, .taskID = "task b", .limit = 0, .offset = 0},
         intervalStorageAt(12, 0),
         false,
         {playback, intervalOf("c", "task b", intervalStorageAt(11, 0), intervalStorageAt(11, 30)), cutD}},
        {"playback only",
         {.range = std::nullopt, .taskID = std::nullopt, .limit = 0, .offset = 0},
         intervalStorageAt(12, 0),
         true,
         {playback}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(storage->intervalRows(c.query, false, c.at, c.playbackOnly), c.expected);
    }
}

TEST_F(IntervalStorageTest, PagesBindAClampedLimitAndOffset) {
    db->rows("BEGIN");
    for (int i = 0; i < 10005; ++i) {
        char id[16];
        std::snprintf(id, sizeof id, "%05d", i);
        storage->write(intervalOf(id, "task a", intervalStorageAt(0, 0) + i, intervalStorageAt(0, 0) + i + 0.5));
    }
    db->rows("COMMIT");

    struct Case {
        std::int64_t limit;
        std::int64_t offset;
        std::int64_t boundLimit;
        std::int64_t boundOffset;
        std::size_t read;
        std::string first;
    };
    const Case cases[] = {
        {-1, 0, 0, 0, 0, ""},
        {50000, 0, 10000, 0, 10000, "00000"},
        {3, -3, 3, 0, 3, "00000"},
        {2, 10004, 2, 10004, 1, "10004"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limit);
        StatementLog log;
        const std::vector<Interval> page =
            storage->intervalRows({.range = std::nullopt, .taskID = std::nullopt, .limit = c.limit, .offset = c.offset},
                                  true, intervalStorageAt(23, 0), false);
        ASSERT_EQ(log.entries.size(), 1u);
        EXPECT_EQ(
            log.entries.front().sql,
            "SELECT payload,track FROM (SELECT *,0 AS track FROM activity_intervals UNION ALL SELECT *,1 AS track "
            "FROM playback_intervals) WHERE 1=1 ORDER BY start,id LIMIT ? OFFSET ?");
        EXPECT_EQ(log.entries.front().arguments,
                  (std::vector<SQLValue>{SQLValue::integer(c.boundLimit), SQLValue::integer(c.boundOffset)}));
        EXPECT_EQ(page.size(), c.read);
        if (!page.empty()) {
            EXPECT_EQ(page.front().id, c.first);
        }
    }
}

TEST_F(IntervalStorageTest, APayloadThatDoesNotDecodeFailsTheWholeRead) {
    storage->write(intervalOf("a", "task a", intervalStorageAt(9, 0), intervalStorageAt(9, 30)));
    db->rows("INSERT INTO activity_intervals(id,task_id,start,end,payload) VALUES('b','task a',?,?,?)",
             {SQLValue::real(intervalStorageAt(10, 0).unixSeconds()), SQLValue::real(intervalStorageAt(10, 30).unixSeconds()),
              SQLValue::text(Platform::Json::dump(intervalOf("b", "task a", intervalStorageAt(10, 0), intervalStorageAt(10, 30)).toJson()))});
    EXPECT_THROW(storage->intervalRows({}, false, intervalStorageAt(12, 0), false), Platform::DecodingError);
    EXPECT_THROW(storage->interval("b"), Platform::DecodingError);
    EXPECT_TRUE(storage->interval("a").has_value());
}

TEST_F(IntervalStorageTest, TheEvidenceUpgradeWorksInBatchesAndRewritesOnlyPayloadsWithEvidence) {
    std::vector<std::string> untouched;
    db->rows("BEGIN");
    for (int i = 1; i <= 130; ++i) {
        const std::string id = "interval " + std::to_string(i);
        Interval interval = intervalOf(id, "task a", intervalStorageAt(1, 0) + i, intervalStorageAt(1, 0) + i + 0.5);
        if (i % 3 == 0) interval.evidence = {Evidence{.frameID = i, .versionID = "v"}};
        const std::string payload = Platform::Json::dump(interval.toJson());
        db->rows("INSERT INTO activity_intervals(id,task_id,start,end,payload) VALUES(?,?,?,?,?)",
                 {SQLValue::text(id), SQLValue::text("task a"), SQLValue::real(interval.range.start.unixSeconds()),
                  SQLValue::real(interval.range.end.unixSeconds()), blobOf(payload)});
        if (i % 3 != 0) untouched.push_back(payload);
    }
    db->rows("COMMIT");
    const std::vector<std::string> rowids =
        Testing::texts(*db, "SELECT CAST(rowid AS TEXT) AS r FROM activity_intervals ORDER BY rowid", "r");

    StatementLog log;
    storage->upgradeInlineEvidence();

    std::vector<std::vector<SQLValue>> reads;
    std::size_t updates = 0;
    for (const auto& entry : log.entries) {
        if (entry.sql.starts_with("SELECT rowid AS sequence,id,payload FROM activity_intervals")) {
            reads.push_back(entry.arguments);
        } else {
            EXPECT_EQ(entry.sql,
                      "UPDATE activity_intervals SET payload=CAST(json_set(CAST(payload AS TEXT),'$.evidence',"
                      "json('[]')) AS BLOB) WHERE id=?");
            ++updates;
        }
    }
    // Batches of 64, 64 and 2 rows, then an empty read.
    EXPECT_EQ(reads, (std::vector<std::vector<SQLValue>>{
                         {},
                         {SQLValue::integer(std::stoll(rowids.at(63)))},
                         {SQLValue::integer(std::stoll(rowids.at(127)))},
                         {SQLValue::integer(std::stoll(rowids.at(129)))},
                     }));
    EXPECT_EQ(log.entries.front().sql,
              "SELECT rowid AS sequence,id,payload FROM activity_intervals ORDER BY rowid LIMIT 64");
    EXPECT_EQ(log.entries.at(1 + 21).sql,
              "SELECT rowid AS sequence,id,payload FROM activity_intervals WHERE rowid>? ORDER BY rowid LIMIT 64");
    EXPECT_EQ(updates, 43u);

    EXPECT_EQ(
        Testing::integerOf(*db, "SELECT COUNT(*) AS n FROM activity_intervals WHERE typeof(payload)!='blob'", "n"), 0);
    std::vector<std::string> withoutEvidence;
    for (int i = 1; i <= 130; ++i) {
        const std::string payload = storedPayload("interval " + std::to_string(i));
        const Interval interval = Interval::fromJson(Platform::Json::parse(payload));
        EXPECT_TRUE(interval.evidence.empty()) << interval.id;
        EXPECT_EQ(interval.range.start, intervalStorageAt(1, 0) + i);
        if (i % 3 != 0) withoutEvidence.push_back(payload);
    }
    EXPECT_EQ(withoutEvidence, untouched);
}

}  // namespace
}  // namespace LocalStore
