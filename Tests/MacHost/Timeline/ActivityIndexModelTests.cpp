// The activity page's model: the real loader over a real store in a temporary folder (the store's
// reads stay in flight until the test runs the store's executor), or a scripted listing that fails
// or answers at once; the model on a manual executor with a virtual clock, the index built on a
// second manual executor the test runs.
#include "MacHost/Timeline/ActivityIndexModel.hpp"

#include "LocalStore/Store/StoreTestSupport.hpp"
#include "MacHost/Timeline/TimelineTestSupport.hpp"
#include "MacHost/Timeline/TodayActivityLoader.hpp"
#include "Platform/Concurrency/ManualExecutor.hpp"
#include "Platform/Concurrency/VirtualClock.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace MacHost {
namespace {

using Domain::TimeRange;
using Localization::Language;
using Platform::Instant;
using Span = ActivityIndexModel::Span;

// 2026-03-29 10:00 in Berlin, the day summer time begins.
constexpr double berlinMorning = 1774771200;
constexpr double activityIndexModelHour = 3600;

Platform::Awaitable<TodayActivity::Source> failing() {
    throw std::runtime_error("the store is unreadable");
    co_return TodayActivity::Source{};
}

Platform::Awaitable<TodayActivity::Source> answer(TodayActivity::Source source) { co_return source; }

class ActivityIndexModelTest : public ::testing::Test, protected LocalStore::Testing::StoreFixture {
protected:
    enum class Script { store, fail, answer };

    ActivityIndexModelTest() {
        store = open();
        model = ActivityIndexModel::make(main.executor(), mainClock, calendar, work.executor());
        model->index.observe([this](const auto&) { ++indexAssignments; });
        model->failed.observe([this](const bool& value) { failedSeen = failedSeen || value; });
    }
    ~ActivityIndexModelTest() override {
        model.reset();
        settle();
    }

    // Every read and build started runs to its end.
    void settle() {
        while (executor.drain() + work.drain() + main.drain() > 0) {
        }
    }
    // Starts what the model posted without letting the store answer.
    void startReads() { main.drain(); }

    ActivityIndexModel::Listing listing() {
        return [this](TimeRange range) -> Platform::Awaitable<TodayActivity::Source> {
            reads.push_back(range);
            switch (script) {
                case Script::fail:
                    return failing();
                case Script::answer:
                    return answer(scripted);
                case Script::store:
                    break;
            }
            return loader.load(range, store);
        };
    }
    void connect() { model->setListing(listing()); }
    // Connected, visible and loaded; the reads so far forgotten.
    void showLoaded() {
        connect();
        model->setVisible(true);
        settle();
        ASSERT_TRUE(model->index->has_value());
        reads.clear();
        indexAssignments = 0;
    }
    void advance(double seconds) {
        mainClock->advance(seconds);
        main.drain();
    }
    TimeRange today() const { return TodayActivity::day(mainClock->now(), calendar); }

    Platform::Calendar calendar{"Europe/Berlin"};
    Platform::ManualExecutor main;
    Platform::ManualExecutor work;
    std::shared_ptr<Platform::VirtualClock> mainClock = std::make_shared<Platform::VirtualClock>(
        Platform::VirtualClock::Parameters{.now = Instant::fromUnix(berlinMorning), .executor = &main});
    TodayActivityLoader loader{mainClock};
    std::shared_ptr<LocalStore::Store> store;
    std::shared_ptr<ActivityIndexModel> model;
    Script script = Script::store;
    TodayActivity::Source scripted;
    std::vector<TimeRange> reads;
    int indexAssignments = 0;
    bool failedSeen = false;
};

TEST_F(ActivityIndexModelTest, ANewModelShowsTheWeekEndingTomorrowWithNothingLoaded) {
    EXPECT_EQ(*model->span, Span::week);
    EXPECT_EQ(*model->query, "");
    EXPECT_EQ(*model->selection, std::nullopt);
    EXPECT_EQ(*model->index, std::nullopt);
    EXPECT_FALSE(*model->loading);
    EXPECT_FALSE(*model->failed);
    // Six days and 23 hours: the week holds the night the clocks went forward.
    EXPECT_EQ(model->range().start.unixSeconds(), 1774220400);
    EXPECT_EQ(model->range().end.unixSeconds(), 1774821600);
    model->setSpan(Span::today);
    EXPECT_EQ(model->range(), today());
    EXPECT_EQ(model->range().seconds(), 23 * activityIndexModelHour);
}

TEST_F(ActivityIndexModelTest, ASpanIsMadeOnlyFromItsNumberOfDays) {
    const struct {
        int days;
        std::optional<Span> span;
    } cases[] = {{1, Span::today}, {7, Span::week},      {30, Span::month}, {90, Span::quarter}, {0, std::nullopt},
                 {-7, std::nullopt}, {2, std::nullopt}, {31, std::nullopt}, {365, std::nullopt}};
    for (const auto& c : cases) EXPECT_EQ(ActivityIndexModel::spanOf(c.days), c.span) << c.days;
}

TEST_F(ActivityIndexModelTest, AReloadWithoutListingOrWhileHiddenChangesNothing) {
    int told = 0;
    model->loading.observe([&](const bool&) { ++told; });
    model->failed.observe([&](const bool&) { ++told; });
    model->reload();
    model->setVisible(true);  // visible, still without a listing
    model->reload();
    settle();
    EXPECT_EQ(told, 0);
    model->setVisible(false);  // hiding clears `loading` on its own
    told = 0;
    connect();
    model->reload();
    settle();
    EXPECT_EQ(told, 0);
    EXPECT_EQ(indexAssignments, 0);
    EXPECT_TRUE(reads.empty());
    // The same span starts nothing, another one starts nothing while hidden either.
    model->setSpan(Span::week);
    model->setSpan(Span::month);
    settle();
    EXPECT_TRUE(reads.empty());
}

TEST_F(ActivityIndexModelTest, TwoReloadsInARowApplyOnlyTheSecondAndStayLoadingUntilItEnds) {
    showLoaded();
    std::vector<bool> loading;
    model->loading.observe([&](const bool& value) { loading.push_back(value); });
    model->reload();
    startReads();
    model->setSpan(Span::today);
    startReads();
    EXPECT_TRUE(*model->loading);
    settle();
    EXPECT_EQ(loading, (std::vector<bool>{true, true, false}));
    EXPECT_EQ(indexAssignments, 1);
    EXPECT_EQ((*model->index)->range(), today());
    EXPECT_FALSE(failedSeen);
}

TEST_F(ActivityIndexModelTest, HidingMidRequestClearsLoadingAtOnceAndDropsTheResult) {
    showLoaded();
    const auto shown = *model->index;
    model->reload();
    startReads();
    model->setVisible(false);
    EXPECT_FALSE(*model->loading);
    settle();
    EXPECT_EQ(indexAssignments, 0);
    EXPECT_EQ(*model->index, shown);
    EXPECT_FALSE(*model->loading);
}

TEST_F(ActivityIndexModelTest, AFailingListingKeepsTheIndexAndTheNextReloadClearsTheFailureAtItsStart) {
    showLoaded();
    const auto shown = *model->index;
    script = Script::fail;
    model->reload();
    settle();
    EXPECT_TRUE(*model->failed);
    EXPECT_FALSE(*model->loading);
    EXPECT_EQ(*model->index, shown);
    script = Script::store;
    model->setSpan(Span::today);
    EXPECT_FALSE(*model->failed);
    EXPECT_TRUE(*model->loading);
    settle();
    EXPECT_FALSE(*model->failed);
    EXPECT_EQ((*model->index)->range(), today());
}

TEST_F(ActivityIndexModelTest, ABurstOfStoreChangesWhileVisibleReloadsOnceTenSecondsAfterItsFirst) {
    showLoaded();
    model->invalidate();
    advance(3);
    model->invalidate();
    advance(6.5);
    EXPECT_TRUE(reads.empty());
    advance(0.5);
    EXPECT_EQ(reads.size(), 1u);
    settle();
    advance(30);
    EXPECT_EQ(reads.size(), 1u);
    EXPECT_EQ(indexAssignments, 1);
}

TEST_F(ActivityIndexModelTest, ShowingReloadsAtOnceAfterAChangeWhileHidden) {
    showLoaded();
    model->setVisible(false);
    model->invalidate();
    advance(5);
    EXPECT_TRUE(reads.empty());
    model->setVisible(true);
    EXPECT_EQ(reads.size(), 0u);  // the request starts on the main executor
    startReads();
    EXPECT_EQ(reads.size(), 1u);
    // The hidden change left no debounce behind.
    settle();
    advance(20);
    EXPECT_EQ(reads.size(), 1u);
}

TEST_F(ActivityIndexModelTest, ShowingReusesTheIndexUntilThirtySecondsAfterTheLastReadBegan) {
    const struct {
        double after;
        std::size_t reads;
    } cases[] = {{29, 0}, {30, 1}, {45, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.after);
        model->setVisible(false);
        model->setListing({});
        model->index = std::nullopt;
        showLoaded();
        advance(2);
        model->setVisible(false);
        advance(c.after - 2);
        model->setVisible(true);
        startReads();
        EXPECT_EQ(reads.size(), c.reads);
        settle();
    }
}

TEST_F(ActivityIndexModelTest, ADayChangeWhileHiddenClearsTheIndexAndTheNextShowingReloads) {
    showLoaded();
    model->setVisible(false);
    advance(14 * activityIndexModelHour - 10);  // 23:59:50: a read of the day about to end
    model->setVisible(true);
    settle();
    reads.clear();
    model->setVisible(false);
    advance(20);  // now past midnight, 10 s after the last read began
    model->setCalendar(Platform::Calendar("Europe/Berlin"));
    model->index = std::nullopt;
    model->reload();
    EXPECT_TRUE(reads.empty());
    model->setVisible(true);
    settle();
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_EQ(reads[0].end, today().end);
    EXPECT_EQ((*model->index)->range(), model->range());
}

TEST_F(ActivityIndexModelTest, ASpanChosenWhileHiddenIsLoadedWhenShownAgainWithinThirtySeconds) {
    showLoaded();
    model->setVisible(false);
    model->setSpan(Span::today);
    advance(5);
    model->setVisible(true);
    settle();
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_EQ(reads[0], today());
    EXPECT_EQ((*model->index)->range(), today());
    // A span chosen just before hiding too.
    model->setSpan(Span::month);
    model->setVisible(false);
    advance(1);
    model->setVisible(true);
    settle();
    EXPECT_EQ((*model->index)->range(), model->range());
    EXPECT_EQ(model->range().end, today().end);
}

TEST_F(ActivityIndexModelTest, CancellationNeverSetsFailed) {
    enum class Way { hide, reload, shutdown };
    for (const Way way : {Way::hide, Way::reload, Way::shutdown}) {
        SCOPED_TRACE(static_cast<int>(way));
        model->setVisible(false);
        model->setListing({});
        showLoaded();
        model->reload();
        startReads();
        switch (way) {
            case Way::hide:
                model->setVisible(false);
                break;
            case Way::reload:
                model->reload();
                break;
            case Way::shutdown:
                model->shutdown();
                break;
        }
        settle();
        EXPECT_FALSE(failedSeen);
        EXPECT_FALSE(*model->failed);
    }
    // After shutdown, nothing was applied and loading kept its value.
    EXPECT_TRUE(*model->loading);
}

TEST_F(ActivityIndexModelTest, AResultAfterTheModelIsReleasedIsDropped) {
    connect();
    model->setVisible(true);
    startReads();
    ASSERT_EQ(reads.size(), 1u);
    const std::weak_ptr<ActivityIndexModel> held = model;
    model.reset();
    // The request holds the model only weakly.
    EXPECT_TRUE(held.expired());
    settle();
    EXPECT_EQ(indexAssignments, 0);
}

TEST_F(ActivityIndexModelTest, TheIndexIsBuiltOffTheMainExecutorInTheLanguageOfTheReload) {
    std::optional<::LanguageScope> language;
    language.emplace(Language::english);
    const TimeRange day = today();
    auto usage = Testing::task("u", Domain::Activity::IdentitySource::app);
    usage.appName = "Mail";
    scripted = TodayActivity::Source{
        .spans = {Testing::span("u", day.start.secondsSinceReference + 8 * activityIndexModelHour,
                                day.start.secondsSinceReference + 9 * activityIndexModelHour)},
        .tasks = {usage},
        .at = mainClock->now()};
    script = Script::answer;
    connect();
    model->setSpan(Span::today);
    model->setVisible(true);
    main.drain();
    language.reset();
    language.emplace(Language::simplifiedChinese);
    // The listing answered; the build waits for the background executor.
    EXPECT_EQ(main.drain(), 0u);
    EXPECT_EQ(*model->index, std::nullopt);
    EXPECT_GT(work.drain(), 0u);
    main.drain();
    ASSERT_TRUE(model->index->has_value());
    ASSERT_EQ((*model->index)->items().size(), 1u);
    EXPECT_EQ((*model->index)->items()[0].card.title, "Using Mail");
    EXPECT_FALSE(*model->loading);
}

}  // namespace
}  // namespace MacHost
