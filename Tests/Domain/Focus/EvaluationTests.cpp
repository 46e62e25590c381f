#include "Domain/Focus/Evaluation.hpp"

#include "FocusFixtures.hpp"
#include "Platform/Foundation/Json.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Domain;
using namespace Domain::Testing;

namespace {
namespace evaluationTests {

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr Cognition demanding{Cognition::Demand::demanding, 0.9};

TEST(Evaluation, StoresCoverageAsItsUnion) {
    // 10:00-10:20 and 10:20-10:31 touch; an empty range is dropped; the order of the input does not matter.
    auto touching = evaluation(assessment(), ranges({{36000, 37200}, {37200, 37860}}));
    EXPECT_EQ(touching.coverage(), ranges({{36000, 37860}}));
    EXPECT_EQ(touching.seconds(), 1860);

    auto unordered = evaluation(assessment(), ranges({{500, 600}, {50, 50}, {100, 200}}));
    EXPECT_EQ(unordered.coverage(), ranges({{100, 200}, {500, 600}}));
    EXPECT_EQ(unordered.seconds(), 200);
    EXPECT_EQ(evaluation(assessment(), {}).seconds(), 0);
    EXPECT_EQ(touching.id(), "A");
}

TEST(Evaluation, CanQualifyAtItsBoundaries) {
    struct Case {
        const char* name;
        Cognition cognition;
        std::vector<TimeRange> coverage;
        bool complete;
        bool qualifies;
    };
    const Case cases[] = {
        {"exactly 1800 s", demanding, ranges({{0, 1800}}), true, true},
        {"short by half a microsecond", demanding, ranges({{0, 1799.9999995}}), true, true},
        {"1799.99 s", demanding, ranges({{0, 1799.99}}), true, false},
        {"incomplete proof", demanding, ranges({{0, 3600}}), false, false},
        {"no coverage", demanding, {}, true, false},
        {"gap of exactly 15 s", demanding, ranges({{0, 900}, {915, 1815}}), true, true},
        {"gap of 15.00001 s", demanding, ranges({{0, 900}, {915.00001, 1815.00001}}), true, false},
        {"confidence 0.75", {Cognition::Demand::demanding, 0.75}, ranges({{0, 1800}}), true, true},
        {"confidence 1", {Cognition::Demand::demanding, 1}, ranges({{0, 1800}}), true, true},
        {"confidence 0.7499", {Cognition::Demand::demanding, 0.7499}, ranges({{0, 1800}}), true, false},
        {"confidence 1.0001", {Cognition::Demand::demanding, 1.0001}, ranges({{0, 1800}}), true, false},
        {"confidence NaN", {Cognition::Demand::demanding, notANumber}, ranges({{0, 1800}}), true, false},
        {"confidence infinite", {Cognition::Demand::demanding, infinity}, ranges({{0, 1800}}), true, false},
        {"shallow", {Cognition::Demand::shallow, 0.9}, ranges({{0, 1800}}), true, false},
        {"unknown", {Cognition::Demand::unknown, 0.9}, ranges({{0, 1800}}), true, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(evaluation(assessment(c.cognition), c.coverage, c.complete).canQualify(), c.qualifies) << c.name;
    }
}

TEST(Evaluation, OutcomeFollowsTheFirstMatchingRule) {
    using Outcome = Evaluation::Outcome;
    struct Case {
        const char* name;
        Cognition cognition;
        bool qualified;
        bool closed;
        bool complete;
        double seconds;
        Outcome outcome;
        bool running;
    };
    const Case cases[] = {
        {"qualified and open", demanding, true, false, true, 1800, Outcome::qualified, true},
        {"qualified but incomplete", demanding, true, false, false, 1800, Outcome::qualified, false},
        {"qualified and closed", demanding, true, true, true, 1800, Outcome::qualified, false},
        {"qualified, shallow", {Cognition::Demand::shallow, 0.9}, true, false, true, 1800, Outcome::qualified, true},
        {"qualified, too short, incomplete", demanding, true, false, false, 1000, Outcome::unverifiable, false},
        {"qualified, too short, shallow", {Cognition::Demand::shallow, 0.9}, true, false, true, 1000,
         Outcome::unqualified, false},
        {"qualified, too short, closed", demanding, true, true, true, 1000, Outcome::unqualified, false},
        {"qualified, too short, open", demanding, true, false, true, 1000, Outcome::pending, false},
        {"incomplete", demanding, false, false, false, 3600, Outcome::unverifiable, false},
        {"closed", demanding, false, true, true, 3600, Outcome::unqualified, false},
        {"open and unknown", {Cognition::Demand::unknown, 0.2}, false, false, true, 3600, Outcome::pending, false},
    };
    for (const auto& c : cases) {
        auto attempt = assessment(c.cognition);
        if (c.qualified) attempt.qualifiedAt = at(1800);
        if (c.closed) attempt.closedAt = at(4000);
        auto proof = evaluation(attempt, ranges({{0, c.seconds}}), c.complete);
        EXPECT_EQ(proof.outcome(), c.outcome) << c.name;
        EXPECT_EQ(proof.running(), c.running) << c.name;
    }
    auto qualifiedWithoutCoverage = assessment();
    qualifiedWithoutCoverage.qualifiedAt = at(1);
    EXPECT_EQ(evaluation(qualifiedWithoutCoverage, {}).outcome(), Outcome::pending);
}

TEST(Evaluation, SessionsCutQualifiedCoverageToTheWindow) {
    auto attempt = assessment(demanding, "S");
    attempt.qualifiedAt = at(1000);
    attempt.checks.push_back({context("m1", "b"), 0.9});
    attempt.checks.push_back({context("m2", "a"), 0.9});
    attempt.checks.push_back({context("m3", "b"), 0.9});
    attempt.checks.push_back({context("m4"), 0.9});
    // Unix start 1.5 s and 2.0 s after 1970 for the first two pieces.
    double unix0 = -Platform::Instant::unixOffset;
    auto proof = evaluation(attempt, ranges({{unix0 + 1.5, unix0 + 1000}, {unix0 + 1002, unix0 + 3000}}));
    auto pieces = proof.sessions(TimeRange(at(unix0), at(unix0 + 2500)));
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[0].id, "S:1.5");
    EXPECT_EQ(pieces[1].id, "S:1002.0");
    EXPECT_EQ(pieces[1].range, TimeRange(at(unix0 + 1002), at(unix0 + 2500)));
    for (const auto& piece : pieces) {
        EXPECT_EQ(piece.sessionID, "S");
        EXPECT_EQ(piece.taskIDs, (std::vector<std::string>{"a", "b", "task-anchor"}));
    }

    // A range that begins before the window is named after the window's start, in plain notation.
    auto late = evaluation(attempt, ranges({{700000000, 700003600}}));
    auto cut = late.sessions(TimeRange(at(700000100.25), at(800000000)));
    ASSERT_EQ(cut.size(), 1u);
    EXPECT_EQ(cut[0].id, "S:1678307300.25");
    EXPECT_EQ(cut[0].range.start, at(700000100.25));

    // Only touching the window, lying outside it, or an outcome other than qualified: nothing.
    EXPECT_TRUE(proof.sessions(TimeRange(at(unix0 + 3000), at(unix0 + 4000))).empty());
    EXPECT_TRUE(proof.sessions(TimeRange(at(unix0 + 5000), at(unix0 + 6000))).empty());
    auto pending = evaluation(assessment(), ranges({{0, 7200}}));
    EXPECT_TRUE(pending.sessions(TimeRange(at(0), at(7200))).empty());
}

TEST(Evaluation, ClosestPrefersTheNearestMiss) {
    auto closed = [](std::string id, std::optional<Assessment::Closure> closure, double seconds, double through,
                     Cognition cognition = demanding) {
        auto attempt = assessment(cognition, std::move(id));
        attempt.closedAt = at(through);
        attempt.closure = closure;
        return evaluation(attempt, ranges({{0, seconds}}), true, through);
    };
    auto shallowLong = closed("shallow", Assessment::Closure::shallow, 1700, 9000, {Cognition::Demand::shallow, 0.9});
    auto unrelatedLong = closed("unrelated", Assessment::Closure::unrelated, 1700, 5000);
    auto gapShort = closed("gap-short", Assessment::Closure::gap, 100, 2000);
    auto gapLong = closed("gap-long", Assessment::Closure::gap, 900, 1000);
    auto gapLongLater = closed("gap-long-later", Assessment::Closure::gap, 900, 3000);
    auto pending = evaluation(assessment(demanding, "pending"), ranges({{0, 1000}}));

    auto pick = [](std::vector<Evaluation> list) { return Evaluation::closest(list).value().id(); };
    EXPECT_EQ(pick({shallowLong, unrelatedLong, gapShort}), "gap-short");
    EXPECT_EQ(pick({shallowLong, unrelatedLong}), "unrelated");
    EXPECT_EQ(pick({gapShort, gapLong}), "gap-long");
    EXPECT_EQ(pick({gapLong, gapLongLater}), "gap-long-later");
    // Two shallow attempts are ordered by `through` alone; equal keys keep their input order.
    auto shallowShortLater = closed("shallow-later", Assessment::Closure::shallow, 10, 9500,
                                    {Cognition::Demand::shallow, 0.9});
    EXPECT_EQ(pick({shallowLong, shallowShortLater}), "shallow-later");
    auto twin = closed("twin", Assessment::Closure::gap, 900, 1000);
    EXPECT_EQ(pick({gapLong, twin}), "gap-long");
    EXPECT_EQ(pick({twin, gapLong}), "twin");

    EXPECT_FALSE(Evaluation::closest({}).has_value());
    EXPECT_FALSE(Evaluation::closest({pending}).has_value());
}

TEST(Evaluation, OutcomeRawValues) {
    using Outcome = Evaluation::Outcome;
    const std::pair<Outcome, const char*> table[] = {
        {Outcome::pending, "pending"},
        {Outcome::unqualified, "unqualified"},
        {Outcome::qualified, "qualified"},
        {Outcome::unverifiable, "unverifiable"},
    };
    for (auto [outcome, text] : table) {
        EXPECT_EQ(rawValue(outcome), text);
        EXPECT_EQ(evaluationOutcome(text), outcome);
        EXPECT_EQ(Platform::Json::encode(outcome), text);
        EXPECT_EQ(Platform::Json::decode<Outcome>(text), outcome);
    }
    EXPECT_FALSE(evaluationOutcome("Qualified"));
    EXPECT_THROW(Platform::Json::decode<Outcome>("done"), Platform::DecodingError);
}

TEST(DeepWork, SessionDefaultsToIdAndJsonNeedsEveryKey) {
    DeepWork whole({.id = "A", .range = TimeRange(at(10), at(20)), .taskIDs = {"t"}});
    EXPECT_EQ(whole.sessionID, "A");
    EXPECT_EQ(DeepWork::label, "deep_work_session");
    DeepWork piece({.id = "A:1.0", .range = TimeRange(at(10), at(20)), .taskIDs = {}, .sessionID = "A"});
    EXPECT_EQ(piece.sessionID, "A");

    auto json = whole.toJson();
    EXPECT_EQ(json, nlohmann::json::parse(
                        R"({"id": "A", "sessionID": "A", "range": {"start": 10, "end": 20}, "taskIDs": ["t"]})"));
    EXPECT_EQ(DeepWork::fromJson(json), whole);
    for (const char* key : {"id", "sessionID", "range", "taskIDs"}) {
        auto missing = json;
        missing.erase(key);
        EXPECT_THROW(DeepWork::fromJson(missing), Platform::DecodingError) << key;
    }
    auto wrongType = json;
    wrongType["taskIDs"] = "t";
    EXPECT_THROW(DeepWork::fromJson(wrongType), Platform::DecodingError);
}

}  // namespace evaluationTests
}  // namespace
