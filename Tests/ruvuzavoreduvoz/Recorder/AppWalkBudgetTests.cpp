#include "ruvuzavoreduvoz/Recorder/AppWalkBudget.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace ruvuzavoreduvoz {
namespace {

const std::string app = "org.example.Editor";

struct Walk {
    double duration;
    bool truncated;
    double at;
};

// A history of walks, then one question at `askAt`: the answer, and what the budget remembers.
struct Case {
    const char* name;
    std::vector<Walk> walks;
    double askAt;
    WalkDecision expected;
    std::vector<std::int64_t> durations;  // afterwards, oldest first
    std::int64_t truncations;
};

TEST(AppWalkBudget, TiersFollowTheHistoryOfEachApplication) {
    const double t = 1000;
    const std::vector<Walk> eightFastTruncatedThrice = {
        {0.01, true, t},      {0.01, true, t + 1},  {0.01, true, t + 2},  {0.02, false, t + 3},
        {0.02, false, t + 4}, {0.03, false, t + 5}, {0.03, false, t + 6}, {0.04, false, t + 7}};
    const Case cases[] = {
        {"the first answer walks",
         {},
         t,
         {.walk = true, .maxNodes = 5000, .timeout = 0.25, .tier = WalkTier::light, .minInterval = 0.2,
          .nextAllowedAt = t - 599.8},
         {},
         0},
        {"one 0.06 s walk: moderate, no walk within 2 s",
         {{0.06, false, t}},
         t + 1.99,
         {.walk = false, .maxNodes = 2000, .timeout = 0.2, .tier = WalkTier::moderate, .minInterval = 2.0,
          .nextAllowedAt = t + 2},
         {60'000'000},
         0},
        {"one 0.06 s walk: a walk again 2 s later",
         {{0.06, false, t}},
         t + 2,
         {.walk = true, .maxNodes = 2000, .timeout = 0.2, .tier = WalkTier::moderate, .minInterval = 2.0,
          .nextAllowedAt = t + 2},
         {60'000'000},
         0},
        {"an average of 0.15 s: heavy",
         {{0.1, false, t}, {0.2, false, t + 1}},
         t + 6,
         {.walk = true, .maxNodes = 1000, .timeout = 0.15, .tier = WalkTier::heavy, .minInterval = 5.0,
          .nextAllowedAt = t + 6},
         {100'000'000, 200'000'000},
         0},
        {"three truncated fast walks: critical, once a minute",
         {{0.01, true, t}, {0.01, true, t + 1}, {0.01, true, t + 2}},
         t + 3,
         {.walk = false, .maxNodes = 500, .timeout = 0.1, .tier = WalkTier::critical, .minInterval = 60.0,
          .nextAllowedAt = t + 62},
         {10'000'000, 10'000'000, 10'000'000},
         3},
        {"a ninth walk pushes out the oldest with one truncation",
         [&] {
             auto walks = eightFastTruncatedThrice;
             walks.push_back({0.01, false, t + 8});
             return walks;
         }(),
         t + 8.2,
         {.walk = true, .maxNodes = 5000, .timeout = 0.25, .tier = WalkTier::light, .minInterval = 0.2,
          .nextAllowedAt = t + 8.2},
         {10'000'000, 10'000'000, 20'000'000, 20'000'000, 30'000'000, 30'000'000, 40'000'000, 10'000'000},
         2},
        {"truncations do not go below zero",
         {{0.01, false, t}, {0.01, false, t}, {0.01, false, t}, {0.01, false, t}, {0.01, false, t}, {0.01, false, t},
          {0.01, false, t}, {0.01, false, t}, {0.01, true, t}},
         t,
         {.walk = false, .maxNodes = 5000, .timeout = 0.25, .tier = WalkTier::light, .minInterval = 0.2,
          .nextAllowedAt = t + 0.2},
         std::vector<std::int64_t>(8, 10'000'000),
         1},
        {"a critical application idle 31 s keeps its 4 newest walks and 2 fewer truncations",
         eightFastTruncatedThrice,
         t + 7 + 31,
         {.walk = true, .maxNodes = 5000, .timeout = 0.25, .tier = WalkTier::light, .minInterval = 0.2,
          .nextAllowedAt = t + 7.2},
         {20'000'000, 30'000'000, 30'000'000, 40'000'000},
         1},
        {"idle exactly 30 s: no decay yet",
         eightFastTruncatedThrice,
         t + 7 + 30,
         {.walk = false, .maxNodes = 500, .timeout = 0.1, .tier = WalkTier::critical, .minInterval = 60.0,
          .nextAllowedAt = t + 67},
         {10'000'000, 10'000'000, 10'000'000, 20'000'000, 20'000'000, 30'000'000, 30'000'000, 40'000'000},
         3},
        {"two slow walks idle 31 s: too short a history to decay",
         {{0.4, false, t}, {0.4, false, t + 1}},
         t + 40,
         {.walk = false, .maxNodes = 500, .timeout = 0.1, .tier = WalkTier::critical, .minInterval = 60.0,
          .nextAllowedAt = t + 61},
         {400'000'000, 400'000'000},
         0},
        {"slow walks decay step by step",
         {{0.3, false, t}, {0.3, false, t + 1}, {0.3, false, t + 2}, {0.01, false, t + 3}},
         t + 40,
         {.walk = true, .maxNodes = 1000, .timeout = 0.15, .tier = WalkTier::heavy, .minInterval = 5.0,
          .nextAllowedAt = t + 8},
         {300'000'000, 10'000'000},
         0},
        {"a light application never decays",
         {{0.01, true, t}, {0.01, true, t}, {0.01, false, t}, {0.01, false, t}},
         t + 3600,
         {.walk = true, .maxNodes = 5000, .timeout = 0.25, .tier = WalkTier::light, .minInterval = 0.2,
          .nextAllowedAt = t + 0.2},
         {10'000'000, 10'000'000, 10'000'000, 10'000'000},
         2},
        {"not a number counts 250 ms, a negative duration 0, two days one day",
         {{std::nan(""), false, t}, {-5, false, t}, {2 * 86400, false, t},
          {-std::numeric_limits<double>::infinity(), false, t}, {0.0000000025, false, t}},
         t,
         {.walk = false, .maxNodes = 500, .timeout = 0.1, .tier = WalkTier::critical, .minInterval = 60.0,
          .nextAllowedAt = t + 60},
         {250'000'000, 0, 86'400'000'000'000, 250'000'000, 3},
         0},
    };
    for (const Case& c : cases) {
        AppWalkBudget budget;
        for (const Walk& walk : c.walks) budget.recordWalk(app, walk.duration, walk.truncated, walk.at);
        WalkDecision decision = budget.shouldWalk(app, c.askAt);
        EXPECT_NEAR(decision.nextAllowedAt, c.expected.nextAllowedAt, 1e-9) << c.name;
        decision.nextAllowedAt = c.expected.nextAllowedAt;
        EXPECT_EQ(decision, c.expected) << c.name;
        const auto cost = budget.cost(app);
        ASSERT_TRUE(cost.has_value()) << c.name;
        EXPECT_EQ(std::vector<std::int64_t>(cost->durations.begin(), cost->durations.end()), c.durations) << c.name;
        EXPECT_EQ(cost->truncations, c.truncations) << c.name;
    }
}

TEST(AppWalkBudget, ApplicationsAreKeptApartAndATimeoutIsATruncatedWalk) {
    AppWalkBudget budget;
    budget.recordWorkerTimeout(app, 10);
    budget.recordWorkerTimeout(app, 11);
    budget.recordWorkerTimeout(app, 12);
    EXPECT_EQ(budget.shouldWalk(app, 13).tier, WalkTier::critical);
    EXPECT_EQ(budget.cost(app)->durations, std::deque<std::int64_t>(3, 150'000'000));
    EXPECT_EQ(budget.shouldWalk("org.example.Other", 13).tier, WalkTier::light);
    EXPECT_FALSE(budget.cost("org.example.Unseen").has_value());
}

}  // namespace
}  // namespace ruvuzavoreduvoz
