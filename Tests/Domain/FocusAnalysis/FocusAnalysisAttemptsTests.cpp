#include "AnalysisFixtures.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <numeric>

using namespace Domain;
using namespace Domain::AnalysisTesting;
using Outcome = FocusAnalysis::Attempt::Outcome;
using Closure = Assessment::Closure;
using Boundary = Evaluation::Boundary;

namespace {

enum class Proof { complete, material, revision, unbounded };
enum class Ending { none, away, switched };

const auto elsewhere = material("Browser", "News", "task-news", clock(11, 5));

struct OutcomeCase {
    const char* name;
    bool qualified = false;
    bool invalidated = false;
    Cognition cognition = demanding;
    bool closed = true;
    std::optional<Closure> closure{};
    std::optional<double> departureConfidence{};
    Proof proof = Proof::complete;
    double provedSeconds = 600;
    Ending ending = Ending::none;
    bool healthy = true;
    Outcome outcome = Outcome::unconfirmed;
    bool running = false;
    std::optional<FocusInput::Context> departure{};
};

// One attempt started at 10:00, closed at 11:00 when `closed`, analysed at 12:00.
FocusAnalysis::Source sourceFor(const OutcomeCase& c) {
    auto a = attempt("A", clock(10), c.cognition);
    if (c.qualified) a.qualifiedAt = clock(10, 30);
    if (c.invalidated) a.invalidatedAt = clock(10, 50);
    if (c.closed) a.closedAt = clock(11);
    a.closure = c.closure;
    if (c.departureConfidence) {
        a.departure = elsewhere;
        a.departureConfidence = c.departureConfidence;
    }
    Instant provedUntil = clock(10) + c.provedSeconds;
    std::vector<TimeRange> coverage{range(clock(10), provedUntil)};
    auto day = source(clock(12));
    day.foreground = {span("task-anchor", clock(10), clock(11))};
    switch (c.proof) {
        case Proof::complete: day.proofs = {proof(a, coverage, clock(13))}; break;
        case Proof::material: day.proofs = {proof(a, coverage, provedUntil, false, Boundary::material)}; break;
        case Proof::revision: day.proofs = {proof(a, coverage, provedUntil, false, Boundary::revision)}; break;
        case Proof::unbounded: day.proofs = {proof(a, coverage, provedUntil, false)}; break;
    }
    if (c.ending == Ending::away) day.endings.emplace("A", FocusEnding::away(clock(11)));
    if (c.ending == Ending::switched) day.endings.emplace("A", FocusEnding::switched(elsewhere));
    return day;
}

// The counter an outcome adds to, with its cause for attempts that did not enter deep work.
std::pair<std::int64_t FocusAnalysis::Reasons::*, std::optional<FocusAnalysis::Cause>> counterOf(Outcome outcome) {
    using R = FocusAnalysis::Reasons;
    using C = FocusAnalysis::Cause;
    switch (outcome) {
        case Outcome::deepWork: return {&R::deepWork, std::nullopt};
        case Outcome::pending: return {&R::pending, std::nullopt};
        case Outcome::judging: return {&R::judging, std::nullopt};
        case Outcome::interrupted: return {&R::unentered, C::interruption};
        case Outcome::short_: return {&R::unentered, C::short_};
        case Outcome::shallow: return {&R::unentered, C::shallow};
        case Outcome::away: return {&R::unentered, C::away};
        case Outcome::unconfirmed: return {&R::unconfirmed, std::nullopt};
    }
    return {nullptr, std::nullopt};
}

}  // namespace

TEST(AnalysisAttempts, OutcomeFollowsTheFirstRuleThatHolds) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const OutcomeCase cases[] = {
        {.name = "1 qualified, later left with a confident departure", .qualified = true,
         .closure = Closure::unrelated, .departureConfidence = 0.9, .provedSeconds = 3600,
         .outcome = Outcome::deepWork},
        {.name = "1 qualified and still open", .qualified = true, .closed = false, .provedSeconds = 3600,
         .outcome = Outcome::deepWork, .running = true},
        {.name = "1 qualified and open while not healthy", .qualified = true, .closed = false, .provedSeconds = 3600,
         .healthy = false, .outcome = Outcome::deepWork},
        {.name = "2 qualified but invalidated", .qualified = true, .invalidated = true, .provedSeconds = 3600,
         .outcome = Outcome::unconfirmed},
        {.name = "3 cognition not valid", .cognition = {Cognition::Demand::demanding, 0.6},
         .closure = Closure::unrelated, .departureConfidence = 0.9, .ending = Ending::away,
         .outcome = Outcome::unconfirmed},
        {.name = "4 shallow before interrupted", .cognition = {Cognition::Demand::shallow, 0.9},
         .closure = Closure::unrelated, .departureConfidence = 0.9, .outcome = Outcome::shallow},
        {.name = "5 departure at 0.75", .closure = Closure::unrelated, .departureConfidence = 0.75,
         .outcome = Outcome::interrupted, .departure = elsewhere},
        {.name = "5 departure at 0.7499 falls through", .closure = Closure::unrelated, .departureConfidence = 0.7499,
         .outcome = Outcome::unconfirmed},
        {.name = "5 departure at NaN falls through", .closure = Closure::unrelated, .departureConfidence = nan,
         .ending = Ending::away, .outcome = Outcome::away},
        {.name = "5 departure above 1 falls through", .closure = Closure::unrelated, .departureConfidence = 1.0001,
         .outcome = Outcome::unconfirmed},
        {.name = "6 open with a complete proof", .closed = false, .outcome = Outcome::pending, .running = true},
        {.name = "6 open, complete, not healthy", .closed = false, .healthy = false, .outcome = Outcome::unconfirmed},
        {.name = "7 open at a material boundary", .closed = false, .proof = Proof::material,
         .outcome = Outcome::judging},
        {.name = "7 open, proof stopped without a boundary", .closed = false, .proof = Proof::unbounded,
         .outcome = Outcome::judging},
        {.name = "7 open at a revision boundary", .closed = false, .proof = Proof::revision,
         .outcome = Outcome::unconfirmed},
        {.name = "8 ending away", .ending = Ending::away, .outcome = Outcome::away},
        {.name = "8 open, not healthy, ending away", .closed = false, .ending = Ending::away, .healthy = false,
         .outcome = Outcome::away},
        {.name = "9 ending switched", .ending = Ending::switched, .outcome = Outcome::interrupted,
         .departure = elsewhere},
        {.name = "10 complete proof of 1799 s", .provedSeconds = 1799, .outcome = Outcome::short_},
        {.name = "10 complete proof of 1800 s", .provedSeconds = 1800, .outcome = Outcome::unconfirmed},
        {.name = "10 incomplete proof", .proof = Proof::material, .outcome = Outcome::unconfirmed},
        {.name = "11 closed by a gap with no ending", .closure = Closure::gap, .outcome = Outcome::unconfirmed},
    };
    for (const auto& c : cases) {
        auto result = FocusAnalysis::project(sourceFor(c), std::nullopt, c.healthy);
        ASSERT_EQ(result.attempts.size(), 1u) << c.name;
        const auto& attempt = result.attempts[0];
        EXPECT_EQ(attempt.outcome, c.outcome) << c.name;
        EXPECT_EQ(attempt.running, c.running) << c.name;
        if (c.departure) {
            EXPECT_EQ(attempt.departure, (FocusAnalysis::Attempt::Departure{c.departure->app, c.departure->title,
                                                                             c.departure->taskID, c.departure->at}))
                << c.name;
        } else {
            EXPECT_EQ(attempt.departure, std::nullopt) << c.name;
        }
        if (c.invalidated) {
            EXPECT_EQ(attempt.seconds, 0) << c.name;
        }

        const auto& reasons = result.reasons;
        auto [counter, cause] = counterOf(c.outcome);
        EXPECT_EQ(reasons.*counter, 1) << c.name;
        EXPECT_EQ(reasons.total(), 1) << c.name;
        ASSERT_EQ(reasons.causes.size(), 4u) << c.name;
        EXPECT_EQ(std::accumulate(reasons.causes.begin(), reasons.causes.end(), std::int64_t{0}), reasons.unentered)
            << c.name;
        if (cause) {
            EXPECT_EQ(reasons.count(static_cast<std::int64_t>(*cause)), 1) << c.name;
        }
    }
}

TEST(AnalysisAttempts, SelectsTheAttemptsOfTheDay) {
    auto day = source(clock(12));
    auto closedYesterday = attempt("closed-yesterday", clock(-2));
    closedYesterday.closedAt = clock(-1, 59);
    auto openSinceYesterday = attempt("open-since-yesterday", clock(-1));
    auto closedLater = attempt("closed-later", clock(11));
    closedLater.closedAt = clock(12, 30);
    auto startsLater = attempt("starts-later", clock(12, 10));
    auto closedAtNoon = attempt("closed-at-noon", clock(11));
    closedAtNoon.closedAt = clock(12);
    auto b = attempt("b", clock(9));
    auto a = attempt("a", clock(9));
    day.proofs = {
        proof(closedYesterday, {range(clock(-2), clock(-1, 59))}, clock(-1, 59)),
        proof(openSinceYesterday, {range(clock(-1), clock(0, 30))}, clock(0, 30), false),
        proof(closedLater, {range(clock(11), clock(12))}, clock(12)),
        proof(startsLater, {}, clock(12, 10)),
        proof(closedAtNoon, {range(clock(11), clock(11, 10))}, clock(12)),
        proof(b, {}, clock(9), false),
        proof(a, {}, clock(9), false),
    };
    auto result = FocusAnalysis::project(day, std::nullopt, true);

    std::vector<std::string> ids;
    for (const auto& attempt : result.attempts) ids.push_back(attempt.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"open-since-yesterday", "a", "b", "closed-at-noon"}));
    // An attempt open since the previous evening counts its proof from its start.
    EXPECT_EQ(result.attempts[0].seconds, 5400);
    EXPECT_EQ(result.attempts[0].startedAt, clock(-1));
    EXPECT_EQ(result.attempts[0].app, "Editor");
    EXPECT_EQ(result.attempts[0].title, "draft.md");
    EXPECT_EQ(result.attempts[0].taskID, "task-anchor");
    EXPECT_EQ(result.reasons.total(), 4);

    // Seen after the day: closings from the day's start up to just before its end belong to it.
    auto closedAt = [](std::string id, Instant at) {
        auto closed = attempt(std::move(id), at - 600);
        closed.closedAt = at;
        return proof(closed, {}, at, false);
    };
    auto past = source(clock(30));
    past.proofs = {closedAt("at-start", clock(0)), closedAt("before-end", clock(23, 59, 59)),
                   closedAt("at-end", clock(24))};
    ids.clear();
    for (const auto& attempt : FocusAnalysis::project(past, std::nullopt, true).attempts) ids.push_back(attempt.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"at-start", "before-end"}));
}

TEST(AnalysisAttempts, ConfirmedSecondsAreProvedForegroundTime) {
    auto day = source(clock(12));
    day.foreground = {span("a", clock(9), clock(10))};
    auto proved = attempt("proved", clock(9));
    proved.closedAt = clock(9, 20);
    auto invalidated = attempt("invalidated", clock(9, 30));
    invalidated.invalidatedAt = clock(9, 40);
    // Proved time outside the foreground adds nothing; proof of an attempt that is not listed (it
    // closes after the analysis instant) still counts, as far as it reaches by then.
    auto outside = attempt("outside", clock(10, 30));
    outside.closedAt = clock(11);
    auto tomorrow = attempt("tomorrow", clock(9, 20));
    tomorrow.closedAt = clock(12, 30);
    day.proofs = {proof(proved, {range(clock(9), clock(9, 20))}, clock(9, 20)),
                  proof(invalidated, {range(clock(9, 30), clock(10))}, clock(10)),
                  proof(outside, {range(clock(10, 30), clock(11))}, clock(11)),
                  proof(tomorrow, {range(clock(9, 20), clock(9, 25))}, clock(13))};
    auto result = FocusAnalysis::project(day, std::nullopt, true);
    EXPECT_EQ(result.attempts.size(), 3u);
    EXPECT_EQ(result.reasons.confirmedSeconds, 1500);
    EXPECT_EQ(result.reasons.unconfirmedSeconds, 2100);

    day.foreground.clear();
    auto idle = FocusAnalysis::project(day, std::nullopt, true);
    EXPECT_EQ(idle.reasons.confirmedSeconds, 0);
    EXPECT_EQ(idle.reasons.unconfirmedSeconds, 0);
}
