#include "Domain/Focus/Cognition.hpp"
#include "Domain/Focus/FocusVerdict.hpp"
#include "Domain/Focus/Relation.hpp"
#include "Platform/Foundation/Json.hpp"

#include <gtest/gtest.h>

#include <limits>

using namespace Domain;

namespace {
namespace cognitionTests {

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();
using Demand = Cognition::Demand;

TEST(Judgement, ValidityBoundsAreInclusiveAndFinite) {
    const struct {
        Cognition cognition;
        bool valid;
    } cognitions[] = {
        {{Demand::demanding, 0.75}, true},     {{Demand::shallow, 1}, true},
        {{Demand::demanding, 0.9}, true},      {{Demand::unknown, 1}, false},
        {{Demand::demanding, 0.7499999}, false}, {{Demand::demanding, 1.0000001}, false},
        {{Demand::demanding, notANumber}, false},     {{Demand::demanding, infinity}, false},
        {{Demand::demanding, -infinity}, false},
    };
    for (const auto& c : cognitions) {
        EXPECT_EQ(c.cognition.valid(), c.valid) << rawValue(c.cognition.demand) << " " << c.cognition.confidence;
    }

    const struct {
        Relation relation;
        bool valid;
    } relations[] = {
        {{false, 0.9}, true},       {{true, 0.75}, true},        {{true, 1}, true},
        {{true, 0.5}, false},       {{true, -infinity}, false},  {{false, notANumber}, false},
        {{true, 1.0000001}, false}, {{true, 0.7499999}, false},
    };
    for (const auto& r : relations) {
        EXPECT_EQ(r.relation.valid(), r.valid) << r.relation.related << " " << r.relation.confidence;
    }
    EXPECT_NE((Cognition{Demand::demanding, notANumber}), (Cognition{Demand::demanding, notANumber}));
}

TEST(Judgement, RawValuesMatchExactly) {
    const std::pair<FocusVerdict, const char*> verdicts[] = {
        {FocusVerdict::deepWork, "deepWork"},
        {FocusVerdict::notDeepWork, "notDeepWork"},
        {FocusVerdict::insufficientEvidence, "insufficientEvidence"},
    };
    for (auto [verdict, text] : verdicts) {
        EXPECT_EQ(rawValue(verdict), text);
        EXPECT_EQ(focusVerdict(text), verdict);
        EXPECT_EQ(Platform::Json::encode(verdict), text);
        EXPECT_EQ(Platform::Json::decode<FocusVerdict>(text), verdict);
    }
    for (const char* text : {"DeepWork", "deep_work", ""}) {
        EXPECT_FALSE(focusVerdict(text)) << text;
        EXPECT_THROW(Platform::Json::decode<FocusVerdict>(text), Platform::DecodingError) << text;
    }
    EXPECT_THROW(Platform::Json::decode<FocusVerdict>(1), Platform::DecodingError);

    const std::pair<Demand, const char*> demands[] = {
        {Demand::demanding, "demanding"}, {Demand::shallow, "shallow"}, {Demand::unknown, "unknown"}};
    for (auto [demand, text] : demands) {
        EXPECT_EQ(rawValue(demand), text);
        EXPECT_EQ(cognitionDemand(text), demand);
    }
    EXPECT_FALSE(cognitionDemand("Shallow"));
}

TEST(Judgement, JsonFormsHaveExactlyTheirKeys) {
    auto cognition = Cognition::fromJson(nlohmann::json::parse(R"({"demand": "shallow", "confidence": 0.8})"));
    EXPECT_EQ(cognition, (Cognition{Demand::shallow, 0.8}));
    EXPECT_TRUE(cognition.valid());
    EXPECT_EQ((Cognition{Demand::demanding, 0.9}).toJson(),
              nlohmann::json::parse(R"({"demand": "demanding", "confidence": 0.9})"));

    auto relation = Relation::fromJson(nlohmann::json::parse(R"({"related": false, "confidence": 1, "x": 2})"));
    EXPECT_EQ(relation, (Relation{false, 1}));
    EXPECT_EQ((Relation{true, 0.8}).toJson(), nlohmann::json::parse(R"({"related": true, "confidence": 0.8})"));

    for (const char* text : {R"({"demand": "Shallow", "confidence": 0.8})", R"({"demand": "shallow"})",
                             R"({"demand": "shallow", "confidence": null})",
                             R"({"demand": "shallow", "confidence": "0.8"})", R"({"demand": 1, "confidence": 0.8})",
                             R"(["shallow", 0.8])"}) {
        EXPECT_THROW(Cognition::fromJson(nlohmann::json::parse(text)), Platform::DecodingError) << text;
    }
    for (const char* text : {R"({"related": 1, "confidence": 0.8})", R"({"confidence": 0.8})",
                             R"({"related": true, "confidence": null})"}) {
        EXPECT_THROW(Relation::fromJson(nlohmann::json::parse(text)), Platform::DecodingError) << text;
    }

    EXPECT_THROW((Cognition{Demand::demanding, notANumber}).toJson(), Platform::EncodingError);
    EXPECT_THROW((Relation{true, infinity}).toJson(), Platform::EncodingError);
}

}  // namespace cognitionTests
}  // namespace
