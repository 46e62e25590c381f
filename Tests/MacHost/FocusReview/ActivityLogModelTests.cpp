// The review page's model against a real store in a temporary folder: the store's reads run on
// the fixture's executor and stay in flight until the test runs it; the model runs on its own
// executor with a virtual clock.
#include "MacHost/FocusReview/ActivityLogModel.hpp"

#include "LocalStore/Store/StoreTestSupport.hpp"
#include "MacHost/PageKit/TodayActivity.hpp"
#include "Platform/Concurrency/ManualExecutor.hpp"
#include "Platform/Concurrency/VirtualClock.hpp"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace MacHost {
namespace {

using Domain::TimeRange;
using LocalStore::SQLValue;
using LocalStore::Testing::StoreProbe;
using Platform::Instant;

constexpr double hour = 3600;
constexpr double dayLength = 24 * hour;
// The model's wait before it reads a day not yet projected again.
constexpr double notReadyRetry = 2;

// The store, noting which days were asked for, in order.
class NotingReader final : public Domain::FocusAnalysisReading {
public:
    explicit NotingReader(std::shared_ptr<LocalStore::Store> store) : store_(std::move(store)) {}
    Platform::Awaitable<Domain::FocusAnalysis::Source> analysisSource(TimeRange day, Instant at) override {
        reads.push_back(day);
        if (const auto left = notReady.find(day.start); left != notReady.end() && left->second > 0) {
            --left->second;
            return notYetProjected();
        }
        return store_->analysisSource(day, at);
    }
    Platform::Awaitable<Domain::FocusAnalysis::Version> analysisVersion() override { return store_->analysisVersion(); }
    Platform::Awaitable<Domain::FocusAnalysis::Updates> analysisUpdates() override { return store_->analysisUpdates(); }

    std::vector<TimeRange> reads;
    // How many more reads of a day (by its start) the store answers as not yet projected.
    std::map<Instant, int> notReady;

private:
    static Platform::Awaitable<Domain::FocusAnalysis::Source> notYetProjected() {
        throw Domain::AnalysisNotReady();
        co_return Domain::FocusAnalysis::Source{};
    }

    std::shared_ptr<LocalStore::Store> store_;
};

class ActivityLogModelTest : public ::testing::Test, protected LocalStore::Testing::StoreFixture {
protected:
    ActivityLogModelTest() {
        store = open();
        reader = std::make_shared<NotingReader>(store);
        model = ActivityLogModel::make(main.executor(), mainClock, calendar);
    }
    ~ActivityLogModelTest() override {
        model.reset();
        settle();
    }

    // Runs both executors until neither has anything ready: every read started completes.
    void settle() {
        while (executor.drain() + main.drain() > 0) {
        }
    }
    // Starts what the model posted without letting the store answer.
    void startReads() { main.drain(); }

    void showConnected() {
        model->connect(reader, [] { return true; });
        model->setVisible(true);
        settle();
    }
    TimeRange dayAt(int offset) const {
        return TodayActivity::day(calendar.addingDays(mainClock->now(), offset), calendar);
    }
    // Makes every read of the day `offset` days from today fail with the store's decoding error.
    void breakDay(int offset) {
        const TimeRange broken = dayAt(offset);
        StoreProbe::db(*store).rows("INSERT INTO assessments(id,start,end,payload) VALUES(?,?,?,x'00')",
                                    {SQLValue::text("broken" + std::to_string(offset)),
                                     SQLValue::real(broken.start.unixSeconds() + hour),
                                     SQLValue::real(broken.start.unixSeconds() + 2 * hour)});
    }
    std::size_t readsOf(const TimeRange& day) const {
        std::size_t count = 0;
        for (const TimeRange& read : reader->reads) count += read == day;
        return count;
    }

    Platform::Calendar calendar{"UTC"};
    Platform::ManualExecutor main;
    std::shared_ptr<Platform::VirtualClock> mainClock = std::make_shared<Platform::VirtualClock>(
        Platform::VirtualClock::Parameters{.now = Platform::Calendar("UTC").startOfDay(Instant(7.0e8)) + 12 * hour,
                                           .executor = &main});
    std::shared_ptr<LocalStore::Store> store;
    std::shared_ptr<NotingReader> reader;
    std::shared_ptr<ActivityLogModel> model;
};

TEST_F(ActivityLogModelTest, StartsOnTodayAndReadsOnlyOnceConnectedAndVisible) {
    EXPECT_EQ(*model->day, dayAt(0));
    EXPECT_EQ(*model->lastDay, dayAt(0).start);
    EXPECT_TRUE(model->isToday());
    model->setVisible(true);
    model->reload();
    settle();
    EXPECT_TRUE(reader->reads.empty());
    model->setVisible(false);
    model->connect(reader, [] { return true; });
    settle();
    EXPECT_TRUE(reader->reads.empty());
    model->setVisible(true);
    startReads();
    EXPECT_TRUE(*model->loading);
    settle();
    EXPECT_FALSE(*model->loading);
    EXPECT_FALSE(*model->failed);
    // Today first, then the six other days of the week, newest first.
    ASSERT_EQ(reader->reads.size(), 7u);
    EXPECT_EQ(reader->reads[0], dayAt(0));
    for (int offset = 1; offset <= 6; ++offset) EXPECT_EQ(reader->reads[offset], dayAt(-offset)) << offset;
    EXPECT_EQ(model->results->size(), 7u);
    EXPECT_EQ(model->diagnoses->size(), 7u);
    EXPECT_EQ(model->results->at(dayAt(0).start).day, dayAt(0));
}

TEST_F(ActivityLogModelTest, PublishedFieldsTellTheirObserversOnEveryAssignment) {
    std::vector<bool> loading;
    model->loading.observe([&](const bool& value) { loading.push_back(value); });
    showConnected();
    EXPECT_EQ(loading, (std::vector<bool>{true, false}));
    Published<int> plain(1);
    int told = 0;
    const auto token = plain.observe([&](const int&) { ++told; });
    plain = 1;
    plain = 2;
    plain.stopObserving(token);
    plain = 3;
    EXPECT_EQ(told, 2);
    EXPECT_EQ(*plain, 3);
}

TEST_F(ActivityLogModelTest, SelectingAKeptFinishedDayDoesNotReadAndDropsTheReadInFlight) {
    showConnected();
    const TimeRange yesterday = dayAt(-1);
    ASSERT_TRUE(model->results->count(yesterday.start));
    model->select(dayAt(0));  // already selected: nothing happens
    model->select(yesterday);
    EXPECT_FALSE(model->followsToday());
    EXPECT_TRUE(reader->reads.size() == 7u);
    // Today again: a read of the current day starts and stays in flight.
    model->select(dayAt(0));
    startReads();
    EXPECT_TRUE(*model->loading);
    const std::size_t readsBefore = reader->reads.size();
    const Domain::FocusAnalysis::Result keptToday = model->results->at(dayAt(0).start);
    mainClock->advance(60);
    model->select(yesterday);
    EXPECT_FALSE(*model->loading);
    settle();
    EXPECT_EQ(reader->reads.size(), readsBefore);
    EXPECT_FALSE(*model->loading);
    EXPECT_FALSE(*model->failed);
    EXPECT_EQ(*model->day, yesterday);
    // The dropped read did not replace what was kept.
    EXPECT_EQ(model->results->at(dayAt(0).start), keptToday);
}

TEST_F(ActivityLogModelTest, TheWeekMovesBackButNeverPastToday) {
    showConnected();
    model->showWeek(1);
    settle();
    EXPECT_EQ(*model->lastDay, dayAt(0).start);
    EXPECT_EQ(*model->day, dayAt(0));
    EXPECT_TRUE(model->followsToday());

    model->showWeek(-1);
    settle();
    EXPECT_EQ(*model->lastDay, dayAt(-7).start);
    EXPECT_EQ(*model->day, dayAt(-7));
    EXPECT_FALSE(model->followsToday());
    const std::vector<TimeRange> week = model->days();
    ASSERT_EQ(week.size(), 7u);
    EXPECT_EQ(week.front(), dayAt(-13));
    EXPECT_EQ(week.back(), dayAt(-7));
    EXPECT_EQ(model->results->size(), 14u);

    // Not following today: showing the page on a later date keeps the selection.
    model->setVisible(false);
    mainClock->advance(dayLength);
    model->setVisible(true);
    settle();
    EXPECT_EQ(*model->day, dayAt(-8));

    model->showToday();
    settle();
    EXPECT_EQ(*model->day, dayAt(0));
    EXPECT_TRUE(model->followsToday());
}

TEST_F(ActivityLogModelTest, ShowingThePageOnALaterDateMovesASelectionThatFollowsToday) {
    showConnected();
    model->setVisible(false);
    mainClock->advance(dayLength);
    model->setVisible(true);
    settle();
    EXPECT_EQ(*model->day, dayAt(0));
    EXPECT_EQ(*model->lastDay, dayAt(0).start);
}

TEST_F(ActivityLogModelTest, TheCacheKeepsFortyTwoDaysPlusTheSelectedOne) {
    showConnected();
    for (int week = 1; week <= 5; ++week) {
        model->showWeek(-1);
        settle();
    }
    EXPECT_EQ(model->results->size(), 42u);
    // The sixth week back: its selected last day is the oldest kept, so the cache holds 43 days and
    // every older day read for the week goes at once.
    model->showWeek(-1);
    settle();
    EXPECT_EQ(*model->day, dayAt(-42));
    EXPECT_EQ(model->results->size(), 43u);
    EXPECT_EQ(model->results->begin()->first, dayAt(-42).start);
    EXPECT_EQ(model->diagnoses->size(), 43u);
    EXPECT_EQ(readsOf(dayAt(-43)), 1u);
    // Once another day is selected, the oldest goes with the next keep.
    model->showToday();
    settle();
    EXPECT_EQ(model->results->size(), 42u);
    EXPECT_FALSE(model->results->count(dayAt(-42).start));
    EXPECT_FALSE(model->diagnoses->count(dayAt(-42).start));
    EXPECT_EQ(model->results->begin()->first, dayAt(-41).start);
}

TEST_F(ActivityLogModelTest, ABurstOfChangesReloadsOnceTenSecondsAfterTheFirst) {
    struct Case {
        const char* name;
        bool hideAtFive;
        std::size_t reloads;
    };
    for (const Case& c : {Case{"visible", false, 1}, Case{"hidden first", true, 0}}) {
        showConnected();
        const std::size_t before = readsOf(dayAt(0));
        model->invalidate();
        mainClock->advance(3);
        model->invalidate();
        mainClock->advance(2);
        if (c.hideAtFive) model->setVisible(false);
        mainClock->advance(3);
        model->invalidate();
        mainClock->advance(1.5);
        settle();
        EXPECT_EQ(readsOf(dayAt(0)), before) << c.name;
        mainClock->advance(0.5);
        settle();
        EXPECT_EQ(readsOf(dayAt(0)), before + c.reloads) << c.name;
        mainClock->advance(30);
        settle();
        EXPECT_EQ(readsOf(dayAt(0)), before + c.reloads) << c.name;
        model->setVisible(false);
        model->calendarChanged(calendar);
    }
}

TEST_F(ActivityLogModelTest, ShowingThePageRereadsTodayOnlyAfterAChangeOrThirtySeconds) {
    struct Case {
        const char* name;
        bool changeWhileHidden;
        double hiddenFor;
        std::size_t rereads;
    };
    for (const Case& c : {Case{"no change", false, 10, 0}, Case{"a change", true, 10, 1},
                          Case{"thirty seconds", false, 30, 1}}) {
        showConnected();
        const std::size_t before = readsOf(dayAt(0));
        const std::size_t yesterdayBefore = readsOf(dayAt(-1));
        model->setVisible(false);
        mainClock->advance(c.hiddenFor / 2);
        if (c.changeWhileHidden) model->invalidate();
        settle();
        EXPECT_EQ(readsOf(dayAt(0)), before) << c.name;
        mainClock->advance(c.hiddenFor / 2);
        model->setVisible(true);
        settle();
        EXPECT_EQ(readsOf(dayAt(0)), before + c.rereads) << c.name;
        // Finished days are never read again while kept.
        EXPECT_EQ(readsOf(dayAt(-1)), yesterdayBefore) << c.name;
        model->setVisible(false);
        model->calendarChanged(calendar);
    }
}

TEST_F(ActivityLogModelTest, MemoryPressureEmptiesTheCacheOnlyWhileHidden) {
    showConnected();
    model->memoryPressure();
    EXPECT_EQ(model->results->size(), 7u);
    model->setVisible(false);
    model->memoryPressure();
    EXPECT_TRUE(model->results->empty());
    EXPECT_TRUE(model->diagnoses->empty());
    EXPECT_EQ(*model->day, dayAt(0));
    // Emptied days are read again when shown.
    model->setVisible(true);
    settle();
    EXPECT_EQ(readsOf(dayAt(-1)), 2u);
}

TEST_F(ActivityLogModelTest, AZoneChangeEmptiesTheCacheAndSelectsTheNewToday) {
    showConnected();
    model->select(dayAt(-3));
    settle();
    const Platform::Calendar tokyo("Asia/Tokyo");
    model->calendarChanged(tokyo);
    EXPECT_EQ(model->calendar(), tokyo);
    EXPECT_TRUE(model->followsToday());
    const TimeRange tokyoToday = TodayActivity::day(mainClock->now(), tokyo);
    EXPECT_EQ(*model->day, tokyoToday);
    EXPECT_EQ(*model->lastDay, tokyoToday.start);
    EXPECT_TRUE(model->results->empty());
    settle();
    EXPECT_TRUE(model->results->count(tokyoToday.start));
    EXPECT_EQ(model->results->size(), 7u);
}

TEST_F(ActivityLogModelTest, AResultArrivingAfterHidingChangesNothing) {
    model->connect(reader, [] { return true; });
    model->setVisible(true);
    startReads();
    EXPECT_TRUE(*model->loading);
    // Today's read and the first of the week's are in flight.
    ASSERT_EQ(reader->reads.size(), 2u);
    model->setVisible(false);
    EXPECT_FALSE(*model->loading);
    settle();
    EXPECT_TRUE(model->results->empty());
    EXPECT_FALSE(*model->loading);
    EXPECT_FALSE(*model->failed);
}

TEST_F(ActivityLogModelTest, AFailedReadOfTheSelectedDayKeepsWhatWasShown) {
    showConnected();
    breakDay(-2);
    model->select(dayAt(-2));
    settle();
    // A finished day already kept is not read again, so the broken row is not seen.
    EXPECT_FALSE(*model->failed);
    model->setVisible(false);
    model->memoryPressure();
    model->setVisible(true);
    settle();
    EXPECT_TRUE(*model->failed);
    EXPECT_FALSE(*model->loading);
    EXPECT_FALSE(model->results->count(dayAt(-2).start));
    EXPECT_TRUE(model->results->count(dayAt(-1).start));
    // A new read clears the flag when it starts.
    model->select(dayAt(-1));
    EXPECT_TRUE(*model->failed);
    model->select(dayAt(0));
    EXPECT_FALSE(*model->failed);
    settle();
}

TEST_F(ActivityLogModelTest, ADayNotYetProjectedIsReadAgainQuietlyAsThePopoverDoes) {
    reader->notReady[dayAt(0).start] = 2;
    model->connect(reader, [] { return true; });
    model->setVisible(true);
    // The first two reads of today find the store behind.
    settle();
    EXPECT_TRUE(*model->loading);
    EXPECT_FALSE(*model->failed);
    EXPECT_FALSE(model->results->count(dayAt(0).start));
    EXPECT_EQ(readsOf(dayAt(0)), 1u);
    mainClock->advance(notReadyRetry - 0.5);
    settle();
    EXPECT_EQ(readsOf(dayAt(0)), 1u);
    mainClock->advance(0.5);
    settle();
    EXPECT_EQ(readsOf(dayAt(0)), 2u);
    EXPECT_FALSE(*model->failed);
    EXPECT_TRUE(*model->loading);
    mainClock->advance(notReadyRetry);
    settle();
    EXPECT_EQ(readsOf(dayAt(0)), 3u);
    EXPECT_FALSE(*model->loading);
    EXPECT_FALSE(*model->failed);
    EXPECT_TRUE(model->results->count(dayAt(0).start));
}

TEST_F(ActivityLogModelTest, HidingThePageEndsTheWaitForADayNotYetProjected) {
    reader->notReady[dayAt(0).start] = 1;
    showConnected();
    model->setVisible(false);
    mainClock->advance(notReadyRetry);
    settle();
    EXPECT_EQ(readsOf(dayAt(0)), 1u);
    EXPECT_FALSE(*model->failed);
}

TEST_F(ActivityLogModelTest, WeekReadsGoNewestFirstAndSkipAFailingDay) {
    breakDay(-3);
    showConnected();
    ASSERT_EQ(reader->reads.size(), 7u);
    for (int offset = 1; offset <= 6; ++offset) EXPECT_EQ(reader->reads[offset], dayAt(-offset)) << offset;
    EXPECT_FALSE(*model->failed);
    EXPECT_EQ(model->results->size(), 6u);
    EXPECT_FALSE(model->results->count(dayAt(-3).start));
    // Only the failed day is read again.
    model->loadTotals();
    settle();
    ASSERT_EQ(reader->reads.size(), 8u);
    EXPECT_EQ(reader->reads.back(), dayAt(-3));
}

TEST(ActivityLogModelWeekTests, AWeekAcrossTheSpringChangeHasADayOfTwentyThreeHours) {
    Platform::ManualExecutor main;
    const Platform::Calendar berlin("Europe/Berlin");
    // 2026-03-31 12:00 in Berlin (10:00 UTC).
    const Instant now = Instant::fromUnix(1774951200);
    auto clock = std::make_shared<Platform::VirtualClock>(Platform::VirtualClock::Parameters{.now = now, .executor = &main});
    auto model = ActivityLogModel::make(main.executor(), clock, berlin);
    const std::vector<TimeRange> week = model->days();
    ASSERT_EQ(week.size(), 7u);
    std::vector<double> lengths;
    for (const TimeRange& day : week) lengths.push_back(day.seconds());
    EXPECT_EQ(lengths, (std::vector<double>{dayLength, dayLength, dayLength, dayLength, 23 * hour, dayLength, dayLength}));
    for (std::size_t i = 1; i < week.size(); ++i) EXPECT_EQ(week[i].start, week[i - 1].end) << i;
    EXPECT_EQ(week.back(), TodayActivity::day(now, berlin));
}

}  // namespace
}  // namespace MacHost
