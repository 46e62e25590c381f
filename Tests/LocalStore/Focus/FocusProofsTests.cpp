#include "LocalStore/Focus/FocusProofs.hpp"

#include "LocalStore/Focus/FocusTestSupport.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace LocalStore {
namespace {

using namespace Testing;
using Domain::Assessment;
using Domain::Evaluation;
using Domain::TimeRange;
using Platform::Instant;

std::vector<TimeRange> ranges(std::initializer_list<std::pair<double, double>> offsets) {
    std::vector<TimeRange> result;
    for (const auto& [start, end] : offsets) result.emplace_back(at(start), at(end));
    return result;
}

// Four frames of one document, 3 s apart and each valid 3 s: material from 0 to 12 s.
class FocusProofsTest : public ::testing::Test, protected FocusFixture {
protected:
    FocusProofsTest() {
        for (int i = 0; i < 4; ++i) frames.push_back(material(3.0 * i, "part " + std::to_string(i)));
    }

    std::vector<std::int64_t> frames;
};

TEST_F(FocusProofsTest, AnOpenAttemptIsServedFromTheMemoUpToItsHorizonAndProjectedAgainPastIt) {
    const Assessment attempt = this->attempt("a", frames[0], 0);
    StatementLog log;

    // Through 4 s the newest frame at or before it (at 3 s) is valid through 6 s: the horizon.
    const Evaluation first = proofs().evaluation(attempt, at(4));
    EXPECT_EQ(first.coverage(), ranges({{0, 4}}));
    EXPECT_EQ(first.through(), at(4));
    EXPECT_TRUE(first.complete());
    EXPECT_EQ(first.boundary(), std::nullopt);
    EXPECT_EQ(projections(log), 1u);
    EXPECT_EQ(FocusProofsProbe::memoHorizon(proofs(), "a"), at(6));

    const Evaluation memoised = proofs().evaluation(attempt, at(5.5));
    EXPECT_EQ(memoised.coverage(), ranges({{0, 5.5}}));
    EXPECT_EQ(memoised.through(), at(5.5));
    EXPECT_TRUE(memoised.complete());
    EXPECT_EQ(projections(log), 1u) << "served from the memo";

    const Evaluation later = proofs().evaluation(attempt, at(8));
    EXPECT_EQ(later.coverage(), ranges({{0, 8}}));
    EXPECT_EQ(projections(log), 2u) << "past the horizon";
    EXPECT_EQ(FocusProofsProbe::memoHorizon(proofs(), "a"), at(9));

    // An attempt that changed (a later check) is not served by the entry of its earlier state.
    Assessment checked = attempt;
    checked.checks.push_back({.context = contextOf(frames[1]).recorded(), .confidence = 0.8});
    proofs().evaluation(checked, at(8));
    EXPECT_EQ(projections(log), 3u);
}

TEST_F(FocusProofsTest, AClosedAttemptIsProvedWithinItsStartAndClose) {
    Assessment attempt = this->attempt("a", frames[0], 1);
    attempt.closedAt = at(7);
    const Evaluation evaluation = proofs().evaluation(attempt, at(100));
    EXPECT_EQ(evaluation.coverage(), ranges({{1, 7}}));
    EXPECT_EQ(evaluation.through(), at(7));
    EXPECT_TRUE(evaluation.complete());
    EXPECT_EQ(evaluation.boundary(), std::nullopt);
    EXPECT_EQ(FocusProofsProbe::memoHorizon(proofs(), "a"), at(7));

    const Evaluation earlier = proofs().evaluation(attempt, at(2.5));
    EXPECT_EQ(earlier.coverage(), ranges({{1, 2.5}}));
    EXPECT_EQ(earlier.through(), at(2.5));
}

TEST_F(FocusProofsTest, AnAttemptThatNoLongerStandsGetsTheRevisionEvaluationWithoutAProof) {
    const std::int64_t unparsed = pending(12);
    Assessment reparsed = attempt("reparsed", unparsed, 0);
    resolveWith(*store, unparsed, handledParse());
    Assessment invalidated = attempt("invalidated", frames[0], 0);
    invalidated.invalidatedAt = at(2);
    Assessment gone = attempt("gone", frames[0], 0);
    gone.checks.front().context.frameID = 999;
    Assessment departed = attempt("departed", frames[0], 0);
    departed.departure = contextOf(frames[1]);
    departed.departure->revision = 5;
    departed.closedAt = at(3);

    struct Case {
        const char* name;
        Assessment attempt;
        Instant limit;
    };
    const std::vector<Case> cases = {
        {"invalidated", invalidated, at(4)},
        {"a checked frame parsed again", reparsed, at(4)},
        {"a checked frame that is gone", gone, at(4)},
        {"a departure of another revision, limited by the close", departed, at(3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StatementLog log;
        const Evaluation evaluation = proofs().evaluation(c.attempt, at(4));
        EXPECT_TRUE(evaluation.coverage().empty());
        EXPECT_EQ(evaluation.through(), c.limit);
        EXPECT_FALSE(evaluation.complete());
        EXPECT_EQ(evaluation.boundary(), Evaluation::Boundary::revision);
        EXPECT_EQ(projections(log), 0u);
        // Memoised through the limit: asked again, nothing runs at all.
        log.entries.clear();
        EXPECT_EQ(proofs().evaluation(c.attempt, c.limit), evaluation);
        EXPECT_TRUE(log.entries.empty());
    }
}

TEST_F(FocusProofsTest, AProofShortOfTheLimitByAtMostAMicrosecondIsCompleteAndKeepsItsBoundary) {
    // The material ends at 12 s; an attempt closed just after is proved only to 12 s.
    struct Case {
        const char* name;
        double closedAt;
        bool complete;
    };
    const std::vector<Case> cases = {
        {"half a microsecond short", 12.0000005, true},
        {"two microseconds short", 12.000002, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Assessment attempt = this->attempt(c.name, frames[0], 0);
        attempt.closedAt = at(c.closedAt);
        const Evaluation evaluation = proofs().evaluation(attempt, at(100));
        EXPECT_EQ(evaluation.through(), at(12));
        EXPECT_EQ(evaluation.complete(), c.complete);
        EXPECT_EQ(evaluation.boundary(), Evaluation::Boundary::coverage);
        // A limit not after the proof's end clears the boundary.
        const Evaluation within = proofs().evaluation(attempt, at(12));
        EXPECT_TRUE(within.complete());
        EXPECT_EQ(within.boundary(), std::nullopt);
    }
}

TEST_F(FocusProofsTest, TheMemoKeepsTheMostRecentlyUsedFiveHundredAndTwelveAttempts) {
    const auto closed = [&](int i) {
        Assessment attempt = this->attempt("a" + std::to_string(i), frames[0], 0);
        attempt.closedAt = at(6);
        return attempt;
    };
    for (int i = 0; i < 512; ++i) proofs().evaluation(closed(i), at(6));
    proofs().evaluation(closed(0), at(6));  // a hit protects it
    proofs().evaluation(closed(512), at(6));

    const std::vector<std::string> keys = FocusProofsProbe::memoKeys(proofs());
    EXPECT_EQ(keys.size(), 512u);
    EXPECT_EQ(std::count(keys.begin(), keys.end(), "a1"), 0) << "the least recently used went";
    EXPECT_EQ(std::count(keys.begin(), keys.end(), "a0"), 1);
    EXPECT_EQ(keys.back(), "a512");
}

TEST_F(FocusProofsTest, EvaluationsKeepTheInputOrderAcrossMemoHitsAndProjections) {
    const Assessment first = attempt("first", frames[0], 0);
    const Assessment second = attempt("second", frames[1], 3);
    const Assessment third = attempt("third", frames[2], 6);
    proofs().evaluation(first, at(4));
    proofs().evaluation(third, at(10));
    StatementLog log;

    const std::vector<Evaluation> clipped = proofs().evaluations({third, second, first}, at(5), false);
    EXPECT_EQ(projections(log), 1u) << "only the second was not memoised";
    ASSERT_EQ(clipped.size(), 3u);
    EXPECT_EQ(clipped[0].id(), "third");
    EXPECT_EQ(clipped[1].id(), "second");
    EXPECT_EQ(clipped[2].id(), "first");
    EXPECT_EQ(clipped[1].coverage(), ranges({{3, 5}}));
    EXPECT_EQ(clipped[2].coverage(), ranges({{0, 5}}));
    EXPECT_EQ(clipped[2].through(), at(5));

    // The full proofs are the memoised projections themselves, through their horizons.
    const std::vector<Evaluation> full = proofs().evaluations({first, second}, at(5), true);
    ASSERT_EQ(full.size(), 2u);
    EXPECT_EQ(full[0].through(), at(6));
    EXPECT_EQ(full[0].coverage(), ranges({{0, 6}}));
    EXPECT_EQ(full[1].id(), "second");
    EXPECT_EQ(full[1].through(), at(6));
}

TEST_F(FocusProofsTest, ARolledBackWriteAndAStoredFrameMakeTheNextEvaluationProjectAgain) {
    const Assessment attempt = this->attempt("a", frames[0], 0);
    proofs().evaluation(attempt, at(4));
    StatementLog log;
    proofs().evaluation(attempt, at(4));
    ASSERT_EQ(projections(log), 0u);

    EXPECT_THROW(StoreProbe::write(*store, [] { throw std::runtime_error("failed write"); }), std::runtime_error);
    EXPECT_TRUE(FocusProofsProbe::memoKeys(proofs()).empty());
    proofs().evaluation(attempt, at(4));
    EXPECT_EQ(projections(log), 1u);

    // A frame recorded inside the proof's span drops it.
    material(5, "more");
    EXPECT_TRUE(FocusProofsProbe::memoKeys(proofs()).empty());
    proofs().evaluation(attempt, at(4));
    EXPECT_EQ(projections(log), 2u);
}

TEST_F(FocusProofsTest, FramesDerivedAgainIntoTheSameTaskKeepTheirCachedContexts) {
    for (const std::int64_t frame : frames) contextOf(frame);
    // A frame captured between the first two makes the projection derive the later ones again.
    material(1.5, "inserted");
    for (const std::int64_t frame : frames) EXPECT_TRUE(FocusProofsProbe::cachesContext(proofs(), frame)) << frame;
}

// The writes tell the proofs what they changed, each on its own here (without the projection that
// follows them in the store's operations).
TEST(FocusProofsWiring, CapturesParsesAndFailuresDropTheProofsTheyTouch) {
    FocusFixture fixture;
    Store& store = *fixture.store;
    const std::int64_t unparsed = fixture.pending(0);
    const std::int64_t failing = fixture.pending(1);
    const std::int64_t anchor = fixture.material(100, "a", 6);
    Assessment attempt = fixture.attempt("a", anchor, 100);
    attempt.checks.push_back({.context = fixture.contextOf(unparsed).recorded(), .confidence = 0.8});
    attempt.closedAt = at(106);
    const auto memoised = [&] { return !FocusProofsProbe::memoKeys(fixture.proofs()).empty(); };
    const auto evaluate = [&] {
        fixture.proofs().evaluation(attempt, at(106));
        ASSERT_TRUE(memoised());
    };

    evaluate();
    StoreProbe::write(store, [&] { StoreProbe::persist(store, batchAt(at(50)), true); });
    EXPECT_TRUE(memoised()) << "a capture before the attempt";
    StoreProbe::write(store, [&] { StoreProbe::persist(store, batchAt(at(104)), true); });
    EXPECT_FALSE(memoised()) << "a capture inside the attempt";

    evaluate();
    StoreProbe::write(store, [&] { StoreProbe::commitParse(store, failing + 100, handledParse()); });
    EXPECT_TRUE(memoised()) << "no frame was parsed";
    StoreProbe::write(store, [&] { StoreProbe::commitParse(store, unparsed, handledParse()); });
    EXPECT_FALSE(memoised()) << "a checked frame was parsed";

    evaluate();
    StoreProbe::write(store, [&] { StoreProbe::failParse(store, failing, "unreadable"); });
    EXPECT_FALSE(memoised()) << "a failed parse forgets every proof";
}

TEST_F(FocusProofsTest, TheProjectionDropsTheProofsOfTheFramesAndWindowsItRebuilds) {
    const Assessment attempt = this->attempt("a", frames[0], 0);
    const auto memoised = [&] { return !FocusProofsProbe::memoKeys(proofs()).empty(); };

    // The playback of a frame parsed after the proof reaches back into it.
    const std::int64_t video = StoreProbe::write(
        *store, [&] { return StoreProbe::persist(*store, videoBatch(8, 1, 4), true).frameID; });
    proofs().evaluation(attempt, at(4));
    ASSERT_TRUE(memoised());
    resolveWith(*store, video, handledParse());
    EXPECT_FALSE(memoised()) << "the playback frame was projected again";

    // A frame after the proof continues the interval that the proof covers: the interval's facts are
    // rebuilt from its start.
    proofs().evaluation(attempt, at(4));
    ASSERT_EQ(FocusProofsProbe::memoHorizon(proofs(), "a"), at(6));
    material(12, "continued");
    EXPECT_FALSE(memoised()) << "the facts from 0 s on were rebuilt";
}

// Each invalidation against one memoised attempt (start 0 s, horizon 6 s, checking frame 0), the
// cached context of frame 0 (task T), a decided ending and a settled mark of the attempt.
TEST_F(FocusProofsTest, EachInvalidationDropsWhatItTouchesAndKeepsTheRest) {
    const Assessment attempt = this->attempt("a", frames[0], 0);
    const std::optional<std::string> task = contextOf(frames[0]).taskID;
    ASSERT_TRUE(task);
    const Observation frame0 = *store->observation(frames[0]);
    const auto observation = [](double capturedAt, double validThrough, std::optional<double> playbackStart) {
        Observation result;
        result.frameID = 999;
        result.capturedAt = at(capturedAt);
        result.validThrough = at(validThrough);
        if (playbackStart) result.playbackStart = at(*playbackStart);
        return result;
    };
    const Observation meeting = observation(6, 9, std::nullopt);
    const Observation later = observation(6.5, 9, std::nullopt);
    const Observation playbackMeeting = observation(0, 100, -10);
    const Observation playbackBefore = observation(-1, 100, -10);
    const double ending = at(10).unixSeconds();

    struct Case {
        const char* name;
        Invalidation invalidation;
        bool memo;
        bool context;
        bool endingKept;
        bool settled;
    };
    const std::vector<Case> cases = {
        {"a capture from the horizon on", {Invalidation::CapturedRange{at(6), at(9)}}, false, true, true, true},
        {"a capture after the horizon", {Invalidation::CapturedRange{at(6.5), at(9)}}, true, true, true, true},
        {"a capture up to the start", {Invalidation::CapturedRange{at(-5), at(0)}}, false, true, true, true},
        {"a capture before the start", {Invalidation::CapturedRange{at(-5), at(-0.5)}}, true, true, true, true},
        {"a checked frame parsed", {Invalidation::Parsed{frames[0], at(3).unixSeconds()}}, false, false, true, true},
        {"a parse at the ending's instant", {Invalidation::Parsed{999, ending}}, true, true, false, true},
        {"a failed parse", {Invalidation::Failed{999}}, false, true, false, true},
        {"a failed parse of the checked frame", {Invalidation::Failed{frames[0]}}, false, false, false, true},
        {"a revision meeting the span", {Invalidation::ProjectionRevisions{{&later, &meeting}}}, false, true, true, true},
        {"a revision after the span", {Invalidation::ProjectionRevisions{{&later}}}, true, true, true, true},
        {"playback up to the start", {Invalidation::ProjectionRevisions{{&playbackMeeting}}}, false, true, true, true},
        {"playback before the start", {Invalidation::ProjectionRevisions{{&playbackBefore}}}, true, true, true, true},
        {"facts rebuilt over the span",
         {Invalidation::RebuiltBeforeFacts{at(6).unixSeconds(), at(20).unixSeconds()}}, false, true, true, true},
        {"facts rebuilt after the span",
         {Invalidation::RebuiltBeforeFacts{at(6.5).unixSeconds(), at(20).unixSeconds()}}, true, true, true, true},
        {"facts rebuilt from frame 0",
         {Invalidation::RebuiltAfterFacts{at(0).unixSeconds(), at(20).unixSeconds(), {&frame0}}}, true, false, false,
         true},
        {"facts rebuilt before the ending",
         {Invalidation::RebuiltAfterFacts{at(0).unixSeconds(), at(9).unixSeconds(), {}}}, true, true, true, true},
        {"the same task", {Invalidation::Context{frames[0], task}}, true, true, true, true},
        {"another task", {Invalidation::Context{frames[0], "other"}}, true, false, true, true},
        {"no task", {Invalidation::Context{frames[0], std::nullopt}}, true, false, true, true},
        {"the attempt written", {Invalidation::Assessment{"a"}}, false, true, true, false},
        {"another attempt written", {Invalidation::Assessment{"b"}}, true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        proofs().rollback();
        proofs().evaluation(attempt, at(4));
        ASSERT_EQ(FocusProofsProbe::memoHorizon(proofs(), "a"), at(6));
        ASSERT_TRUE(FocusProofsProbe::cachesContext(proofs(), frames[0]));
        FocusProofsProbe::addEnding(proofs(), "a",
                                    {.through = at(10), .closedAt = at(8), .decidedAt = at(10),
                                     .ending = Domain::FocusEnding::away(at(10))});
        FocusProofsProbe::markSettledWithoutEnding(proofs(), "a");

        proofs().invalidate(c.invalidation);

        EXPECT_EQ(!FocusProofsProbe::memoKeys(proofs()).empty(), c.memo);
        EXPECT_EQ(FocusProofsProbe::cachesContext(proofs(), frames[0]), c.context);
        EXPECT_EQ(FocusProofsProbe::hasEnding(proofs(), "a"), c.endingKept);
        EXPECT_EQ(FocusProofsProbe::settledWithoutEnding(proofs(), "a"), c.settled);
    }

    proofs().rollback();
    EXPECT_TRUE(FocusProofsProbe::memoKeys(proofs()).empty());
    EXPECT_EQ(FocusProofsProbe::contextCount(proofs()), 0u);
}

}  // namespace
}  // namespace LocalStore
