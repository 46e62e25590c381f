// Focus boundaries and deep-work qualification over a store with recorded material: what a boundary
// closes, qualifies, drops and resets, which intake gaps draw one, and when an attempt is confirmed
// and announced.

#include "Runtime/Support/FocusRuntime.hpp"

#include "Domain/TimeRange.hpp"
#include "LocalStore/Frames/CaptureBatchTestSupport.hpp"
#include "Support/FaultVfs.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Runtime::Testing {
namespace {

using Domain::Assessment;
using LocalStore::Testing::at;
using Platform::Instant;

// A focus state that is not the initial one.
Domain::FocusState liveFocus(const Assessment& attempt) {
    Domain::FocusState focus;
    focus.verdict = Domain::FocusVerdict::deepWork;
    focus.generation = 7;
    focus.openedAt = attempt.startedAt;
    focus.sessionID = attempt.id;
    focus.suspended = false;
    return focus;
}

struct Scene : FocusRuntime {
    // An evaluation request in flight.
    void requestInFlight() {
        RuntimeProbe::evaluations(state).current =
            EvaluationRequests::Request{.id = Platform::Uuid::v4(), .input = {}, .deadline = at(30)};
    }
    std::int64_t assessmentRows() { return db().rows("SELECT count(*) AS n FROM assessments").front().integer("n"); }

    std::optional<::Testing::FaultVfs::Scope> faults;
};

TEST(BoundaryTest, ABoundaryClosesQualifiesOrDropsTheAttemptAndAlwaysResetsTheFocus) {
    struct Case {
        std::string name;
        // Records the material, sets the runtime's attempt and gives the boundary instant.
        std::function<Instant(Scene&)> arrange;
        // Checks the store and the runtime after the boundary.
        std::function<void(Scene&)> check;
    };
    const std::vector<Case> cases{
        {"no attempt: the request is cancelled and nothing is written",
         [](Scene&) { return at(10); },
         [](Scene& t) {
             EXPECT_EQ(t.assessmentRows(), 0);
             EXPECT_FALSE(RuntimeProbe::storeFailed(t.state));
         }},
        {"an instant before the attempt's start closes it at its start",
         [](Scene& t) {
             const Assessment attempt = t.attempt("a", t.material(50, "part 0"), 50);
             t.store->saveAssessment(attempt);
             RuntimeProbe::active(t.state) = attempt;
             return at(20);
         },
         [](Scene& t) {
             const std::optional<Assessment> stored = t.store->assessment("a");
             ASSERT_TRUE(stored);
             EXPECT_EQ(stored->closedAt, at(50));
             EXPECT_EQ(stored->closure, Assessment::Closure::gap);
             EXPECT_EQ(stored->qualifiedAt, std::nullopt);
         }},
        {"1800 s of coverage qualify before the attempt closes",
         [](Scene& t) {
             const Assessment attempt = t.attempt("a", t.material(0, "long", 1860), 0);
             t.store->saveAssessment(attempt);
             RuntimeProbe::active(t.state) = attempt;
             t.clock->advance(1855);
             return at(1850);
         },
         [](Scene& t) {
             const std::optional<Assessment> stored = t.store->assessment("a");
             ASSERT_TRUE(stored);
             EXPECT_EQ(stored->qualifiedAt, t.clock->now());
             EXPECT_EQ(stored->closedAt, at(1850));
             EXPECT_EQ(stored->closure, Assessment::Closure::gap);
             ASSERT_EQ(t.announced->size(), 1u);
             EXPECT_EQ(t.announced->front().session.id, "a");
         }},
        {"a failing save is a storage fault",
         [](Scene& t) {
             const Assessment attempt = t.attempt("a", t.material(0, "part 0"), 0);
             t.store->saveAssessment(attempt);
             RuntimeProbe::active(t.state) = attempt;
             t.faults.emplace(::Testing::FaultVfs::Arming{::Testing::FaultVfs::Operation::lock, SQLITE_IOERR_LOCK, 0, {}});
             return at(10);
         },
         [](Scene& t) {
             t.faults.reset();
             EXPECT_TRUE(RuntimeProbe::storeFailed(t.state));
             EXPECT_TRUE(RuntimeProbe::failure(t.state));
             EXPECT_FALSE(t.capture->running()) << "a storage fault stops the capture";
             EXPECT_EQ(t.store->assessment("a")->closedAt, std::nullopt) << "the row stays open";
         }},
        {"refused evidence is dropped",
         [](Scene& t) {
             Assessment attempt = t.attempt("a", t.material(0, "part 0"), 0);
             t.store->saveAssessment(attempt);
             // The check no longer describes its frame.
             attempt.checks.front().context.revision += 1;
             RuntimeProbe::active(t.state) = attempt;
             return at(10);
         },
         [](Scene& t) {
             EXPECT_FALSE(RuntimeProbe::storeFailed(t.state));
             EXPECT_EQ(RuntimeProbe::failure(t.state), std::nullopt);
             EXPECT_EQ(t.store->assessment("a")->closedAt, std::nullopt);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene t;
        t.running();
        t.listen();
        t.requestInFlight();
        const Instant boundary = c.arrange(t);
        if (RuntimeProbe::active(t.state)) RuntimeProbe::focus(t.state) = liveFocus(*RuntimeProbe::active(t.state));
        RuntimeProbe::lastShallow(t.state) = RuntimeProbe::active(t.state);
        RuntimeProbe::setUnresolvedMaterial(t.state, "m", 1);
        const std::int64_t epoch = RuntimeProbe::epoch(t.state);

        t.run(RuntimeProbe::hardBoundary(t.runtime, boundary));

        c.check(t);
        EXPECT_EQ(RuntimeProbe::evaluations(t.state).current, std::nullopt);
        EXPECT_GE(RuntimeProbe::epoch(t.state), epoch + 1);
        EXPECT_EQ(RuntimeProbe::active(t.state), std::nullopt);
        EXPECT_EQ(RuntimeProbe::lastShallow(t.state), std::nullopt);
        EXPECT_FALSE(RuntimeProbe::hasUnresolvedMaterial(t.state));
        EXPECT_EQ(RuntimeProbe::focus(t.state), Domain::FocusState());
    }
}

TEST(BoundaryTest, OnlyGapsThatCannotBeBridgedDrawABoundaryAtTheirCapture) {
    struct Case {
        std::vector<ruvuzavoreduvoz::GapCause> gaps;
        bool boundary;
    };
    const std::vector<Case> cases{
        {{ruvuzavoreduvoz::GapCause::sleep}, true},
        {{ruvuzavoreduvoz::GapCause::noForeground, ruvuzavoreduvoz::GapCause::excluded}, false},
        {{ruvuzavoreduvoz::GapCause::readFailure, ruvuzavoreduvoz::GapCause::lock}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.boundary ? "not bridgeable" : "bridgeable");
        Scene t;
        t.running();
        const Assessment attempt = t.attempt("a", t.material(0, "part 0", 30), 0);
        t.store->saveAssessment(attempt);
        RuntimeProbe::active(t.state) = attempt;
        RuntimeProbe::focus(t.state) = liveFocus(attempt);
        const std::int64_t epoch = RuntimeProbe::epoch(t.state);

        Capture::CaptureBatch batch = LocalStore::Testing::batchAt(at(12));
        batch.validThrough = at(15);
        for (const auto cause : c.gaps) batch.gaps.push_back({.cause = cause, .at = at(12)});
        t.capture->deliver(batch);
        t.run(RuntimeProbe::receive(t.runtime, batch));

        const std::optional<Assessment> stored = t.store->assessment("a");
        ASSERT_TRUE(stored);
        if (c.boundary) {
            EXPECT_EQ(stored->closedAt, at(12));
            EXPECT_EQ(RuntimeProbe::active(t.state), std::nullopt);
            EXPECT_TRUE(RuntimeProbe::focus(t.state).suspended);
        } else {
            EXPECT_EQ(stored->closedAt, std::nullopt);
            EXPECT_EQ(RuntimeProbe::active(t.state), attempt);
            EXPECT_EQ(RuntimeProbe::epoch(t.state), epoch);
            EXPECT_TRUE(RuntimeProbe::focus(t.state).suspended) << "a gap suspends the focus all the same";
        }
    }
}

class QualificationTest : public ::testing::Test, protected Scene {};

TEST_F(QualificationTest, AnAttemptQualifiesOnceWithTheRangeOfItsEvaluation) {
    listen();
    const Assessment attempt = this->attempt("a", material(0, "long", 1860), 0);
    store->saveAssessment(attempt);
    RuntimeProbe::active(state) = attempt;

    // 31 minutes after the start: one range from the start to the instant asked for.
    clock->advance(1860);
    run(RuntimeProbe::updateQualification(runtime, at(1860)));
    ASSERT_EQ(announced->size(), 1u);
    const WorkflowEvent& event = announced->front();
    EXPECT_EQ(event.session.id, "a");
    EXPECT_EQ(event.session.sessionID, "a");
    EXPECT_EQ(event.session.range, Domain::TimeRange(at(0), at(1860)));
    EXPECT_EQ(event.at, clock->now());
    EXPECT_EQ(event.confidence, attempt.confidence());
    EXPECT_EQ(store->assessment("a")->qualifiedAt, clock->now());
    ASSERT_TRUE(RuntimeProbe::active(state));
    EXPECT_EQ(RuntimeProbe::active(state)->qualifiedAt, clock->now());
    EXPECT_EQ(RuntimeProbe::active(state)->closedAt, std::nullopt) << "qualification closes nothing";

    // Never again, however much later.
    clock->advance(600);
    run(RuntimeProbe::updateQualification(runtime, at(1860)));
    EXPECT_EQ(announced->size(), 1u);
}

TEST_F(QualificationTest, AnAttemptShortOfHalfAnHourIsNotQualified) {
    listen();
    const Assessment attempt = this->attempt("a", material(0, "long", 1860), 0);
    store->saveAssessment(attempt);
    RuntimeProbe::active(state) = attempt;
    clock->advance(1799);
    run(RuntimeProbe::updateQualification(runtime, at(1799)));
    EXPECT_TRUE(announced->empty());
    EXPECT_EQ(store->assessment("a")->qualifiedAt, std::nullopt);
    EXPECT_EQ(RuntimeProbe::active(state)->qualifiedAt, std::nullopt);
}

TEST_F(QualificationTest, TwoAttemptsQualifyingWithinFiveMinutesAreBothConfirmedButAnnouncedOnce) {
    listen();
    // Both follow one document shown for 35 minutes, the second from 200 s later.
    const std::int64_t frame = material(0, "long", 2100);
    const Assessment first = this->attempt("first", frame, 0);
    const Assessment second = this->attempt("second", frame, 200);
    store->saveAssessment(first);
    store->saveAssessment(second);

    clock->advance(1850);
    RuntimeProbe::active(state) = first;
    run(RuntimeProbe::updateQualification(runtime, at(1850)));
    const Instant firstAt = clock->now();
    clock->advance(200);
    RuntimeProbe::active(state) = second;
    run(RuntimeProbe::updateQualification(runtime, at(2050)));

    EXPECT_EQ(store->assessment("first")->qualifiedAt, firstAt);
    EXPECT_EQ(store->assessment("second")->qualifiedAt, clock->now());
    ASSERT_EQ(announced->size(), 1u);
    EXPECT_EQ(announced->front().session.id, "first");
}

}  // namespace
}  // namespace Runtime::Testing
