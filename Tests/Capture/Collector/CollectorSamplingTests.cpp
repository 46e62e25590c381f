// The sampling loop on a fake recorder in virtual time: what each sample delivers, the walk
// budget's part, the events a snapshot carries, and the pacing of the loop.

#include "Capture/Collector/CollectorFixture.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {
namespace collectorSamplingTests {

using Capture::CaptureBatch;
using Capture::CaptureGap;
using Capture::CollectorProbe;
using CaptureTest::CollectorFixture;
using CaptureTest::event;
using CaptureTest::isCaptureError;
using ruvuzavoreduvoz::CaptureError;
using ruvuzavoreduvoz::EventType;
using ruvuzavoreduvoz::GapCause;
using ruvuzavoreduvoz::WalkTier;

std::vector<std::vector<std::string>> eventIDs(const std::vector<CaptureBatch>& batches) {
    std::vector<std::vector<std::string>> result;
    for (const auto& batch : batches) {
        std::vector<std::string> ids;
        for (const auto& e : batch.events) ids.push_back(e.eventID);
        result.push_back(ids);
    }
    return result;
}

TEST(CollectorSampling, NoFrontmostApplicationDeliversTheBufferedEventsThenOneNoForegroundGap) {
    CollectorFixture f;
    f.recorder->application = std::nullopt;
    f.start();
    auto consumer = f.consume(f.collector->batches());
    const Platform::Instant t0 = f.at();
    ASSERT_EQ(consumer->batches.size(), 1u);
    EXPECT_EQ(consumer->batches[0].gaps, (std::vector<CaptureGap>{{.cause = GapCause::noForeground, .at = t0}}));
    EXPECT_EQ(consumer->batches[0].capturedAt, t0);
    EXPECT_EQ(consumer->batches[0].validThrough, t0);
    EXPECT_FALSE(consumer->batches[0].snapshot.has_value());

    auto a = event(EventType::click, (t0 + 1).secondsSinceReference);
    auto b = event(EventType::click, (t0 + 2).secondsSinceReference, "org.example.Mail", "Inbox", "7");
    auto later = event(EventType::click, (t0 + 4).secondsSinceReference);
    f.feed(a);
    f.feed(b);
    f.feed(later);
    f.clock->advance(3);
    ASSERT_EQ(consumer->batches.size(), 4u);
    EXPECT_EQ(eventIDs(consumer->batches),
              (std::vector<std::vector<std::string>>{{}, {a.eventID}, {b.eventID}, {}}));
    EXPECT_EQ(consumer->batches[3].gaps, (std::vector<CaptureGap>{{.cause = GapCause::noForeground, .at = t0 + 3}}));
    ASSERT_EQ(CollectorProbe::inputs(*f.collector).size(), 1u);
    EXPECT_EQ(CollectorProbe::inputs(*f.collector)[0].eventID, later.eventID);
    EXPECT_TRUE(f.recorder->snapshotConfigs.empty());
}

TEST(CollectorSampling, TheBudgetHoldsBackAnUnforcedSampleButNotAForcedOne) {
    CollectorFixture f;
    f.start();
    auto consumer = f.consume(f.collector->batches());
    ASSERT_EQ(f.recorder->snapshotConfigs.size(), 1u);
    const auto& config = f.recorder->snapshotConfigs[0];
    EXPECT_TRUE(config.semanticStructure);
    EXPECT_TRUE(config.captureAppIdentity);
    EXPECT_EQ(config.maxNodesOverride, 5000);
    EXPECT_EQ(config.walkTimeoutOverride, 0.25);
    f.releaseSnapshot(f.at());
    ASSERT_EQ(consumer->batches.size(), 1u);

    auto pendingEvent = event(EventType::click, f.at(1).secondsSinceReference);
    f.feed(pendingEvent);
    ASSERT_EQ(f.run(CollectorProbe::sample(f.collector, false)), nullptr);
    EXPECT_EQ(f.recorder->snapshotConfigs.size(), 1u);
    EXPECT_EQ(consumer->batches.size(), 1u);
    EXPECT_EQ(CollectorProbe::inputs(*f.collector).size(), 1u);
    EXPECT_DOUBLE_EQ(CollectorProbe::nextWalkAt(*f.collector), f.clock->uptime() + 0.2);

    auto forced = f.launch(CollectorProbe::sample(f.collector, true));
    EXPECT_EQ(f.recorder->snapshotConfigs.size(), 2u);
    f.releaseSnapshot(f.at());
    EXPECT_TRUE(forced.isDone());
    EXPECT_EQ(consumer->batches.size(), 2u);
}

TEST(CollectorSampling, AFailedWalkBecomesAGapBatchThatSaysWhy) {
    struct Case {
        const char* name;
        std::function<void(CollectorFixture&)> answer;
        GapCause cause;
    };
    const Case cases[] = {
        {"timeout", [](CollectorFixture& f) { f.recorder->failSnapshot(std::make_exception_ptr(CaptureError::timeout())); },
         GapCause::readFailure},
        {"excluded", [](CollectorFixture& f) { f.recorder->failSnapshot(std::make_exception_ptr(CaptureError::excluded())); },
         GapCause::excluded},
        {"permission",
         [](CollectorFixture& f) { f.recorder->failSnapshot(std::make_exception_ptr(CaptureError::permission())); },
         GapCause::permission},
        {"secure text entry",
         [](CollectorFixture& f) { f.recorder->failSnapshot(std::make_exception_ptr(CaptureError::protectedInput())); },
         GapCause::protectedInput},
        {"no window",
         [](CollectorFixture& f) { f.recorder->failSnapshot(std::make_exception_ptr(CaptureError::noForeground())); },
         GapCause::noForeground},
        {"a system failure",
         [](CollectorFixture& f) { f.recorder->failSnapshot(std::make_exception_ptr(CaptureError::system(5))); },
         GapCause::readFailure},
        {"an error of another kind",
         [](CollectorFixture& f) { f.recorder->failSnapshot(std::make_exception_ptr(std::runtime_error("odd"))); },
         GapCause::readFailure},
        {"a snapshot of another application",
         [](CollectorFixture& f) { f.releaseSnapshot(f.at(), 12.5, "org.example.Mail"); }, GapCause::readFailure},
    };
    for (const Case& c : cases) {
        CollectorFixture f;
        f.start();
        auto consumer = f.consume(f.collector->batches());
        auto earlier = event(EventType::click, f.at(-1).secondsSinceReference);
        f.feed(earlier);
        const Platform::Instant t0 = f.at();
        c.answer(f);
        f.executor.drain();
        ASSERT_EQ(consumer->batches.size(), 2u) << c.name;
        EXPECT_EQ(eventIDs(consumer->batches)[0], std::vector<std::string>{earlier.eventID}) << c.name;
        const CaptureBatch& gap = consumer->batches[1];
        EXPECT_EQ(gap.gaps, (std::vector<CaptureGap>{{.cause = c.cause, .at = t0}})) << c.name;
        EXPECT_EQ(gap.capturedAt, t0) << c.name;
        EXPECT_EQ(gap.validThrough, t0) << c.name;
        EXPECT_FALSE(gap.snapshot.has_value()) << c.name;
        EXPECT_TRUE(gap.events.empty()) << c.name;
        EXPECT_FALSE(consumer->ended) << c.name;
        const auto cost = CollectorProbe::walkBudget(*f.collector).cost("org.example.Editor");
        if (std::string(c.name) == "timeout") {
            ASSERT_TRUE(cost.has_value());
            EXPECT_EQ(cost->durations, std::deque<std::int64_t>{150'000'000});
            EXPECT_EQ(cost->truncations, 1);
        } else {
            EXPECT_TRUE(!cost || cost->durations.empty()) << c.name;
        }
    }
}

TEST(CollectorSampling, AnOverflowingWalkEndsTheStream) {
    CollectorFixture f;
    f.start();
    auto consumer = f.consume(f.collector->batches());
    f.recorder->failSnapshot(std::make_exception_ptr(CaptureError::overflow()));
    f.executor.drain();
    EXPECT_TRUE(consumer->ended);
    EXPECT_TRUE(isCaptureError(consumer->error, CaptureError::Kind::overflow));
    EXPECT_FALSE(CollectorProbe::running(*f.collector));
}

TEST(CollectorSampling, TheSnapshotCarriesItsWindowsEventsAndOthersGoFirst) {
    CollectorFixture f;
    f.start();
    auto consumer = f.consume(f.collector->batches());
    const Platform::Instant taken = f.at();
    auto own = event(EventType::click, (taken - 1).secondsSinceReference);
    auto other = event(EventType::click, (taken - 2).secondsSinceReference, "org.example.Mail", "Inbox", "7");
    auto ownFirst = event(EventType::click, (taken - 3).secondsSinceReference);
    auto atT = event(EventType::click, taken.secondsSinceReference);
    auto later = event(EventType::click, (taken + 0.5).secondsSinceReference);
    for (const auto& e : {own, other, ownFirst, atT, later}) f.feed(e);
    f.releaseSnapshot(taken);
    ASSERT_EQ(consumer->batches.size(), 2u);
    EXPECT_EQ(eventIDs(consumer->batches),
              (std::vector<std::vector<std::string>>{{other.eventID}, {ownFirst.eventID, own.eventID, atT.eventID}}));
    EXPECT_FALSE(consumer->batches[0].snapshot.has_value());
    EXPECT_TRUE(consumer->batches[1].snapshot.has_value());
    EXPECT_EQ(consumer->batches[1].capturedAt, taken);
    EXPECT_TRUE(consumer->batches[1].gaps.empty());
    ASSERT_EQ(CollectorProbe::inputs(*f.collector).size(), 1u);
    EXPECT_EQ(CollectorProbe::inputs(*f.collector)[0].eventID, later.eventID);
}

TEST(CollectorSampling, AWalkThatAStopOrAGapEventOvertakesDeliversNothing) {
    for (const bool stop : {true, false}) {
        CollectorFixture f;
        f.start();
        auto consumer = f.consume(f.collector->batches());
        const Platform::Instant t0 = f.at();
        if (stop) {
            f.stop();
        } else {
            f.feed(event(EventType::gap, t0.secondsSinceReference, "org.example.Editor", "Notes", "1",
                         GapCause::permission));
        }
        if (!f.recorder->heldSnapshots.empty() && !f.recorder->heldSnapshots.front()->resolved()) f.releaseSnapshot(t0);
        f.executor.drain();
        const auto cost = CollectorProbe::walkBudget(*f.collector).cost("org.example.Editor");
        EXPECT_TRUE(!cost || cost->durations.empty()) << stop;
        for (const auto& batch : consumer->batches) EXPECT_FALSE(batch.snapshot.has_value()) << stop;
        EXPECT_EQ(consumer->batches.size(), stop ? 0u : 1u);
        EXPECT_EQ(consumer->ended, stop);
    }
}

TEST(CollectorSampling, ValidityOutlastsTheMinimumIntervalByThreeSecondsAndAtLeastSix) {
    struct Case {
        double walkMS;
        double validFor;
    };
    for (const Case c : {Case{12.5, 6}, Case{200, 8}, Case{300, 63}}) {
        CollectorFixture f;
        f.start();
        auto consumer = f.consume(f.collector->batches());
        const Platform::Instant taken = f.at(-0.5);
        f.releaseSnapshot(taken, c.walkMS);
        ASSERT_EQ(consumer->batches.size(), 1u) << c.walkMS;
        EXPECT_EQ(consumer->batches[0].validThrough, taken + c.validFor) << c.walkMS;
    }
}

TEST(CollectorSampling, ASampleAfterLapsedValidityCarriesAReadFailureGap) {
    struct Case {
        double takenAgo;  // the first snapshot's age; its batch holds 63 s (a critical walk)
        bool lapse;
    };
    for (const Case c : {Case{73, true}, Case{0, false}}) {
        CollectorFixture f;
        f.start();
        auto consumer = f.consume(f.collector->batches());
        f.releaseSnapshot(f.at(-c.takenAgo), 300);
        const Platform::Instant t0 = f.at();
        auto forced = f.launch(CollectorProbe::sample(f.collector, true));
        f.releaseSnapshot(t0);
        ASSERT_EQ(consumer->batches.size(), 2u);
        const auto expected =
            c.lapse ? std::vector<CaptureGap>{{.cause = GapCause::readFailure, .at = t0}} : std::vector<CaptureGap>{};
        EXPECT_EQ(consumer->batches[1].gaps, expected) << c.takenAgo;
    }
}

TEST(CollectorSampling, RequestsDuringAWalkFoldIntoOneFollowUpForcedIfAnyWas) {
    CollectorFixture f;
    f.start();  // the loop's first, unforced sample walks
    auto consumer = f.consume(f.collector->batches());
    // A switch to another window while the loop walks "Notes".
    f.feed(event(EventType::appSwitch, f.at(-0.2).secondsSinceReference, "org.example.Editor", "Draft", "2"));
    f.feed(event(EventType::windowFocus, f.at(-0.1).secondsSinceReference, "org.example.Editor", "Draft", "2"));
    EXPECT_EQ(f.recorder->snapshotConfigs.size(), 1u);
    f.releaseSnapshot(f.at());
    // One follow-up, forced: it walks although the budget would wait 0.2 s.
    EXPECT_EQ(f.recorder->snapshotConfigs.size(), 2u);
    f.releaseSnapshot(f.at());
    EXPECT_EQ(f.recorder->snapshotConfigs.size(), 2u);
    // The switch's events went ahead of the first snapshot batch, in one event-only batch.
    EXPECT_EQ(consumer->batches.size(), 3u);

    // An unforced request during a forced walk gives an unforced follow-up, which the budget holds
    // back.
    f.clock->advance(1.5);
    f.feed(event(EventType::appSwitch, f.at().secondsSinceReference, "org.example.Editor", "Draft", "2"));
    EXPECT_EQ(f.recorder->snapshotConfigs.size(), 3u);
    auto unforced = f.launch(CollectorProbe::sample(f.collector, false));
    EXPECT_TRUE(unforced.isDone());
    f.releaseSnapshot(f.at());
    EXPECT_EQ(f.recorder->snapshotConfigs.size(), 3u);
    f.clock->advance(3);  // the loop's next sample
    EXPECT_EQ(f.recorder->snapshotConfigs.size(), 4u);
}

TEST(CollectorSampling, ASwitchIntoTheWindowBeingWalkedRidesInItsBatchWithoutASecondWalk) {
    CollectorFixture f;
    f.start();
    auto consumer = f.consume(f.collector->batches());
    const auto switched = event(EventType::appSwitch, f.at(-0.2).secondsSinceReference);
    const auto focused = event(EventType::windowFocus, f.at(-0.1).secondsSinceReference);
    f.feed(switched);
    f.feed(focused);
    f.releaseSnapshot(f.at());
    EXPECT_EQ(f.recorder->snapshotConfigs.size(), 1u);
    ASSERT_EQ(consumer->batches.size(), 1u);
    EXPECT_EQ(eventIDs(consumer->batches)[0], (std::vector<std::string>{switched.eventID, focused.eventID}));
}

// An application that renames its window as it starts: the switch names the window under its first
// title, the walk already reads the new one. The events go ahead in an event-only batch, and the
// window they switched to is the one walked: no second walk follows.
TEST(CollectorSampling, ASwitchIntoTheWalkedWindowUnderItsFormerTitleTakesNoSecondWalk) {
    CollectorFixture f;
    f.start();
    auto consumer = f.consume(f.collector->batches());
    f.feed(event(EventType::appSwitch, f.at(-0.2).secondsSinceReference, "org.example.Editor", "Untitled", "1"));
    f.feed(event(EventType::windowFocus, f.at(-0.1).secondsSinceReference, "org.example.Editor", "Untitled", "1"));
    f.releaseSnapshot(f.at());
    EXPECT_EQ(f.recorder->snapshotConfigs.size(), 1u);
    ASSERT_EQ(consumer->batches.size(), 2u);
    EXPECT_FALSE(consumer->batches[0].snapshot);
    EXPECT_EQ(consumer->batches[0].events.size(), 2u);
    EXPECT_TRUE(consumer->batches[1].snapshot);
}

TEST(CollectorSampling, NoSnapshotWhileReplayedBatchesWaitForAcknowledgement) {
    CollectorFixture f;
    f.start();
    f.releaseSnapshot(f.at());
    auto first = f.consume(f.collector->batches());
    ASSERT_EQ(first->batches.size(), 1u);
    f.stop();
    f.start();
    auto replay = f.consume(f.collector->batches());
    ASSERT_EQ(replay->batches.size(), 1u);
    auto switched = event(EventType::appSwitch, f.at().secondsSinceReference);
    f.feed(switched);
    f.clock->advance(10);
    EXPECT_EQ(f.recorder->snapshotConfigs.size(), 1u);
    EXPECT_EQ(CollectorProbe::inputs(*f.collector).size(), 1u);

    f.acknowledge(replay->batches[0].id);
    EXPECT_EQ(f.recorder->snapshotConfigs.size(), 2u);
    f.releaseSnapshot(f.at());
    ASSERT_EQ(replay->batches.size(), 2u);
    EXPECT_EQ(eventIDs(replay->batches)[1], std::vector<std::string>{switched.eventID});
}

TEST(CollectorSampling, SamplesFollowEverySecondAfterActivityElseEveryThreeAndNeverBeforeTheBudgetAllows) {
    struct Case {
        const char* name;
        double walkMS;           // every walk's duration
        double signalAt;         // when the recorder signals an application switch; negative: never
        std::vector<double> walks;  // seconds after the start
    };
    const Case cases[] = {
        {"idle: every 3 s", 12.5, -1, {0, 3, 6, 9, 12}},
        {"within 3 s of a signal: every second", 12.5, 2.5, {0, 3, 4, 5, 6, 9, 12}},
        {"a critical application: once a minute, signal or not", 300, 0.5, {0, 60}},
    };
    for (const Case& c : cases) {
        CollectorFixture f;
        const double start = f.clock->uptime();
        std::vector<double> walks;
        auto answer = [&] {
            walks.push_back(f.clock->uptime() - start);
            f.releaseSnapshot(f.at(), c.walkMS);
        };
        f.start();
        answer();
        bool signalled = false;
        while (f.clock->uptime() - start < (c.walkMS > 100 ? 64 : 12)) {
            f.clock->advance(0.25);
            if (!signalled && c.signalAt >= 0 && f.clock->uptime() - start >= c.signalAt) {
                f.recorder->feed->signal(ruvuzavoreduvoz::ActivityKind::appSwitch, f.at());
                signalled = true;
            }
            if (!f.recorder->heldSnapshots.empty()) answer();
        }
        EXPECT_EQ(walks, c.walks) << c.name;
    }
}

TEST(CollectorSampling, AfterASwitchTheLoopSamplesASecondAfterTheForcedSampleNotWhenItsOldPauseEnds) {
    CollectorFixture f;
    const double start = f.clock->uptime();
    // A critical walk: the loop pauses a minute for that application.
    f.recorder->application = ruvuzavoreduvoz::UiApplication{.id = "org.example.Browser", .name = "Browser"};
    f.start();
    auto consumer = f.consume(f.collector->batches());
    f.releaseSnapshot(f.at(), 300, "org.example.Browser");
    f.clock->advance(5);
    // The user switches to the editor; the recorder signals its feed before the event.
    f.recorder->application = ruvuzavoreduvoz::UiApplication{.id = "org.example.Editor", .name = "Editor"};
    f.recorder->feed->signal(ruvuzavoreduvoz::ActivityKind::appSwitch, f.at());
    f.feed(event(EventType::appSwitch, f.at().secondsSinceReference));
    ASSERT_EQ(f.recorder->snapshotConfigs.size(), 2u);
    f.releaseSnapshot(f.at());
    f.feed(event(EventType::windowFocus, f.at().secondsSinceReference));
    EXPECT_EQ(f.recorder->snapshotConfigs.size(), 2u) << "the focus in the window just sampled waits";

    std::vector<double> walks;
    while (f.clock->uptime() - start < 12) {
        f.clock->advance(0.25);
        if (!f.recorder->heldSnapshots.empty()) {
            walks.push_back(f.clock->uptime() - start);
            f.releaseSnapshot(f.at());
        }
    }
    // Every second while the switch is recent, then every three; the minute's pause is gone.
    EXPECT_EQ(walks, (std::vector<double>{6, 7, 8, 11}));
    // Each snapshot batch holds until the next one: no lapse, and so no read-failure gap.
    for (const auto& batch : consumer->batches) EXPECT_TRUE(batch.gaps.empty());
    // The waiting focus rode in the next batch of its window.
    ASSERT_GE(consumer->batches.size(), 3u);
    ASSERT_EQ(consumer->batches[2].events.size(), 1u);
    EXPECT_EQ(consumer->batches[2].events[0].data.eventType, EventType::windowFocus);
}

}  // namespace collectorSamplingTests
}  // namespace
