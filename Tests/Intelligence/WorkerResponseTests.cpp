#include "Intelligence/WorkerResponse.hpp"

#include "Intelligence/ModelFailurePrinting.hpp"
#include "Platform/Foundation/CodingError.hpp"
#include "Platform/Foundation/Json.hpp"

#include <gtest/gtest.h>

#include <limits>

using Domain::Cognition;
using Domain::Relation;
using Intelligence::ModelFailure;
using Intelligence::WorkerResponse;

TEST(WorkerResponse, Goldens) {
    const std::pair<WorkerResponse, std::string> cases[] = {
        {{Cognition{.demand = Cognition::Demand::demanding, .confidence = 0.9}},
         R"({"cognition":{"_0":{"confidence":0.9,"demand":"demanding"}}})"},
        {{Relation{.related = true, .confidence = 0.8}}, R"({"relation":{"_0":{"confidence":0.8,"related":true}}})"},
        {{ModelFailure({.cause = "timeout"})}, R"({"failure":{"_0":{"cause":"timeout","identities":[],"metrics":{}}}})"},
        {{ModelFailure({.cause = "notEnabled",
                        .identities = {{"Intelligence.ModelError", 0}},
                        .metrics = {{"promptBytes", 175}},
                        .userMessage = "Activez-le"})},
         R"({"failure":{"_0":{"cause":"notEnabled","identities":[{"code":0,"domain":"Intelligence.ModelError"}],)"
         R"("metrics":{"promptBytes":175},"userMessage":"Activez-le"}}})"},
    };
    for (const auto& [response, text] : cases) {
        EXPECT_EQ(Platform::Json::dump(response.toJson()), text);
        EXPECT_EQ(WorkerResponse::fromJson(Platform::Json::parse(text)), response);
    }
}

TEST(WorkerResponse, RefusesWhatIsNotAnAnswer) {
    for (const char* text : {
             R"({})",
             R"({"cognition":{"_0":{"confidence":0.9,"demand":"demanding"}},"relation":{"_0":{"confidence":1,"related":true}}})",
             R"({"cognition":{"_0":{"confidence":0.9,"demand":"maybe"}}})",
             R"({"relation":{"_0":{"confidence":0.9}}})",
             R"({"failure":{"_0":{"cause":"timeout","identities":[]}}})",
             R"({"failure":{}})",
             R"({"failure":3})",
         }) {
        SCOPED_TRACE(text);
        EXPECT_THROW(WorkerResponse::fromJson(Platform::Json::parse(text)), Platform::DecodingError);
    }
    // Members that name no case are ignored.
    EXPECT_EQ(WorkerResponse::fromJson(Platform::Json::parse(R"({"v":1,"relation":{"_0":{"confidence":1,"related":false},"_1":0}})")),
              (WorkerResponse{Relation{.related = false, .confidence = 1}}));
}

TEST(WorkerResponse, ANonFiniteConfidenceCannotBeWritten) {
    const WorkerResponse response{Cognition{.demand = Cognition::Demand::shallow,
                                            .confidence = std::numeric_limits<double>::infinity()}};
    EXPECT_THROW(Platform::Json::dump(response.toJson()), Platform::EncodingError);
}
