// The load against a real store in a temporary folder, and the cards of tasks as the store's
// converter makes them from recorded frames.
#include "MacHost/Timeline/TodayActivityLoader.hpp"

#include "LocalStore/Activity/ActivityConverter.hpp"
#include "LocalStore/Database/StoreError.hpp"
#include "LocalStore/Store/StoreTestSupport.hpp"
#include "MacHost/Shell/PerformanceSignposts.hpp"
#include "MacHost/Timeline/TimelineTestSupport.hpp"
#include "Platform/Concurrency/Task.hpp"
#include "Platform/Foundation/Json.hpp"

#include <gtest/gtest.h>

#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace MacHost {
namespace {

using Domain::TimeRange;
using Domain::Activity::IdentitySource;
using LocalStore::SQLValue;
using LocalStore::Testing::StoreProbe;
using Platform::Instant;

// Keeps what `operation` gives or throws.
Platform::Awaitable<void> todayActivityLoaderSettle(Platform::Awaitable<TodayActivity::Source> operation,
                                 std::shared_ptr<std::optional<TodayActivity::Source>> result,
                                 std::shared_ptr<std::exception_ptr> error) {
    try {
        result->emplace(co_await std::move(operation));
    } catch (...) {
        *error = std::current_exception();
    }
}

class TodayActivityLoaderTest : public ::testing::Test, protected LocalStore::Testing::StoreFixture {
protected:
    TodayActivityLoaderTest() : store(open()) {}

    LocalStore::SQLite& db() { return StoreProbe::db(*store); }

    static SQLValue blob(const std::string& text) { return SQLValue::blob(Platform::Bytes(text.begin(), text.end())); }

    void storeTask(const Domain::Activity::Task& task) {
        db().rows("INSERT INTO tasks(id,payload) VALUES(?,?)",
                  {SQLValue::text(task.id), blob(Platform::Json::dump(task.toJson()))});
    }

    void storeInterval(const std::string& id, const std::string& taskID, Instant start, Instant end) {
        const std::string payload = "{\"estimated\":0,\"range\":{\"end\":" + std::to_string(end.secondsSinceReference) +
                                    ",\"start\":" + std::to_string(start.secondsSinceReference) + "}}";
        db().rows("INSERT INTO activity_intervals(id,task_id,start,end,payload) VALUES(?,?,?,?,?)",
                  {SQLValue::text(id), SQLValue::text(taskID), SQLValue::real(start.unixSeconds()),
                   SQLValue::real(end.unixSeconds()), blob(payload)});
    }

    void storeSighting(std::int64_t frame, const std::string& taskID, Instant at) {
        db().rows("INSERT INTO task_sightings(frame_id,task_id,at,captured_at) VALUES(?,?,?,?)",
                  {SQLValue::integer(frame), SQLValue::text(taskID), SQLValue::real(at.unixSeconds()),
                   SQLValue::real(at.secondsSinceReference)});
    }

    TodayActivity::Source load(const TimeRange& range) {
        const TodayActivityLoader loader(clock);
        auto result = std::make_shared<std::optional<TodayActivity::Source>>();
        auto error = std::make_shared<std::exception_ptr>();
        auto settling = todayActivityLoaderSettle(loader.load(range, store), result, error);
        Platform::spawn(executor.executor(), std::move(settling));
        executor.drain();
        if (*error) std::rethrow_exception(*error);
        if (!*result) throw std::runtime_error("the load did not finish");
        return std::move(**result);
    }

    std::uint64_t loadIntervals() const {
        return Performance::signposter().summary(Performance::todayActivityLoad).intervals;
    }

    std::shared_ptr<LocalStore::Store> store;
};

TEST_F(TodayActivityLoaderTest, AnEmptyStoreGivesAnEmptyRead) {
    const Instant now = clock->now();
    const std::uint64_t before = loadIntervals();
    const TodayActivity::Source source = load(TimeRange(now - 86400, now + 3600));
    EXPECT_EQ(source, (TodayActivity::Source{.at = now, .readMS = source.readMS, .waitMS = source.waitMS}));
    EXPECT_GE(source.readMS, 0);
    EXPECT_GE(source.waitMS, 0);
    EXPECT_EQ(loadIntervals(), before + 1);
}

TEST_F(TodayActivityLoaderTest, TheReadIsTheStoresListingAsOfNowWithNothingAdded) {
    const Instant now = clock->now();
    auto task = Testing::task("t", IdentitySource::semantic);
    storeTask(task);
    storeTask(Testing::task("u"));
    storeInterval("i", "t", now - 600, now - 300);
    storeInterval("j", "t", now - 200, now + 500);  // still running: cut at now
    storeSighting(1, "u", now - 100);
    db().rows("INSERT INTO consumer_cursors(name,sequence) VALUES('activity',42)");
    const TimeRange range(now - 3600, now + 3600);

    const TodayActivity::Source source = load(range);
    const LocalStore::ActivityListing listing = store->activityReader()->listing(range, now);
    EXPECT_EQ(source.spans, listing.spans);
    EXPECT_EQ(source.tasks, listing.tasks);
    EXPECT_EQ(source.sightings, listing.sightings);
    ASSERT_EQ(source.spans.size(), 2u);
    EXPECT_EQ(source.spans[1].range.end, now);
    EXPECT_EQ(source.at, now);
    EXPECT_EQ(source.revision, 42);
    EXPECT_TRUE(source.kinds.empty());
    EXPECT_TRUE(source.links.empty());
    EXPECT_EQ(source.extent, std::nullopt);
    EXPECT_FALSE(source.hasMore);
    // The uptime clock stood still: the read's own time is all there was, and the rest is 0, not
    // negative.
    EXPECT_EQ(source.waitMS, 0);

    const std::vector<TodayActivity::Card> cards = TodayActivity::cards(source, range);
    ASSERT_EQ(cards.size(), 2u);
    EXPECT_EQ(cards[0].id, "t");
    EXPECT_EQ(cards[0].spans, (std::vector<TimeRange>{TimeRange(now - 600, now - 300), TimeRange(now - 200, now)}));
    EXPECT_EQ(cards[1].seenAt, now - 100);
}

TEST_F(TodayActivityLoaderTest, AFileOfAnotherSchemaFailsWithTheStoresError) {
    {
        LocalStore::SQLite raw(LocalStore::SQLite::Options{.url = path(), .readOnly = false, .busyTimeout = 2000});
        raw.rows("PRAGMA user_version=110");
    }
    const std::uint64_t before = loadIntervals();
    try {
        load(TimeRange(clock->now() - 60, clock->now()));
        FAIL() << "a file of another schema was read";
    } catch (const LocalStore::StoreError& error) {
        EXPECT_EQ(error.sqliteCode(), 12);
        EXPECT_EQ(error.sqliteMessage(), "Activity reader requires the prepared Store schema");
    }
    // The interval ended on the failing path too.
    EXPECT_EQ(loadIntervals(), before + 1);
}

semantic::AppIdentity app(const char* appID, const char* name, std::optional<std::string> url = std::nullopt) {
    return semantic::AppIdentity{.platform = semantic::Platform::linux,
                                 .appID = appID,
                                 .executable = name,
                                 .displayName = name,
                                 .version = "1",
                                 .browserURL = std::move(url)};
}

TEST(TodayActivityFromRecordedFrames, CardsOfConvertedTasksLinkWhereTheFramesWere) {
    ::LanguageScope chinese(Localization::Language::simplifiedChinese);
    const LocalStore::ActivityConverter converter{semantic::ParserRegistry{}};

    LocalStore::Observation browser;
    browser.frameID = 1;
    browser.capturedAt = Instant(1000);
    browser.validThrough = Instant(1003);
    browser.app = app("com.google.Chrome", "Chrome", "https://example.com/a");
    browser.windowID = "w1";
    browser.url = "https://example.com/a";
    browser.status = LocalStore::ParseStatus::handled;

    semantic::SemanticItem conversation;
    conversation.localID = "c";
    conversation.kind = semantic::SemanticKind::conversation;
    conversation.itemKey = "slack:T1:C1";
    conversation.identityQuality = semantic::IdentityQuality::stable;
    conversation.title = "general";
    conversation.metadata = {{"url", "slack://channel?team=T1&id=C1"}};
    LocalStore::Observation chat;
    chat.frameID = 2;
    chat.capturedAt = Instant(1010);
    chat.validThrough = Instant(1013);
    chat.app = app("com.tinyspeck.slackmacgap", "Slack");
    chat.windowID = "w2";
    chat.status = LocalStore::ParseStatus::handled;
    chat.items = {LocalStore::SemanticVersion{.versionID = "v1", .item = conversation}};
    chat.selectedVersionIDs = {"v1"};

    TodayActivity::Source source{.at = Instant(2000)};
    for (const LocalStore::Observation& frame : {browser, chat}) {
        const Domain::Activity::Fact fact = converter.fact(frame, std::nullopt);
        ASSERT_TRUE(fact.task) << frame.frameID;
        source.tasks.push_back(*fact.task);
        source.sightings.push_back({.taskID = fact.task->id, .at = frame.capturedAt});
    }
    const std::vector<TodayActivity::Card> cards = TodayActivity::cards(source, TimeRange(Instant(0), Instant(5000)));
    ASSERT_EQ(cards.size(), 2u);
    EXPECT_EQ(cards[0].app, "Slack");
    EXPECT_EQ(cards[0].kind, "对话");
    EXPECT_EQ(cards[0].link, Platform::Url::parse("slack://channel?team=T1&id=C1"));
    EXPECT_EQ(cards[1].app, "Chrome");
    EXPECT_EQ(cards[1].link, Platform::Url::parse("https://example.com/a"));
}

}  // namespace
}  // namespace MacHost
