#include "Domain/Focus/FocusState.hpp"

#include "Domain/Focus/Evaluation.hpp"
#include "FocusFixtures.hpp"
#include "Platform/Foundation/CodingError.hpp"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

using namespace Domain;
using namespace Domain::Testing;

namespace {

constexpr Cognition demanding{Cognition::Demand::demanding, 0.9};
constexpr Cognition shallow{Cognition::Demand::shallow, 0.9};

// A qualified attempt with 1800 s of proof, optionally closed.
Evaluation qualified(std::optional<Assessment::Closure> closure, Cognition cognition = demanding) {
    auto attempt = assessment(cognition, "S", 100);
    attempt.qualifiedAt = at(1900);
    if (closure) {
        attempt.closedAt = at(2000);
        attempt.closure = closure;
    }
    return evaluation(attempt, ranges({{100, 1900}}));
}

}  // namespace

TEST(FocusState, InitialStates) {
    FocusState unknown;
    FocusState idle(std::nullopt, true);
    EXPECT_EQ(unknown.verdict, FocusVerdict::insufficientEvidence);
    EXPECT_EQ(unknown.generation, 0);
    EXPECT_TRUE(unknown.suspended);
    EXPECT_FALSE(idle.suspended);
    idle.suspended = true;
    EXPECT_EQ(idle, unknown);
    EXPECT_FALSE(unknown.running());
    EXPECT_FALSE(FocusState(std::nullopt, true).running());
}

TEST(FocusState, VerdictFollowsTheEvaluation) {
    const struct {
        const char* name;
        std::optional<Evaluation> evaluation;
        bool healthy;
        FocusVerdict verdict;
        bool opened;
    } cases[] = {
        {"running, healthy", qualified(std::nullopt), true, FocusVerdict::deepWork, true},
        {"running, unhealthy", qualified(std::nullopt), false, FocusVerdict::insufficientEvidence, false},
        {"closed as unrelated", qualified(Assessment::Closure::unrelated), true, FocusVerdict::notDeepWork, false},
        {"closed by a gap", qualified(Assessment::Closure::gap), true, FocusVerdict::insufficientEvidence, false},
        {"closed as shallow, anchor demanding", qualified(Assessment::Closure::shallow), true,
         FocusVerdict::insufficientEvidence, false},
        {"anchor shallow, healthy", evaluation(assessment(shallow), ranges({{0, 10}})), true,
         FocusVerdict::notDeepWork, false},
        {"anchor shallow, unhealthy", evaluation(assessment(shallow), ranges({{0, 10}})), false,
         FocusVerdict::notDeepWork, false},
        {"unrelated, unhealthy", qualified(Assessment::Closure::unrelated), false, FocusVerdict::notDeepWork, false},
        {"open, not yet qualified", evaluation(assessment(), ranges({{0, 10}})), true,
         FocusVerdict::insufficientEvidence, false},
    };
    for (const auto& c : cases) {
        FocusState state(c.evaluation, c.healthy);
        EXPECT_EQ(state.verdict, c.verdict) << c.name;
        EXPECT_EQ(state.suspended, !c.healthy) << c.name;
        EXPECT_EQ(state.generation, 0) << c.name;
        EXPECT_EQ(state.running(), c.opened) << c.name;
        EXPECT_EQ(state.openedAt, c.opened ? std::optional(at(100)) : std::nullopt) << c.name;
        EXPECT_EQ(state.sessionID, c.opened ? std::optional<std::string>("S") : std::nullopt) << c.name;
    }

    // `running` reads only the opening instant and the suspension.
    FocusState odd;
    odd.verdict = FocusVerdict::notDeepWork;
    odd.openedAt = at(1);
    odd.suspended = false;
    EXPECT_TRUE(odd.running());
}

TEST(FocusState, JsonForm) {
    FocusState state(qualified(std::nullopt), true);
    state.generation = 12;
    auto json = state.toJson();
    EXPECT_EQ(json, nlohmann::json::parse(
                        R"({"verdict": "deepWork", "generation": 12, "openedAt": 100, "sessionID": "S",
                            "suspended": false})"));
    EXPECT_EQ(FocusState::fromJson(json), state);

    auto plain = FocusState::fromJson(
        nlohmann::json::parse(R"({"verdict": "notDeepWork", "generation": 1, "suspended": false, "sessionID": null})"));
    EXPECT_FALSE(plain.running());
    EXPECT_FALSE(plain.sessionID);
    EXPECT_EQ(FocusState().toJson().size(), 3u);

    for (const char* text : {R"({"verdict": "deepWork", "generation": 1})",
                             R"({"generation": 1, "suspended": true})",
                             R"({"verdict": "deepWork", "suspended": true})",
                             R"({"verdict": "DeepWork", "generation": 1, "suspended": true})",
                             R"({"verdict": "deepWork", "generation": 1.5, "suspended": true})",
                             R"({"verdict": "deepWork", "generation": 1, "suspended": 0})"}) {
        EXPECT_THROW(FocusState::fromJson(nlohmann::json::parse(text)), Platform::DecodingError) << text;
    }
}
