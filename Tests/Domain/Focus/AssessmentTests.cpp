#include "Domain/Focus/Assessment.hpp"

#include "FocusFixtures.hpp"
#include "Platform/Foundation/CodingError.hpp"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Domain;
using namespace Domain::Testing;

namespace {

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

Assessment withChecks(double cognition, std::initializer_list<double> confidences) {
    auto attempt = assessment({Cognition::Demand::demanding, cognition});
    attempt.checks.clear();
    for (double confidence : confidences) attempt.checks.push_back({context("m"), confidence});
    return attempt;
}

}  // namespace

TEST(Assessment, FreshAttemptChecksItsAnchor) {
    auto attempt = assessment({Cognition::Demand::shallow, 0.8}, "id-1", 50);
    ASSERT_EQ(attempt.checks.size(), 1u);
    EXPECT_EQ(attempt.checks[0].context, attempt.anchor);
    EXPECT_EQ(attempt.checks[0].confidence, 0.8);
    EXPECT_EQ(attempt.policyVersion, 1);
    EXPECT_FALSE(attempt.closedAt || attempt.closure || attempt.departure || attempt.qualifiedAt ||
                 attempt.departureConfidence || attempt.invalidatedAt);

    auto json = attempt.toJson();
    std::vector<std::string> keys;
    for (const auto& item : json.items()) keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"anchor", "checks", "cognition", "id", "policyVersion", "startedAt"}));
    EXPECT_EQ(json["policyVersion"], 1);
    ASSERT_EQ(json["checks"].size(), 1u);
    EXPECT_EQ(json["checks"][0]["context"], json["anchor"]);
    EXPECT_EQ(json["checks"][0]["confidence"], 0.8);
    EXPECT_EQ(Assessment::fromJson(json), attempt);
}

TEST(Assessment, JsonRoundTripsEveryField) {
    auto attempt = assessment();
    attempt.checks.push_back({context("m2", "t2", 1200).recorded(), 0.85});
    attempt.closedAt = at(3000);
    attempt.closure = Assessment::Closure::unrelated;
    attempt.departure = context("elsewhere", std::nullopt, 3000).recorded();
    attempt.qualifiedAt = at(2000);
    attempt.departureConfidence = 0.95;
    attempt.invalidatedAt = at(4000);
    attempt.policyVersion = 2;
    auto json = attempt.toJson();
    EXPECT_EQ(json.size(), 12u);
    for (const char* key : {"id", "startedAt", "anchor", "cognition", "checks", "closedAt", "closure", "departure",
                            "qualifiedAt", "departureConfidence", "invalidatedAt", "policyVersion"}) {
        EXPECT_TRUE(json.contains(key)) << key;
    }
    EXPECT_EQ(json["closure"], "unrelated");
    EXPECT_EQ(Assessment::fromJson(nlohmann::json::parse(json.dump())), attempt);

    const std::pair<Assessment::Closure, const char*> closures[] = {
        {Assessment::Closure::unrelated, "unrelated"},
        {Assessment::Closure::gap, "gap"},
        {Assessment::Closure::shallow, "shallow"},
    };
    for (auto [closure, text] : closures) {
        EXPECT_EQ(rawValue(closure), text);
        EXPECT_EQ(assessmentClosure(text), closure);
    }
    EXPECT_FALSE(assessmentClosure("Gap"));
}

TEST(Assessment, DecodingRules) {
    const auto json = assessment().toJson();
    for (const char* key : {"id", "startedAt", "anchor", "cognition", "checks", "policyVersion"}) {
        auto missing = json;
        missing.erase(key);
        EXPECT_THROW(Assessment::fromJson(missing), Platform::DecodingError) << key;
    }
    const std::pair<const char*, nlohmann::json> wrong[] = {
        {"closure", "abandoned"},
        {"closure", 1},
        {"policyVersion", 1.5},
        {"qualifiedAt", "soon"},
        {"checks", nlohmann::json::parse(R"([{"confidence": 1}])")},
        {"departureConfidence", "high"},
    };
    for (const auto& [key, value] : wrong) {
        auto changed = json;
        changed[key] = value;
        EXPECT_THROW(Assessment::fromJson(changed), Platform::DecodingError) << key << " " << value.dump();
    }
    auto nulls = json;
    for (const char* key : {"closedAt", "closure", "departure", "qualifiedAt", "departureConfidence", "invalidatedAt"})
        nulls[key] = nullptr;
    nulls["extra"] = true;
    EXPECT_EQ(Assessment::fromJson(nulls), assessment());
}

TEST(Assessment, ConfidenceIsTheWeakestCheck) {
    EXPECT_EQ(withChecks(0.9, {0.9, 0.8, 0.95}).confidence(), 0.8);
    EXPECT_EQ(withChecks(0.9, {}).confidence(), 0.9);
    EXPECT_EQ(withChecks(0.7, {0.9}).confidence(), 0.7);
    EXPECT_EQ(withChecks(0.9, {notANumber, 0.85}).confidence(), 0.85);
    EXPECT_TRUE(std::isnan(withChecks(notANumber, {0.8}).confidence()));
}

TEST(Assessment, LastCheckedAtIsTheLatestCheck) {
    auto attempt = assessment({Cognition::Demand::demanding, 0.9}, "A", 100);
    attempt.checks.push_back({context("m", std::nullopt, 500), 0.9});
    attempt.checks.push_back({context("m", std::nullopt, 300), 0.9});
    EXPECT_EQ(attempt.lastCheckedAt(), at(500));
    attempt.checks.clear();
    attempt.startedAt = at(90);
    EXPECT_EQ(attempt.lastCheckedAt(), at(100));
}

TEST(Assessment, MaterialAndTaskCoverage) {
    auto attempt = assessment();
    attempt.checks.clear();
    attempt.checks.push_back({context("m1", "b"), 0.8});
    attempt.checks.push_back({context("m1", "c"), 0.9});
    attempt.checks.push_back({context("m2", "a"), 0.95});
    attempt.checks.push_back({context("m3"), 0.85});
    attempt.checks.push_back({context("m4", "b"), 0.85});

    EXPECT_EQ(attempt.confidence("m1"), 0.8);
    EXPECT_EQ(attempt.confidence("m3"), 0.85);
    EXPECT_FALSE(attempt.confidence("m9"));
    EXPECT_EQ(attempt.tasks(), (std::vector<std::string>{"a", "b", "c"}));

    EXPECT_TRUE(attempt.covers(context("m1", "other")));
    EXPECT_TRUE(attempt.covers(context("new", "a")));
    EXPECT_FALSE(attempt.covers(context("new", "other")));
    EXPECT_FALSE(attempt.covers(context("new")));

    auto taskless = assessment();
    taskless.anchor.taskID.reset();
    taskless.checks = {{taskless.anchor, 0.9}};
    EXPECT_TRUE(taskless.tasks().empty());
    EXPECT_FALSE(taskless.covers(context("new")));
}
