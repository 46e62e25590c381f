// The one-second tick, driven by the runtime's own timer loop on the virtual clock over a real
// store: the retries it schedules while a fault lasts, raw cleanup and retention on their
// intervals (also when the wall clock is set back), the focus boundaries of a lapsed capture and of
// the stored evidence, and when an evaluation starts. Store failures come from the fault VFS.

#include "Runtime/Support/FocusRuntime.hpp"

#include "LocalStore/Database/DatabaseTestSupport.hpp"
#include "LocalStore/Frames/CaptureBatchTestSupport.hpp"
#include "Support/FaultVfs.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Runtime::Testing {
namespace {

using Domain::Assessment;
using LocalStore::Testing::at;
using LocalStore::Testing::StatementLog;
using Platform::Instant;
using ::Testing::FaultVfs;

constexpr const char* rawCleanup =
    "DELETE FROM raw_batches WHERE frame_id IN (SELECT frame_id FROM raw_expiries WHERE expires_at<=?)";
constexpr const char* retentionStep =
    "SELECT id,run_id,fallback_id FROM observations WHERE at<? ORDER BY at,id LIMIT ?";

struct TickScene : FocusRuntime {
    using FocusRuntime::FocusRuntime;

    // Started through start(): the restart gap batch, the loops, and the first tick at once.
    void started() {
        run(runtime->start());
        ASSERT_TRUE(RuntimeProbe::running(state));
        ASSERT_TRUE(RuntimeProbe::loops(state).timer.has_value());
    }
    // Lets `seconds` of virtual time pass in steps of `step`, each tick falling due on the way
    // running at its own instant.
    void pass(double seconds, double step = 1) {
        const auto steps = static_cast<long>(std::lround(seconds / step));
        for (long i = 0; i < steps; ++i) {
            clock->advance(step);
            executor.drain();
        }
    }
    // The instant of the tick after `seconds` pass at one-second steps.
    Instant ahead(double seconds) const { return clock->now() + seconds; }

    void follow(const Assessment& attempt) {
        store->saveAssessment(attempt);
        RuntimeProbe::active(state) = attempt;
        Domain::FocusState focus;
        focus.verdict = Domain::FocusVerdict::deepWork;
        focus.openedAt = attempt.startedAt;
        focus.sessionID = attempt.id;
        focus.suspended = false;
        RuntimeProbe::focus(state) = focus;
    }
    // A live focus on a latest observation: a stored frame of the report valid through `through`,
    // with `gaps` and the parse handled.
    void latestThrough(Instant through, std::vector<std::string> gaps = {}) {
        const std::int64_t frame = material(through - LocalStore::Testing::capturedAt - 3, "latest", 3);
        LocalStore::Observation observation = *store->observation(frame);
        observation.validThrough = through;
        observation.gaps = std::move(gaps);
        RuntimeProbe::latest(state) = observation;
        RuntimeProbe::focus(state).suspended = false;
        RuntimeProbe::focusLive(state) = true;
    }

    // Frames recorded as read-failure gap batches, by capture instant.
    std::vector<Instant> gapBatches() {
        std::vector<Instant> result;
        for (const auto& frame : frames()) {
            if (frame.gaps == std::vector<std::string>{"read_failure"} && frame.validThrough == frame.capturedAt) {
                result.push_back(frame.capturedAt);
            }
        }
        return result;
    }
    // Whether a snapshot of the instant `at` was published.
    bool publishedAt(Instant when) const {
        for (const auto& snapshot : published()) {
            if (snapshot.updatedAt == when) return true;
        }
        return false;
    }
};

TEST(TickTest, ATickWhileStoppedDoesNothingAndPublishesNothing) {
    TickScene t;
    RuntimeProbe::storeFailed(t.state) = true;
    RuntimeProbe::storageRetry(t.state) = StorageRetry{.next = 0, .delay = 1};
    RuntimeProbe::captureFailed(t.state) = true;
    const std::size_t publications = t.published().size();
    t.clock->advance(4000);
    t.run(RuntimeProbe::tick(t.runtime));
    EXPECT_EQ(t.published().size(), publications);
    EXPECT_EQ(RuntimeProbe::storageRetry(t.state).delay, 1) << "no retry scheduled";
    EXPECT_EQ(RuntimeProbe::lastCaptureRetry(t.state), Instant::distantPast());
    EXPECT_EQ(RuntimeProbe::lastRawCleanup(t.state), Instant::distantPast());
    EXPECT_TRUE(t.frames().empty()) << "nothing written";
}

// What one regular or fault-mode tick does, from a state arranged just before it.
struct TickCase {
    const char* name;
    // Arranges the state for the tick at `next`.
    std::function<void(TickScene&, Instant next)> before;
    // A focus boundary is drawn (the generation advances).
    bool boundary = false;
    // The instant the followed attempt is closed at, as seconds before the tick.
    std::optional<double> closedBefore{};
    // A read-failure gap batch is recorded, seconds before the tick.
    std::optional<double> gapBefore{};
    // The tick attempts an evaluation start: `lastEvaluation` becomes its instant.
    bool evaluates = false;
    // The tick retries the capture.
    bool retriesCapture = false;
    // The tick publishes a snapshot of its instant.
    bool publishes = true;
};

// The attempt on the report from `offset` seconds, valid `valid` seconds.
Assessment attemptOn(TickScene& t, const std::string& id, Instant from, double valid) {
    const std::int64_t frame = t.material(from - LocalStore::Testing::capturedAt, "draft of " + id, valid);
    return t.attempt(id, frame, from - LocalStore::Testing::capturedAt);
}

// Every evaluation condition holding at `next`: gap-free, handled, valid through the tick, a live
// focus, no request, no site rule, the interval long passed.
void evaluable(TickScene& t, Instant next) { t.latestThrough(next + 5); }

std::vector<TickCase> tickCases() {
    return {
        // Validity of the latest capture.
        {"brief gaps 10 s past validThrough", [](TickScene& t, Instant next) {
             t.latestThrough(next - 10, {"read_failure"});
         }},
        {"brief gaps exactly 15 s past", [](TickScene& t, Instant next) {
             t.latestThrough(next - 15, {"read_failure"});
         }},
        {"brief gaps 16 s past", [](TickScene& t, Instant next) { t.latestThrough(next - 16, {"read_failure"}); },
         true, std::nullopt, 16},
        {"no gaps 1 s past", [](TickScene& t, Instant next) { t.latestThrough(next - 1); }, true, std::nullopt, 1},
        {"a sleep gap 1 s past", [](TickScene& t, Instant next) { t.latestThrough(next - 1, {"sleep"}); }, true,
         std::nullopt, 1},
        {"no gaps exactly at validThrough", [](TickScene& t, Instant next) { t.latestThrough(next); }, false,
         std::nullopt, std::nullopt, true},
        {"a context already ended past validThrough", [](TickScene& t, Instant next) {
             t.latestThrough(next - 20);
             RuntimeProbe::focusLive(t.state) = false;
         }},
        {"the boundary closes the followed attempt at validThrough", [](TickScene& t, Instant next) {
             t.follow(attemptOn(t, "lapsed", next - 6, 3));
             t.latestThrough(next - 2);
         }, true, 2, 2},

        // The stored evidence of the followed attempt.
        {"revision", [](TickScene& t, Instant next) {
             Assessment attempt = attemptOn(t, "revised", next - 6, 10);
             attempt.invalidatedAt = next - 5;
             t.follow(attempt);
         }, true, 0},
        {"coverage through 10 s ago", [](TickScene& t, Instant next) { t.follow(attemptOn(t, "c10", next - 13, 3)); }},
        {"coverage through exactly 15 s ago", [](TickScene& t, Instant next) {
             t.follow(attemptOn(t, "c15", next - 18, 3));
         }},
        {"coverage through 16 s ago", [](TickScene& t, Instant next) { t.follow(attemptOn(t, "c16", next - 19, 3)); },
         true, 16},
        {"material", [](TickScene& t, Instant next) {
             t.follow(attemptOn(t, "m", next - 40, 3));
             t.material(next - 37 - LocalStore::Testing::capturedAt, "other", 60, "/home/user/notes.txt");
         }},

        // The conditions of an evaluation start, each failing alone.
        {"all evaluation conditions hold", evaluable, false, std::nullopt, std::nullopt, true},
        {"29.9 s after the last attempt", [](TickScene& t, Instant next) {
             evaluable(t, next);
             RuntimeProbe::lastEvaluationField(t.state) = next - 29.9;
         }},
        {"exactly 30 s after the last attempt", [](TickScene& t, Instant next) {
             evaluable(t, next);
             RuntimeProbe::lastEvaluationField(t.state) = next - 30;
         }, false, std::nullopt, std::nullopt, true},
        {"a request current", [](TickScene& t, Instant next) {
             evaluable(t, next);
             RuntimeProbe::evaluations(t.state).current = EvaluationRequests::Request{.deadline = next + 30};
         }},
        {"a site rule blocks", [](TickScene& t, Instant next) {
             evaluable(t, next);
             RuntimeProbe::blockedBySiteRule(t.state) = true;
         }},
        {"the latest parse pending", [](TickScene& t, Instant next) {
             evaluable(t, next);
             RuntimeProbe::latest(t.state)->status = LocalStore::ParseStatus::pending;
         }},
        {"no latest", [](TickScene& t, Instant next) {
             evaluable(t, next);
             RuntimeProbe::latest(t.state).reset();
         }},
        {"the latest has gaps", [](TickScene& t, Instant next) {
             evaluable(t, next);
             RuntimeProbe::latest(t.state)->gaps = {"read_failure"};
         }},
        {"validThrough 1 s past", [](TickScene& t, Instant next) { t.latestThrough(next - 1); }, true, std::nullopt,
         1},
        {"the focus suspended", [](TickScene& t, Instant next) {
             evaluable(t, next);
             RuntimeProbe::focus(t.state).suspended = true;
         }},

        // The capture retry's spacing.
        {"capture retried 2.9 s ago", [](TickScene& t, Instant next) {
             RuntimeProbe::captureFailed(t.state) = true;
             RuntimeProbe::lastCaptureRetryField(t.state) = next - 2.9;
         }, false, std::nullopt, std::nullopt, false, false, false},
        {"capture retried 3.0 s ago", [](TickScene& t, Instant next) {
             RuntimeProbe::captureFailed(t.state) = true;
             RuntimeProbe::lastCaptureRetryField(t.state) = next - 3;
         }, false, std::nullopt, std::nullopt, false, true, false},
    };
}

TEST(TickTest, EachTickDecidesFromTheStateBeforeIt) {
    for (const TickCase& c : tickCases()) {
        SCOPED_TRACE(c.name);
        TickScene t;
        t.started();
        t.pass(20);
        const Instant next = t.ahead(1);
        c.before(t, next);
        const std::optional<Assessment> followed = RuntimeProbe::active(t.state);
        const Instant lastEvaluation = RuntimeProbe::lastEvaluation(t.state);
        const Instant lastCaptureRetry = RuntimeProbe::lastCaptureRetry(t.state);
        const std::int64_t epoch = RuntimeProbe::epoch(t.state);
        const std::vector<Instant> gaps = t.gapBatches();

        t.pass(1);
        ASSERT_EQ(t.clock->now(), next);

        EXPECT_EQ(RuntimeProbe::epoch(t.state), epoch + (c.boundary ? 1 : 0));
        EXPECT_FALSE(RuntimeProbe::storeFailed(t.state));
        if (c.boundary) {
            EXPECT_TRUE(RuntimeProbe::focus(t.state).suspended);
            EXPECT_EQ(RuntimeProbe::active(t.state), std::nullopt);
        }
        if (followed) {
            const std::optional<Assessment> stored = t.store->assessment(followed->id);
            ASSERT_TRUE(stored.has_value());
            if (c.closedBefore) {
                EXPECT_EQ(stored->closedAt, std::optional<Instant>(next - *c.closedBefore));
                EXPECT_EQ(stored->closure, std::optional<Assessment::Closure>(Assessment::Closure::gap));
            } else {
                EXPECT_EQ(stored->closedAt, std::nullopt);
                EXPECT_EQ(RuntimeProbe::active(t.state).has_value(), true);
            }
        }
        std::vector<Instant> expectedGaps = gaps;
        if (c.gapBefore) expectedGaps.push_back(next - *c.gapBefore);
        EXPECT_EQ(t.gapBatches(), expectedGaps);
        EXPECT_EQ(RuntimeProbe::lastEvaluation(t.state), c.evaluates ? next : lastEvaluation);
        EXPECT_EQ(RuntimeProbe::lastCaptureRetry(t.state), c.retriesCapture ? next : lastCaptureRetry);
        if (c.retriesCapture) {
            EXPECT_FALSE(RuntimeProbe::captureFailed(t.state));
        }
        EXPECT_EQ(t.publishedAt(next), c.publishes);

        // A lapse draws its boundary once: the next tick finds the focus suspended.
        if (c.gapBefore) {
            const std::int64_t after = RuntimeProbe::epoch(t.state);
            t.pass(3);
            EXPECT_EQ(RuntimeProbe::epoch(t.state), after);
            EXPECT_EQ(t.gapBatches(), expectedGaps);
        }
    }
}

TEST(TickTest, BriefGapsTakenByTheIntakeEndTheContextOnce15SecondsPastTheirValidity) {
    using LocalStore::Testing::nodeOf;
    TickScene t;
    t.started();
    t.pass(20);
    const Instant whole = t.clock->now();
    t.capture->deliver(LocalStore::Testing::snapshotBatch({nodeOf("AXWindow", "Report")}, whole));
    Capture::CaptureBatch brief = LocalStore::Testing::snapshotBatch({nodeOf("AXWindow", "Report")}, whole + 1);
    brief.gaps = {{.cause = ruvuzavoreduvoz::GapCause::readFailure, .at = whole + 1}};
    t.capture->deliver(brief);
    t.executor.drain();
    ASSERT_TRUE(RuntimeProbe::latest(t.state).has_value());
    ASSERT_EQ(RuntimeProbe::latest(t.state)->gaps, std::vector<std::string>{"read_failure"});
    const Instant validThrough = RuntimeProbe::latest(t.state)->validThrough;
    EXPECT_TRUE(t.published().back().focus.suspended) << "shown suspended while the latest has gaps";
    const std::int64_t epoch = RuntimeProbe::epoch(t.state);
    const std::vector<Instant> gaps = t.gapBatches();

    t.pass(validThrough + 15 - t.clock->now());
    EXPECT_EQ(RuntimeProbe::epoch(t.state), epoch) << "15 s past its validity";
    EXPECT_EQ(t.gapBatches(), gaps);
    t.pass(1);
    EXPECT_EQ(RuntimeProbe::epoch(t.state), epoch + 1) << "16 s past its validity";
    std::vector<Instant> expected = gaps;
    expected.push_back(validThrough);
    EXPECT_EQ(t.gapBatches(), expected);
    t.pass(20);
    EXPECT_EQ(RuntimeProbe::epoch(t.state), epoch + 1) << "once per lapse";
    EXPECT_EQ(t.gapBatches(), expected);
}

TEST(TickTest, RawCleanupAndRetentionRunOnTheirIntervalsFromTheStart) {
    TickScene t;
    // Frames far older than the newest, so that retention has a boundary to work from.
    t.material(-40 * 86400, "old", 3);
    t.material(-40 * 86400 + 10, "old too", 3);
    const Instant start = t.clock->now();
    t.started();
    StatementLog log;
    t.pass(59);
    EXPECT_EQ(log.count(rawCleanup), 0u) << "59 s after the start";
    t.pass(1);
    ASSERT_EQ(log.count(rawCleanup), 1u) << "exactly 60 s after the start";
    EXPECT_EQ(RuntimeProbe::lastRawCleanup(t.state), start + 60);
    t.pass(59);
    EXPECT_EQ(log.count(rawCleanup), 1u);
    t.pass(1);
    EXPECT_EQ(log.count(rawCleanup), 2u);
    EXPECT_EQ(log.count(retentionStep), 0u);

    // Jump the wall clock to just before the hour: no tick runs on the way.
    t.clock->setNow(start + 3598);
    t.pass(1);
    EXPECT_EQ(log.count(retentionStep), 0u) << "3599 s after the start";
    log.entries.clear();
    t.pass(1);
    EXPECT_EQ(RuntimeProbe::lastRetention(t.state), start + 3600);
    std::vector<StatementLog::Entry> steps;
    for (const auto& entry : log.entries) {
        if (entry.sql == retentionStep) steps.push_back(entry);
    }
    // One pass; here its first step deletes nothing and ends it.
    ASSERT_FALSE(steps.empty()) << "exactly 3600 s after the start";
    for (const auto& step : steps) {
        ASSERT_EQ(step.arguments.size(), 2u);
        EXPECT_EQ(step.arguments[1], LocalStore::SQLValue::integer(2000)) << "at most 2000 frames a step";
    }
    log.entries.clear();
    t.pass(30);
    EXPECT_EQ(log.count(retentionStep), 0u) << "once an hour";
}

TEST(TickTest, AWallClockSetBackAnHourMovesBothMarksBackAndEachWaitsItsFullInterval) {
    TickScene t;
    const Instant start = t.clock->now();
    t.started();
    t.pass(30);
    const Instant back = t.clock->now() + 1 - 3600;
    t.clock->setNow(t.clock->now() - 3600);
    StatementLog log;
    t.pass(1);
    EXPECT_EQ(RuntimeProbe::lastRawCleanup(t.state), back);
    EXPECT_EQ(RuntimeProbe::lastRetention(t.state), back);
    EXPECT_LT(back, start);

    t.pass(59);
    EXPECT_EQ(log.count(rawCleanup), 0u) << "59 s after the setting back";
    t.pass(1);
    EXPECT_EQ(log.count(rawCleanup), 1u) << "60 s after it";
    EXPECT_EQ(RuntimeProbe::lastRawCleanup(t.state), back + 60);

    t.clock->setNow(back + 3598);
    t.pass(1);
    EXPECT_EQ(RuntimeProbe::lastRetention(t.state), back) << "3599 s after the setting back";
    t.pass(1);
    EXPECT_EQ(RuntimeProbe::lastRetention(t.state), back + 3600);
}

TEST(TickTest, AWallClockSetBackAnHourMovesTheCaptureRetryAndEvaluationMarksBack) {
    struct Case {
        const char* name;
        // Arranges a mark at the present instant `now`, just before the clock is set back.
        std::function<void(TickScene&, Instant now)> before;
        std::function<Instant(TickScene&)> mark;
        // The spacing the mark keeps.
        double spacing;
    };
    const std::vector<Case> cases = {
        {"a failed capture's retry",
         [](TickScene& t, Instant now) {
             RuntimeProbe::captureFailed(t.state) = true;
             RuntimeProbe::lastCaptureRetryField(t.state) = now;
         },
         [](TickScene& t) { return RuntimeProbe::lastCaptureRetry(t.state); }, 3},
        {"an evaluation start",
         [](TickScene& t, Instant now) {
             RuntimeProbe::lastEvaluationField(t.state) = now;
             t.latestThrough(now - 3600 + 100);
         },
         [](TickScene& t) { return RuntimeProbe::lastEvaluation(t.state); }, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TickScene t;
        t.started();
        t.pass(20);
        const Instant now = t.clock->now();
        c.before(t, now);
        t.clock->setNow(now - 3600);
        const Instant back = t.ahead(1);
        t.pass(1);
        EXPECT_EQ(c.mark(t), back) << "the mark follows the clock back";
        t.pass(c.spacing - 1);
        EXPECT_EQ(c.mark(t), back);
        t.pass(1);
        EXPECT_EQ(c.mark(t), back + c.spacing) << "due after its spacing, not after the hour";
    }
}

// Lock requests of the store fail from the `after`-th one on.
FaultVfs::Arming tickLocksFailingAfter(std::int64_t after) {
    return FaultVfs::Arming{FaultVfs::Operation::lock, SQLITE_IOERR_LOCK, after, {}};
}

// Writes of the store fail from the first on, for the life of the scope.
FaultVfs::Arming writesFailing() { return FaultVfs::Arming{FaultVfs::Operation::write, SQLITE_IOERR_WRITE, 0, {}}; }

TEST(TickTest, AFailingStoreCallEndsTheTickInAStorageFaultAndKeepsItsMark) {
    struct Case {
        const char* name;
        // Seconds after the start of the tick whose first store call fails.
        double at;
        std::function<void(TickScene&, Instant next)> before;
        bool cleanupKept;
        bool retentionKept;
        bool boundary;
    };
    const std::vector<Case> cases = {
        {"raw cleanup", 60, [](TickScene&, Instant) {}, true, false, false},
        {"the evaluation read", 20, [](TickScene& t, Instant next) { t.follow(attemptOn(t, "a", next - 6, 3)); },
         false, false, false},
        {"the gap batch of a lapse", 20, [](TickScene& t, Instant next) { t.latestThrough(next - 1); }, false, false,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TickScene t;
        const Instant start = t.clock->now();
        t.started();
        t.pass(c.at - 1);
        const Instant next = t.ahead(1);
        c.before(t, next);
        const std::int64_t epoch = RuntimeProbe::epoch(t.state);
        const std::vector<Instant> gaps = t.gapBatches();
        const std::size_t frames = t.frames().size();
        {
            FaultVfs::Scope faults(tickLocksFailingAfter(0));
            t.pass(1);
        }
        EXPECT_TRUE(RuntimeProbe::storeFailed(t.state));
        EXPECT_NE(RuntimeProbe::failure(t.state), std::nullopt);
        EXPECT_EQ(RuntimeProbe::lastRawCleanup(t.state), c.cleanupKept ? start : (c.at >= 60 ? next : start));
        EXPECT_EQ(RuntimeProbe::lastRetention(t.state), start);
        EXPECT_EQ(RuntimeProbe::lastEvaluation(t.state), Instant::distantPast()) << "no steps after the failing one";
        // The boundary came before the failing gap batch; the fault then reset the focus again.
        EXPECT_EQ(RuntimeProbe::epoch(t.state), epoch + (c.boundary ? 2 : 1));
        EXPECT_EQ(t.frames().size(), frames);
        EXPECT_EQ(t.gapBatches(), gaps);
        EXPECT_EQ(t.published().back().failure, RuntimeProbe::failure(t.state)) << "the fault published";
    }
}

TEST(TickTest, ABoundaryWhoseClosingFailsTheStoreEndsTheTickBeforeItsGapBatch) {
    TickScene t;
    t.started();
    t.pass(20);
    const Instant next = t.ahead(1);
    t.follow(attemptOn(t, "a", next - 6, 3));
    t.latestThrough(next - 2);
    const std::int64_t epoch = RuntimeProbe::epoch(t.state);
    const std::size_t frames = t.frames().size();
    {
        FaultVfs::Scope faults(writesFailing());
        t.pass(1);
    }
    EXPECT_TRUE(RuntimeProbe::storeFailed(t.state));
    // The boundary and the one storage fault its failed save raised; no second fault from a gap
    // batch written after it.
    EXPECT_EQ(RuntimeProbe::epoch(t.state), epoch + 2);
    EXPECT_EQ(t.frames().size(), frames);
    EXPECT_EQ(t.store->assessment("a")->closedAt, std::nullopt) << "left for the next start to close";
    EXPECT_EQ(RuntimeProbe::active(t.state), std::nullopt);
}

TEST(TickTest, TheTickQualifiesTheAttemptAndAFailingConfirmationIsAStorageFault) {
    for (const bool failing : {false, true}) {
        SCOPED_TRACE(failing ? "the confirmation fails" : "the store works");
        TickScene t;
        t.started();
        t.listen();
        const Instant start = t.clock->now();
        // Half an hour of the report from 5 s after the start; the wall clock jumps past it.
        t.follow(t.attempt("long", t.material(5, "long", 1900), 5));
        t.clock->setNow(start + 1840);
        const Instant next = t.ahead(1);
        {
            std::optional<FaultVfs::Scope> faults;
            if (failing) faults.emplace(writesFailing());
            t.pass(1);
        }
        EXPECT_EQ(RuntimeProbe::lastRawCleanup(t.state), next) << "the cleanup before it went through";
        EXPECT_EQ(RuntimeProbe::storeFailed(t.state), failing);
        if (failing) {
            EXPECT_EQ(t.store->assessment("long")->qualifiedAt, std::nullopt);
            EXPECT_EQ(RuntimeProbe::active(t.state), std::nullopt) << "the fault drops the attempt";
            EXPECT_TRUE(t.announced->empty());
            EXPECT_EQ(RuntimeProbe::lastEvaluation(t.state), Instant::distantPast());
        } else {
            EXPECT_TRUE(t.store->assessment("long")->qualifiedAt.has_value());
            ASSERT_EQ(t.announced->size(), 1u);
            EXPECT_EQ(t.announced->front().session.id, "long");
            EXPECT_TRUE(t.publishedAt(next));
        }
    }
}

TEST(TickTest, AFailedRetentionIsTriedAgainAtTheFirstRegularTickAfterStorageWorks) {
    // The cleanup due at the same tick goes first: fail the store from ever later lock requests
    // until the failure lands in the retention pass.
    bool landed = false;
    for (std::int64_t after = 0; after < 40 && !landed; ++after) {
        TickScene s;
        const Instant from = s.clock->now();
        s.started();
        s.clock->setNow(from + 3599);
        {
            FaultVfs::Scope faults(tickLocksFailingAfter(after));
            s.pass(1);
        }
        if (!RuntimeProbe::storeFailed(s.state) || RuntimeProbe::lastRawCleanup(s.state) != from + 3600) continue;
        landed = true;
        EXPECT_EQ(RuntimeProbe::lastRetention(s.state), from) << "kept after the failed pass";
        // The retry at the first due tick restores storage; the regular tick after it retries.
        const double due = RuntimeProbe::storageRetry(s.state).next - RuntimeProbe::schedule(s.state).monotonic();
        StatementLog log;
        s.pass(std::ceil(due));
        EXPECT_FALSE(RuntimeProbe::storeFailed(s.state));
        const Instant recovered = s.clock->now();
        EXPECT_EQ(RuntimeProbe::lastRetention(s.state), from) << "the retry's tick does no regular work";
        EXPECT_EQ(log.count(retentionStep) + log.count("SELECT MAX(at) AS v FROM observations"), 0u);
        s.pass(1);
        EXPECT_EQ(RuntimeProbe::lastRetention(s.state), recovered + 1);
    }
    EXPECT_TRUE(landed) << "no failing lock request landed in the retention pass";
}

TEST(TickTest, StorageRetriesBackOffOnTheMonotonicClockAndStopOnceTheStoreTakesTheBatch) {
    Runtime::Configuration halfSeconds;
    halfSeconds.tickInterval = 0.5;
    TickScene t(halfSeconds);
    t.started();
    t.pass(100, 0.5);
    const double t0 = RuntimeProbe::schedule(t.state).monotonic();
    ASSERT_EQ(t0, 100);

    std::vector<double> refused;
    std::size_t publications = 0;
    {
        FaultVfs::Scope faults(writesFailing());
        Capture::CaptureBatch batch = LocalStore::Testing::snapshotBatch(
            {LocalStore::Testing::nodeOf("AXStaticText", "kept")}, t.clock->now());
        batch.validThrough = batch.capturedAt + 6;
        t.capture->deliver(batch);
        t.executor.drain();
        ASSERT_TRUE(RuntimeProbe::storeFailed(t.state));
        EXPECT_EQ(RuntimeProbe::storageRetry(t.state).next, 101);
        EXPECT_EQ(RuntimeProbe::storageRetry(t.state).delay, 1);
        EXPECT_EQ(RuntimeProbe::outstanding(t.state), 1u);
        publications = t.published().size();

        std::int64_t failures = FaultVfs::shared().failures();
        t.pass(0.5, 0.5);
        EXPECT_EQ(FaultVfs::shared().failures(), failures) << "100.5 s: not due";
        EXPECT_EQ(RuntimeProbe::storageRetry(t.state).next, 101);
        t.pass(0.5, 0.5);
        EXPECT_EQ(RuntimeProbe::storageRetry(t.state).delay, 2) << "101 s";
        EXPECT_EQ(RuntimeProbe::storageRetry(t.state).next, 103);

        std::vector<StorageRetry> schedule{RuntimeProbe::storageRetry(t.state)};
        refused.push_back(t0 + 1);
        EXPECT_GT(FaultVfs::shared().failures(), failures);
        failures = FaultVfs::shared().failures();
        while (RuntimeProbe::schedule(t.state).monotonic() < t0 + 121) {
            t.pass(0.5, 0.5);
            if (FaultVfs::shared().failures() > failures) {
                refused.push_back(RuntimeProbe::schedule(t.state).monotonic());
                failures = FaultVfs::shared().failures();
                schedule.push_back(RuntimeProbe::storageRetry(t.state));
            }
        }
        const std::vector<double> nexts{103, 107, 115, 131, 161, 191, 221, 251};
        const std::vector<double> delays{2, 4, 8, 16, 30, 30, 30, 30};
        ASSERT_EQ(schedule.size(), nexts.size());
        for (std::size_t i = 0; i < schedule.size(); ++i) {
            EXPECT_EQ(schedule[i].next, nexts[i]) << i;
            EXPECT_EQ(schedule[i].delay, delays[i]) << i;
        }
        EXPECT_EQ(t.published().size(), publications) << "no tick publishes while storage failed";
        EXPECT_EQ(RuntimeProbe::outstanding(t.state), 1u);
    }
    const std::vector<double> expected{101, 103, 107, 115, 131, 161, 191, 221};
    EXPECT_EQ(refused, expected);

    // Lifted: nothing until the retry due at 251 s stores the batch; the tick after it publishes.
    t.pass(29.5, 0.5);
    EXPECT_TRUE(RuntimeProbe::storeFailed(t.state));
    t.pass(0.5, 0.5);
    EXPECT_FALSE(RuntimeProbe::storeFailed(t.state)) << "251 s";
    EXPECT_EQ(RuntimeProbe::outstanding(t.state), 0u);
    EXPECT_EQ(t.published().size(), publications);
    t.pass(0.5, 0.5);
    EXPECT_TRUE(t.publishedAt(t.clock->now()));
    EXPECT_EQ(t.published().back().failure, std::nullopt);
}

}  // namespace
}  // namespace Runtime::Testing
