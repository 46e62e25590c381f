#include "MacHost/Composition/WidgetPublisher.hpp"

#include "Domain/FocusAnalysis/FocusAnalysis.hpp"
#include "FocusWidgets/StatisticsSnapshotStore.hpp"
#include "LocalStore/Frames/CaptureBatchTestSupport.hpp"
#include "LocalStore/Store/StoreTestSupport.hpp"
#include "Localization/PreferenceScope.hpp"
#include "Platform/Concurrency/ManualExecutor.hpp"
#include "Platform/Concurrency/Task.hpp"
#include "Platform/Concurrency/VirtualClock.hpp"
#include "Platform/Foundation/Calendar.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace MacHost {
namespace {

using FocusWidgets::StatisticsSnapshot;
using Platform::Instant;

// A midnight in UTC, and noon after it.
constexpr double midnight = 699926400;
constexpr double noon = midnight + 43200;

// A runtime that records and has an open deep-work session.
Runtime::RuntimeSnapshot healthyRuntime(Instant at) {
    Runtime::RuntimeSnapshot snapshot;
    snapshot.running = true;
    snapshot.focus.suspended = false;
    snapshot.focus.openedAt = at - 1200;
    snapshot.updatedAt = at;
    return snapshot;
}

// A publisher over a real store with a few recorded frames, in a temporary folder, on one manual
// executor that stands for both the main thread and the store's, with a virtual clock and a zone the
// test chooses.
struct WidgetPublisherHarness {
    explicit WidgetPublisherHarness(double start) {
        clock = std::make_shared<Platform::VirtualClock>(Platform::VirtualClock::Parameters{.now = Instant(start)});
        previousZone = Platform::Calendar::setCurrentZoneSource([this] { return zone; });
        store = LocalStore::Store::open({.url = temporary / "activity.sqlite",
                                         .executor = executor.executor(),
                                         .clock = clock});
        for (double offset : {-7200.0, -3600.0, -600.0})
            store->record(LocalStore::Testing::batchAt(Instant(start + offset)), std::nullopt);
        inputs.store = store;
        inputs.widgetDirectory = widgets();
        inputs.snapshot = healthyRuntime(Instant(start));
        inputs.accessibilityGranted = true;
        remake();
    }

    ~WidgetPublisherHarness() {
        publisher.reset();
        Platform::Calendar::setCurrentZoneSource(previousZone);
    }

    // A new publisher over the fixture's inputs and counters, as after a restart.
    void remake() {
        publisher = std::make_unique<WidgetPublisher>(WidgetPublisher::Parameters{
            .main = executor.executor(),
            .clock = clock,
            .inputs = [this] { return inputs; },
            .reloadTimelines = [this] { ++reloads; },
            .changed = [this] {
                ++changes;
                if (onChange) onChange();
            },
            .make = [this](StatisticsSnapshot::MakeParameters parameters) { return making(std::move(parameters)); }});
    }

    // The snapshot maker the publisher uses: the real one, seen through `made`.
    Platform::Awaitable<StatisticsSnapshot> making(StatisticsSnapshot::MakeParameters parameters) {
        ++makes;
        healthyFlags.push_back(parameters.healthy);
        runningFlags.push_back(parameters.running);
        if (beforeMake) beforeMake();
        auto real = StatisticsSnapshot::make(std::move(parameters));
        StatisticsSnapshot snapshot = co_await std::move(real);
        if (made) made(snapshot);
        co_return snapshot;
    }

    std::filesystem::path widgets() const { return temporary / "widgets"; }
    bool fileWritten() const { return std::filesystem::exists(widgets() / FocusWidgets::StatisticsSnapshotStore::fileName); }
    StatisticsSnapshot written() const { return FocusWidgets::StatisticsSnapshotStore::read(widgets()); }

    // Asks like the snapshot loop or a forced caller, then lets every piece of work run.
    void publish(bool force) {
        publisher->publishWidget(force);
        executor.drain();
    }
    void advance(double seconds) { clock->advance(seconds); }
    Instant now() const { return clock->now(); }

    LocalStore::Testing::TemporaryDirectory temporary;
    Platform::ManualExecutor executor;
    std::shared_ptr<Platform::VirtualClock> clock;
    std::string zone = "UTC";
    Platform::Calendar::ZoneSource previousZone;
    std::shared_ptr<LocalStore::Store> store;
    WidgetPublisher::Inputs inputs;
    std::unique_ptr<WidgetPublisher> publisher;

    int reloads = 0;
    int changes = 0;
    int makes = 0;
    std::vector<bool> healthyFlags;
    std::vector<bool> runningFlags;
    std::function<void()> onChange;
    std::function<void()> beforeMake;
    std::function<void(StatisticsSnapshot&)> made;
};

class WidgetPublisherTest : public ::testing::Test, protected WidgetPublisherHarness {
protected:
    WidgetPublisherTest() : WidgetPublisherHarness(noon) {}
};

TEST_F(WidgetPublisherTest, RequestsWithoutAPlaceToPublishReadAndWriteNothing) {
    struct Case {
        const char* name;
        std::function<void(WidgetPublisher::Inputs&)> change;
        bool publishes;
    };
    const std::vector<Case> cases{
        {"isolated without a resource run", [](auto& in) { in.isolated = true; }, false},
        {"no store", [](auto& in) { in.store = nullptr; }, false},
        {"no widget folder", [](auto& in) { in.widgetDirectory = std::nullopt; }, false},
        {"isolated resource run", [](auto& in) { in.isolated = true; in.resourceRun = true; }, true},
        {"ordinary run", [](auto&) {}, true},
    };
    const WidgetPublisher::Inputs original = inputs;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(widgets());
        inputs = original;
        c.change(inputs);
        remake();
        reloads = 0;
        makes = 0;
        for (bool force : {true, false}) publish(force);
        EXPECT_EQ(fileWritten(), c.publishes);
        EXPECT_EQ(reloads, c.publishes ? 1 : 0);
        EXPECT_EQ(makes, c.publishes ? 1 : 0);
        EXPECT_EQ(publisher->publication().attemptedAt == Instant::distantPast(), !c.publishes);
        EXPECT_FALSE(publisher->isPublishing());
    }
}

TEST_F(WidgetPublisherTest, RequestsDuringARunCollapseIntoOneForcedFollowUp) {
    struct Case {
        const char* name;
        std::vector<bool> duringRun;
        int makes;
    };
    const std::vector<Case> cases{
        {"unforced only: dropped", {false, false}, 1},
        {"forced and unforced: one pending force", {true, false, true, true}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(widgets());
        remake();
        makes = reloads = 0;
        publisher->publishWidget(true);
        bool anyForced = false;
        for (bool force : c.duringRun) {
            publisher->publishWidget(force);
            anyForced = anyForced || force;
            EXPECT_EQ(publisher->forcePending(), anyForced);
        }
        executor.drain();
        EXPECT_EQ(makes, c.makes);
        // A pending force drops what the running publication made: one write in either case.
        EXPECT_EQ(reloads, 1);
        EXPECT_TRUE(fileWritten());
        EXPECT_FALSE(publisher->isPublishing());
        EXPECT_FALSE(publisher->forcePending());
    }
}

TEST_F(WidgetPublisherTest, RuntimeUpdatesEverySecondAreRateLimitedAndRewrittenOnTheHeartbeat) {
    changes = 0;
    publish(true);
    ASSERT_TRUE(fileWritten());
    EXPECT_EQ(reloads, 1);
    EXPECT_EQ(publisher->widgetFailure(), std::nullopt);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(written().updatedAt, Instant(noon));

    const Instant start = now();
    std::set<double> attempts;
    std::vector<double> writes{0};
    for (int second = 1; second <= 2000; ++second) {
        advance(1);
        inputs.snapshot.updatedAt = now();
        const int before = reloads;
        publish(false);
        attempts.insert(publisher->publication().attemptedAt - start);
        if (reloads != before) writes.push_back(now() - start);
    }
    EXPECT_EQ(attempts, (std::set<double>{0, 300, 600, 900, 1200, 1500, 1800}));
    EXPECT_EQ(makes, 7);
    // The content stays the same: rewritten only once 900 seconds passed since the last write.
    EXPECT_EQ(writes, (std::vector<double>{0, 900, 1800}));
    EXPECT_EQ(written().updatedAt, start + 1800);
    EXPECT_EQ(publisher->publication().publishedAt, start + 1800);
}

TEST_F(WidgetPublisherTest, AForcedRequestAfterASuccessfulWriteStillGetsExactlyOneFollowUp) {
    // The first change notice (of the first write) asks again, as a language change would.
    bool asked = false;
    onChange = [&] {
        if (asked) return;
        asked = true;
        publisher->publishWidget(true);
        EXPECT_TRUE(publisher->forcePending());
    };
    publish(true);
    EXPECT_EQ(makes, 2);
    EXPECT_EQ(reloads, 2);
    EXPECT_FALSE(publisher->isPublishing());
    EXPECT_FALSE(publisher->forcePending());
}

TEST_F(WidgetPublisherTest, TheNoticeFollowsThePermissionInTheCurrentLanguage) {
    struct Case {
        const char* name;
        std::optional<Localization::Language> preference;
        bool granted;
        std::optional<std::string> notice;
    };
    const std::vector<Case> cases{
        {"missing, English", Localization::Language::english, false, "Grant Accessibility permission."},
        {"missing, Chinese", Localization::Language::simplifiedChinese, false, "需要授权辅助功能。"},
        {"granted again", Localization::Language::english, true, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PreferenceScope scope(c.preference);
        inputs.accessibilityGranted = c.granted;
        advance(1);
        publish(true);
        EXPECT_EQ(written().notice, c.notice);
        EXPECT_EQ(written().updatedAt, now());
    }
}

TEST_F(WidgetPublisherTest, ClosingPublishesNeitherHealthyNorRunning) {
    struct Case {
        const char* name;
        std::function<void(WidgetPublisher::Inputs&)> change;
        bool healthy;
        bool running;
    };
    const std::vector<Case> cases{
        {"recording with deep work", [](auto&) {}, true, true},
        {"closing", [](auto& in) { in.closing = true; }, false, false},
        {"runtime failed", [](auto& in) { in.snapshot.failure = "failed"; }, false, true},
        {"focus suspended", [](auto& in) { in.snapshot.focus.suspended = true; }, false, false},
        {"runtime stopped", [](auto& in) { in.snapshot.running = false; }, false, true},
    };
    const WidgetPublisher::Inputs original = inputs;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        inputs = original;
        c.change(inputs);
        healthyFlags.clear();
        runningFlags.clear();
        publish(true);
        EXPECT_EQ(healthyFlags, std::vector<bool>{c.healthy});
        EXPECT_EQ(runningFlags, std::vector<bool>{c.running});
    }
}

TEST(WidgetPublisherStaleTest, ASnapshotMadeForAnotherDayOrZoneIsDroppedAndTheNewDayWritten) {
    struct Case {
        const char* name;
        std::function<void(WidgetPublisherHarness&)> change;
        Instant dayStart;
        const char* zone;
    };
    const std::vector<Case> cases{
        {"day change", [](WidgetPublisherHarness& t) { t.advance(20); }, Instant(midnight + 86400), "UTC"},
        {"zone change", [](WidgetPublisherHarness& t) { t.zone = "Asia/Tokyo"; },
         Instant(midnight + 86400 - 9 * 3600), "Asia/Tokyo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Ten seconds before midnight in UTC, the next day already in Tokyo.
        WidgetPublisherHarness fresh(midnight + 86400 - 10);
        fresh.publisher->publishWidget(true);
        c.change(fresh);
        fresh.executor.drain();
        EXPECT_EQ(fresh.makes, 2);
        EXPECT_EQ(fresh.reloads, 1);
        ASSERT_TRUE(fresh.fileWritten());
        const StatisticsSnapshot snapshot = fresh.written();
        ASSERT_TRUE(snapshot.charts);
        EXPECT_EQ(snapshot.charts->day.start, c.dayStart);
        EXPECT_EQ(snapshot.charts->timeZoneIdentifier, c.zone);
        EXPECT_FALSE(fresh.publisher->isPublishing());
    }
}

TEST_F(WidgetPublisherTest, SnapshotsThatStayStaleEndInACheckInsteadOfALoop) {
    // Every snapshot is made in one zone and checked in the other.
    beforeMake = [this] { zone = zone == "UTC" ? "Asia/Tokyo" : "UTC"; };
    publish(true);
    EXPECT_EQ(makes, 2);
    EXPECT_EQ(reloads, 0);
    EXPECT_FALSE(publisher->isPublishing());
    EXPECT_FALSE(publisher->forcePending());
    EXPECT_EQ(publisher->publication().attemptedAt, now());
    EXPECT_FALSE(fileWritten());

    // A later stale drop is followed up at once again, and that follow-up is written.
    bool flipOnce = true;
    beforeMake = [this, &flipOnce] {
        if (!flipOnce) return;
        flipOnce = false;
        zone = zone == "UTC" ? "Asia/Tokyo" : "UTC";
    };
    advance(300);
    publish(false);
    EXPECT_EQ(makes, 4);
    EXPECT_EQ(reloads, 1);
    ASSERT_TRUE(fileWritten());
    EXPECT_EQ(written().charts->timeZoneIdentifier, "Asia/Tokyo");
    EXPECT_FALSE(publisher->isPublishing());
}

TEST_F(WidgetPublisherTest, ALanguageChangeDuringARunDropsTheSnapshotForOneInTheNewLanguage) {
    for (bool generalPageForces : {false, true}) {
        SCOPED_TRACE(generalPageForces ? "with the general page's forced request" : "language alone");
        inputs.language = std::nullopt;
        makes = reloads = 0;
        advance(1);
        publisher->publishWidget(true);
        inputs.language = Localization::Language::german;
        if (generalPageForces) publisher->publishWidget(true);
        executor.drain();
        EXPECT_EQ(makes, 2);
        EXPECT_EQ(reloads, 1);
        EXPECT_EQ(written().language, std::optional<Localization::Language>(Localization::Language::german));
        EXPECT_FALSE(publisher->isPublishing());
    }
}

TEST_F(WidgetPublisherTest, ASnapshotWithoutChartsIsACheckAndWaitsForTheNextAttempt) {
    made = [](StatisticsSnapshot& snapshot) { snapshot.charts = std::nullopt; };
    publish(true);
    EXPECT_EQ(makes, 1);
    EXPECT_EQ(reloads, 0);
    EXPECT_FALSE(publisher->isPublishing());
    EXPECT_EQ(publisher->publication().attemptedAt, now());
    EXPECT_EQ(publisher->widgetFailure(), std::nullopt);

    advance(299);
    publish(false);
    EXPECT_EQ(makes, 1);
    advance(1);
    publish(false);
    EXPECT_EQ(makes, 2);
}

TEST_F(WidgetPublisherTest, AFailedWriteIsShownAndKeepsWhatWasPublished) {
    publish(true);
    ASSERT_EQ(reloads, 1);
    const FocusWidgets::WidgetPublication before = publisher->publication();

    // A folder that cannot be made, whoever runs the test: its parent is a file.
    const std::filesystem::path blocker = temporary / "blocker";
    std::ofstream(blocker) << "x";
    inputs.widgetDirectory = blocker / "widgets";
    std::optional<std::string> expected;
    try {
        FocusWidgets::StatisticsSnapshotStore::write(*before.previous, blocker / "widgets");
    } catch (const std::exception& error) {
        expected = error.what();
    }
    ASSERT_TRUE(expected);

    advance(1000);
    const Instant failedAt = now();
    publish(true);
    EXPECT_EQ(publisher->widgetFailure(), expected);
    EXPECT_EQ(publisher->publication().failure, expected);
    EXPECT_EQ(publisher->publication().attemptedAt, failedAt);
    EXPECT_EQ(publisher->publication().publishedAt, before.publishedAt);
    ASSERT_TRUE(publisher->publication().previous);
    EXPECT_EQ(*publisher->publication().previous, *before.previous);
    EXPECT_EQ(reloads, 1);

    // The next unforced attempt comes 300 seconds later.
    advance(299);
    publish(false);
    EXPECT_EQ(makes, 2);
    advance(1);

    // A snapshot the store changed under keeps the earlier text.
    bool notReadyOnce = true;
    beforeMake = [&] {
        if (!notReadyOnce) return;
        notReadyOnce = false;
        throw Domain::AnalysisNotReady();
    };
    publish(false);
    EXPECT_EQ(makes, 3);
    EXPECT_EQ(publisher->widgetFailure(), expected);
    EXPECT_EQ(publisher->publication().attemptedAt, now());

    // Writable again: the failure clears.
    inputs.widgetDirectory = widgets();
    advance(300);
    publish(false);
    EXPECT_EQ(reloads, 2);
    EXPECT_EQ(publisher->widgetFailure(), std::nullopt);
}

Platform::Awaitable<void> markIdle(WidgetPublisher& publisher, std::shared_ptr<bool> idle) {
    auto waiting = publisher.awaitIdle();
    co_await std::move(waiting);
    *idle = true;
}

TEST_F(WidgetPublisherTest, AwaitIdleWaitsForThePublicationAPendingForceStarts) {
    publisher->publishWidget(true);
    publisher->publishWidget(true);
    auto idle = std::make_shared<bool>(false);
    Platform::spawn(executor.executor(), markIdle(*publisher, idle));
    executor.drain();
    EXPECT_TRUE(*idle);
    EXPECT_EQ(makes, 2);
    EXPECT_EQ(reloads, 1);
    EXPECT_FALSE(publisher->isPublishing());
}

TEST_F(WidgetPublisherTest, APublicationOutlivingItsPublisherWritesNothing) {
    publisher->publishWidget(true);
    publisher.reset();
    executor.drain();
    EXPECT_FALSE(fileWritten());
    EXPECT_EQ(reloads, 0);
}

}  // namespace
}  // namespace MacHost
