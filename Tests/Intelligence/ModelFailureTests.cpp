#include "Intelligence/ModelFailure.hpp"

#include "Intelligence/ModelError.hpp"
#include "Intelligence/WorkerFailure.hpp"
#include "Platform/Concurrency/CancellationError.hpp"
#include "Intelligence/ModelFailurePrinting.hpp"
#include "Platform/Foundation/CodingError.hpp"
#include "Platform/Foundation/Json.hpp"
#include "Platform/LanguageModel/LanguageModelErrors.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

using Domain::ErrorIdentity;
using Intelligence::ModelError;
using Intelligence::ModelFailure;
using Intelligence::WorkerFailure;
using Identities = std::vector<ErrorIdentity>;

namespace {

struct Mapping {
    const char* name;
    std::exception_ptr error;
    std::string cause;
    std::optional<std::string> userMessage;
};

}  // namespace

TEST(ModelFailure, MapsEachErrorToItsCause) {
    const Platform::DecodingError decoding(Platform::DecodingError::Kind::typeMismatch, Platform::CodingPath("cause"),
                                           "Expected a string");
    using G = Platform::GenerationErrorCase;
    using L = Platform::LanguageModelErrorCase;
    const auto generation = [](G kind) { return std::make_exception_ptr(Platform::GenerationError(kind)); };
    const auto languageModel = [](L kind) { return std::make_exception_ptr(Platform::LanguageModelError(kind)); };
    const Mapping table[] = {
        {"unavailable", std::make_exception_ptr(ModelError::unavailable("m")), "unavailable", "m"},
        {"invalid cognition", std::make_exception_ptr(ModelError::invalidResponse("Invalid cognition")),
         "validation.unknown", std::nullopt},
        {"any invalid response", std::make_exception_ptr(ModelError::invalidResponse("whatever")), "validation.unknown",
         std::nullopt},
        {"timed out", std::make_exception_ptr(ModelError::timedOut()), "timeout", std::nullopt},
        {"cancelled", std::make_exception_ptr(Platform::CancellationError()), "cancelled", std::nullopt},
        {"worker exit", std::make_exception_ptr(WorkerFailure::exit(1)), "worker.exit.1", std::nullopt},
        {"worker missing", std::make_exception_ptr(WorkerFailure::missing()), "worker.missing", std::nullopt},
        {"decoding", std::make_exception_ptr(decoding), "unknown", std::nullopt},
        {"foreign", std::make_exception_ptr(std::runtime_error("boom")), "unknown", std::nullopt},
        {"exceededContextWindowSize", generation(G::exceededContextWindowSize), "contextSizeExceeded", std::nullopt},
        {"assetsUnavailable", generation(G::assetsUnavailable), "assetsUnavailable", std::nullopt},
        {"guardrailViolation", generation(G::guardrailViolation), "guardrailViolation", std::nullopt},
        {"unsupportedGuide", generation(G::unsupportedGuide), "unsupportedGuide", std::nullopt},
        {"unsupportedLanguageOrLocale", generation(G::unsupportedLanguageOrLocale), "unsupportedLanguageOrLocale",
         std::nullopt},
        {"decodingFailure", generation(G::decodingFailure), "decodingFailure", std::nullopt},
        {"rateLimited", generation(G::rateLimited), "rateLimited", std::nullopt},
        {"concurrentRequests", generation(G::concurrentRequests), "concurrentRequests", std::nullopt},
        {"refusal", generation(G::refusal), "refusal", std::nullopt},
        {"other generation error", generation(G::other), "unknownGenerationError", std::nullopt},
        {"newer contextSizeExceeded", languageModel(L::contextSizeExceeded), "contextSizeExceeded", std::nullopt},
        {"newer rateLimited", languageModel(L::rateLimited), "rateLimited", std::nullopt},
        {"newer guardrailViolation", languageModel(L::guardrailViolation), "guardrailViolation", std::nullopt},
        {"newer refusal", languageModel(L::refusal), "refusal", std::nullopt},
        {"newer unsupportedCapability", languageModel(L::unsupportedCapability), "unsupportedCapability", std::nullopt},
        {"newer unsupportedTranscriptContent", languageModel(L::unsupportedTranscriptContent),
         "unsupportedTranscriptContent", std::nullopt},
        {"newer unsupportedGenerationGuide", languageModel(L::unsupportedGenerationGuide), "unsupportedGuide",
         std::nullopt},
        {"newer unsupportedLanguageOrLocale", languageModel(L::unsupportedLanguageOrLocale),
         "unsupportedLanguageOrLocale", std::nullopt},
        {"newer timeout", languageModel(L::timeout), "timeout", std::nullopt},
        {"other newer error", languageModel(L::other), "unknownGenerationError", std::nullopt},
    };
    for (const Mapping& row : table) {
        SCOPED_TRACE(row.name);
        const ModelFailure failure = ModelFailure::from(row.error);
        EXPECT_EQ(failure.cause(), row.cause);
        EXPECT_EQ(failure.userMessage(), row.userMessage);
        EXPECT_EQ(failure.identities(), ErrorIdentity::chain(row.error));
        EXPECT_TRUE(failure.metrics().empty());
    }
}

TEST(ModelFailure, IdentitiesOfTheSystemsOwnErrors) {
    EXPECT_EQ(ModelFailure::from(std::make_exception_ptr(ModelError::unavailable("m"))).identities(),
              (Identities{{"Intelligence.ModelError", 0}}));
    EXPECT_EQ(ModelFailure::from(std::make_exception_ptr(WorkerFailure::exit(1))).identities(),
              (Identities{{"Intelligence.WorkerFailure", 2}}));
    const Platform::DecodingError decoding(Platform::DecodingError::Kind::typeMismatch, Platform::CodingPath(), "x");
    EXPECT_EQ(ModelFailure::from(decoding).identities(), (Identities{{"Platform.DecodingError", 1}}));
}

TEST(ModelFailure, AFailurePassesThroughUnchanged) {
    const ModelFailure original({.cause = "worker.exit.3",
                                 .identities = {{"Intelligence.WorkerFailure", 2}},
                                 .metrics = {{"promptBytes", 175}},
                                 .userMessage = "Try again"});
    EXPECT_EQ(ModelFailure::from(std::make_exception_ptr(original)), original);
    EXPECT_EQ(ModelFailure::from(static_cast<const Platform::Error&>(original)), original);
}

TEST(ModelFailure, Summary) {
    EXPECT_EQ(ModelFailure::from(ModelError::timedOut()).summary(), "timeout (Intelligence.ModelError 2)");
    EXPECT_EQ(ModelFailure({.cause = "timeout"}).summary(), "timeout ()");
    const ModelFailure chained({.cause = "unknown", .identities = {{"A", 1}, {"B", 2}}});
    EXPECT_EQ(chained.summary(), "unknown (A 1 \u2192 B 2)");
}

TEST(ModelFailure, JsonForm) {
    const ModelFailure plain({.cause = "timeout", .identities = {{"Intelligence.ModelError", 2}}});
    const nlohmann::json json = plain.toJson();
    EXPECT_EQ(json, Platform::Json::parse(
                        R"({"cause":"timeout","identities":[{"domain":"Intelligence.ModelError","code":2}],"metrics":{}})"));
    EXPECT_EQ(ModelFailure::fromJson(json), plain);

    const ModelFailure full({.cause = "notEnabled", .metrics = {{"promptBytes", 175}}, .userMessage = "Turn it on"});
    EXPECT_EQ(Platform::Json::dump(full.toJson()),
              R"({"cause":"notEnabled","identities":[],"metrics":{"promptBytes":175},"userMessage":"Turn it on"})");
    EXPECT_EQ(ModelFailure::fromJson(full.toJson()), full);

    for (const char* bad : {R"({"cause":"timeout","identities":[]})", R"({"identities":[],"metrics":{}})",
                            R"({"cause":"timeout","metrics":{}})", R"({"cause":"timeout","identities":[],"metrics":[]})",
                            R"({"cause":"timeout","identities":[],"metrics":{"promptBytes":1.5}})",
                            R"({"cause":"timeout","identities":[],"metrics":{},"userMessage":3})"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(ModelFailure::fromJson(Platform::Json::parse(bad)), Platform::DecodingError);
    }
}
