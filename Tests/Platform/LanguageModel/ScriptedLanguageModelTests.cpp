#include "Support/ScriptedLanguageModel.hpp"

#include "Platform/Foundation/CodingError.hpp"
#include "Platform/Foundation/Json.hpp"
#include "Platform/LanguageModel/UnavailableLanguageModel.hpp"

#include <asio/co_spawn.hpp>
#include <asio/io_context.hpp>

#include <gtest/gtest.h>

using Platform::GeneratedContent;
using Platform::GenerationErrorCase;
using Platform::GenerationOptions;
using Platform::GenerationSchema;
using Platform::LanguageModel;
using Platform::LanguageModelErrorCase;
using Platform::ScriptedLanguageModel;

namespace {

template <class T>
T runToEnd(Platform::Awaitable<T> operation) {
    asio::io_context io;
    std::optional<T> result;
    std::exception_ptr failure;
    asio::co_spawn(io, std::move(operation), [&](std::exception_ptr error, T value) {
        failure = error;
        if (!error) result = std::move(value);
    });
    io.run();
    if (failure) std::rethrow_exception(failure);
    return std::move(*result);
}

GeneratedContent answer(std::string demand) { return GeneratedContent({{"demand", std::move(demand)}, {"confidence", 0.5}}); }

GeneratedContent ask(LanguageModel& model, std::string prompt) {
    auto session = model.openSession("instructions");
    auto responding = session->respond(std::move(prompt), GenerationSchema{}, true, GenerationOptions{});
    return runToEnd(std::move(responding));
}

// The domain and code of what `body` threw.
template <class Body>
std::pair<std::string, std::int64_t> thrown(Body&& body) {
    try {
        body();
    } catch (const Platform::Error& error) {
        return {error.domain(), error.code()};
    }
    return {"nothing thrown", 0};
}

}  // namespace

TEST(ScriptedLanguageModel, PicksRepliesByPromptTextElseInOrder) {
    ScriptedLanguageModel model(LanguageModel::Availability::available,
                                {
                                    {.outcome = answer("first")},
                                    {.promptContains = "main.cpp", .outcome = answer("editor")},
                                    {.outcome = answer("second")},
                                });
    EXPECT_EQ(ask(model, "notes").text("demand"), "first");
    // A reply picked by its text answers as often as it is asked and leaves the ordered ones alone.
    EXPECT_EQ(ask(model, "[\"main.cpp\"]").text("demand"), "editor");
    EXPECT_EQ(ask(model, "main.cpp again").text("demand"), "editor");
    EXPECT_EQ(ask(model, "notes").text("demand"), "second");
    EXPECT_EQ(thrown([&] { ask(model, "notes"); }), (std::pair<std::string, std::int64_t>{"Platform.ScriptedLanguageModel", 1}));
}

TEST(ScriptedLanguageModel, ThrowsTheScriptedErrors) {
    ScriptedLanguageModel model(LanguageModel::Availability::available,
                                {{.outcome = GenerationErrorCase::refusal}, {.outcome = LanguageModelErrorCase::timeout}});
    EXPECT_EQ(thrown([&] { ask(model, "a"); }), (std::pair<std::string, std::int64_t>{"Platform.GenerationError", 8}));
    EXPECT_EQ(thrown([&] { ask(model, "b"); }), (std::pair<std::string, std::int64_t>{"Platform.LanguageModelError", 8}));
}

TEST(ScriptedLanguageModel, ReadsItsScriptFromJson) {
    const auto model = ScriptedLanguageModel::fromScript(Platform::Json::parse(R"({
        "availability": "modelNotReady",
        "replies": [{"promptContains": "x", "content": {"demand": "demanding", "confidence": 0.9}},
                    {"generationError": "guardrailViolation"},
                    {"languageModelError": "unsupportedGenerationGuide"}]})"));
    EXPECT_EQ(model->availability(), LanguageModel::Availability::modelNotReady);
    EXPECT_EQ(ask(*model, "x"), GeneratedContent({{"demand", "demanding"}, {"confidence", 0.9}}));
    EXPECT_EQ(thrown([&] { ask(*model, "y"); }), (std::pair<std::string, std::int64_t>{"Platform.GenerationError", 2}));
    EXPECT_EQ(thrown([&] { ask(*model, "z"); }), (std::pair<std::string, std::int64_t>{"Platform.LanguageModelError", 6}));

    const auto defaults = ScriptedLanguageModel::fromScript(Platform::Json::parse("{}"));
    EXPECT_EQ(defaults->availability(), LanguageModel::Availability::available);

    for (const char* script : {R"({"replies": [{"promptContains": "x"}]})",
                               R"({"replies": [{"content": {}, "generationError": "refusal"}]})",
                               R"({"replies": [{"generationError": "melted"}]})",
                               R"({"replies": [{"content": {"demand": ["a"]}}]})",
                               R"({"availability": "sometimes"})"}) {
        SCOPED_TRACE(script);
        EXPECT_THROW(ScriptedLanguageModel::fromScript(Platform::Json::parse(script)), Platform::DecodingError);
    }
}

TEST(ScriptedLanguageModel, RecordsEveryCallInOrder) {
    ScriptedLanguageModel model(LanguageModel::Availability::notEnabled, {{.outcome = answer("unknown")}});
    EXPECT_EQ(model.availability(), LanguageModel::Availability::notEnabled);
    auto session = model.openSession("Be brief.");
    const GenerationSchema schema{
        .properties = {{.name = "demand", .description = "Demand", .anyOf = {"a", "b"}},
                       {.name = "confidence", .type = GenerationSchema::Property::Type::number}}};
    const GenerationOptions options{.temperature = 0.0, .maximumResponseTokens = 80};
    auto responding = session->respond("[1]", schema, true, options);
    runToEnd(std::move(responding));

    EXPECT_EQ(model.record(), Platform::Json::parse(R"([
        {"call": "availability", "answer": "notEnabled"},
        {"call": "openSession", "instructions": "Be brief."},
        {"call": "respond", "prompt": "[1]", "includeSchemaInPrompt": true,
         "schema": {"properties": [{"name": "demand", "description": "Demand", "type": "string", "anyOf": ["a", "b"]},
                                   {"name": "confidence", "type": "number", "anyOf": []}]},
         "options": {"sampling": "default", "temperature": 0.0, "maximumResponseTokens": 80}}])"));
    // What was recorded reads back as what was sent.
    EXPECT_EQ(GenerationSchema::fromJson(model.record()[2]["schema"]), schema);
    EXPECT_EQ(GenerationOptions::fromJson(model.record()[2]["options"]), options);
}

TEST(GeneratedContent, AValueOfTheWrongShapeIsADecodingFailure) {
    const GeneratedContent content({{"demand", "shallow"}, {"confidence", 0.25}});
    EXPECT_EQ(content.text("demand"), "shallow");
    EXPECT_EQ(content.number("confidence"), 0.25);
    const std::pair<std::string, std::int64_t> decodingFailure{"Platform.GenerationError", 5};
    EXPECT_EQ(thrown([&] { content.text("confidence"); }), decodingFailure);
    EXPECT_EQ(thrown([&] { content.number("demand"); }), decodingFailure);
    EXPECT_EQ(thrown([&] { content.text("classification"); }), decodingFailure);
}

TEST(UnavailableLanguageModel, IsTheDefaultAndNeverServes) {
    EXPECT_EQ(LanguageModel::configured()->availability(), LanguageModel::Availability::notEnabled);
    Platform::UnavailableLanguageModel model;
    EXPECT_EQ(thrown([&] { ask(model, "[]"); }), (std::pair<std::string, std::int64_t>{"Platform.GenerationError", 1}));

    const auto scripted = std::make_shared<ScriptedLanguageModel>();
    LanguageModel::install(scripted);
    EXPECT_EQ(LanguageModel::configured(), scripted);
    LanguageModel::install(nullptr);
    EXPECT_EQ(LanguageModel::configured()->availability(), LanguageModel::Availability::notEnabled);
}
