#include "Platform/LocalModelServer/ChatCompletion.hpp"

#include "Platform/Foundation/Json.hpp"
#include "Platform/LanguageModel/LanguageModelErrors.hpp"

#include <gtest/gtest.h>

#include <variant>

namespace ChatCompletion = Platform::ChatCompletion;
using Platform::GenerationErrorCase;
using Platform::GenerationSchema;
using Property = Platform::GenerationSchema::Property;

namespace {

const GenerationSchema demandSchema{
    .properties = {Property{.name = "demand",
                            .description = "Cognitive demand",
                            .type = Property::Type::string,
                            .anyOf = {"demanding", "shallow", "unknown"}},
                   Property{.name = "confidence", .description = "Confidence from zero to one", .type = Property::Type::number}},
};

std::string body(const std::string& content) {
    nlohmann::json message = {{"role", "assistant"}, {"content", content}};
    return nlohmann::json({{"choices", nlohmann::json::array({{{"index", 0}, {"message", message}}})}}).dump();
}

// The error kind the call threw, as "GenerationError <case>" or "LanguageModelError <case>".
template <class Call>
std::string errorOf(Call call) {
    try {
        call();
    } catch (const Platform::GenerationError& error) {
        return "GenerationError " + std::string(Platform::Json::enumText(error.kind()));
    } catch (const Platform::LanguageModelError& error) {
        return "LanguageModelError " + std::string(Platform::Json::enumText(error.kind()));
    } catch (...) {
        return "other error";
    }
    return "none";
}

}  // namespace

TEST(ChatCompletion, RequestBodyAsksForTheSchemaInPropertyOrder) {
    const std::string text = ChatCompletion::requestBody({.model = "qwen",
                                                          .instructions = "Classify.",
                                                          .prompt = "[{\"app\":\"Editor\"}]",
                                                          .schema = demandSchema,
                                                          .includeSchemaInPrompt = true,
                                                          .options = {.temperature = 0.0, .maximumResponseTokens = 80}});
    const std::string schema =
        R"({"type":"object","properties":{"demand":{"type":"string","description":"Cognitive demand","enum":["demanding","shallow","unknown"]},)"
        R"("confidence":{"type":"number","description":"Confidence from zero to one"}},"required":["demand","confidence"],"additionalProperties":false})";
    EXPECT_EQ(ChatCompletion::jsonSchema(demandSchema), schema);
    EXPECT_NE(text.find(R"("response_format":{"type":"json_schema","json_schema":{"name":"answer","strict":true,"schema":)" + schema),
              std::string::npos)
        << text;
    const nlohmann::json parsed = Platform::Json::parse(text);
    EXPECT_EQ(parsed["model"], "qwen");
    EXPECT_EQ(parsed["temperature"], 0);
    EXPECT_EQ(parsed["max_tokens"], 80);
    EXPECT_EQ(parsed["messages"][0]["role"], "system");
    EXPECT_EQ(parsed["messages"][0]["content"], "Classify.\n\n" + schema);
    EXPECT_EQ(parsed["messages"][1]["role"], "user");
    EXPECT_EQ(parsed["messages"][1]["content"], "[{\"app\":\"Editor\"}]");

    const nlohmann::json plain = Platform::Json::parse(ChatCompletion::requestBody(
        {.model = "qwen", .instructions = "Classify.", .prompt = "p", .schema = demandSchema, .options = {}}));
    EXPECT_EQ(plain["messages"][0]["content"], "Classify.");
    EXPECT_FALSE(plain.contains("temperature"));
    EXPECT_FALSE(plain.contains("max_tokens"));
    const nlohmann::json greedy = Platform::Json::parse(ChatCompletion::requestBody(
        {.model = "qwen", .prompt = "p", .schema = demandSchema, .options = {.sampling = Platform::GenerationOptions::Sampling::greedy}}));
    EXPECT_EQ(greedy["temperature"], 0);
}

TEST(ChatCompletion, AnswersAreCheckedAgainstTheSchema) {
    struct Case {
        const char* name;
        std::string body;
        std::string error;  // "none" for an answer that fits
    };
    const std::string decoding = "GenerationError decodingFailure";
    const Case cases[] = {
        {"valid", body(R"({"demand":"demanding","confidence":0.9})"), "none"},
        {"valid, other order, integer number", body(R"({"confidence":1,"demand":"shallow"})"), "none"},
        {"missing property", body(R"({"demand":"demanding"})"), decoding},
        {"extra property", body(R"({"demand":"demanding","confidence":0.9,"why":"x"})"), decoding},
        {"wrong type of text", body(R"({"demand":1,"confidence":0.9})"), decoding},
        {"wrong type of number", body(R"({"demand":"demanding","confidence":"0.9"})"), decoding},
        {"unlisted value", body(R"({"demand":"maybe","confidence":0.9})"), decoding},
        {"content not JSON", body("demanding, 0.9"), decoding},
        {"content an array", body(R"(["demanding",0.9])"), decoding},
        {"content in a code fence", body("```json\n{\"demand\":\"demanding\",\"confidence\":0.9}\n```"), decoding},
        {"duplicate key", body(R"({"demand":"demanding","demand":"shallow","confidence":0.9})"), decoding},
        {"body not JSON", "<html>", decoding},
        {"no choices", R"({"choices":[]})", decoding},
        {"null content", R"({"choices":[{"message":{"role":"assistant","content":null}}]})", decoding},
        {"refusal", R"({"choices":[{"message":{"role":"assistant","content":null,"refusal":"I can't help"}}]})",
         "GenerationError refusal"},
        {"null refusal with content", R"({"choices":[{"message":{"content":"{\"demand\":\"shallow\",\"confidence\":0.8}","refusal":null}}]})",
         "none"},
    };
    for (const Case& c : cases) {
        const std::string error = errorOf([&] { (void)ChatCompletion::decodeAnswer(c.body, demandSchema); });
        EXPECT_EQ(error, c.error) << c.name;
    }
    const auto answer = ChatCompletion::decodeAnswer(body(R"({"demand":"demanding","confidence":0.9})"), demandSchema);
    EXPECT_EQ(answer.text("demand"), "demanding");
    EXPECT_EQ(answer.number("confidence"), 0.9);
}

TEST(ChatCompletion, FailuresOfTheExchange) {
    using T = ChatCompletion::TransferFailure;
    struct Case {
        T transfer;
        long status;
        std::string body;
        std::string error;
    };
    const Case cases[] = {
        {T::none, 429, "", "GenerationError rateLimited"},
        {T::none, 400, R"({"error":{"message":"the request exceeds the available context size"}})",
         "GenerationError exceededContextWindowSize"},
        {T::none, 400, R"({"error":{"code":"context_length_exceeded"}})", "GenerationError exceededContextWindowSize"},
        {T::none, 400, R"({"error":"bad grammar"})", "GenerationError other"},
        {T::none, 503, R"({"error":"loading model"})", "GenerationError assetsUnavailable"},
        {T::none, 500, "", "GenerationError other"},
        {T::none, 302, "", "GenerationError other"},
        {T::notConnected, 0, "", "GenerationError assetsUnavailable"},
        {T::dropped, 0, "", "GenerationError assetsUnavailable"},
        {T::timedOut, 0, "", "LanguageModelError timeout"},
        {T::tooLarge, 200, "", "GenerationError decodingFailure"},
        {T::other, 0, "", "GenerationError other"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(errorOf([&] { std::rethrow_exception(ChatCompletion::failure(c.transfer, c.status, c.body)); }), c.error)
            << c.status << " " << static_cast<int>(c.transfer);
    }
}

TEST(ChatCompletion, ModelLists) {
    struct Case {
        std::string body;
        bool listed;
    };
    const Case cases[] = {
        {R"({"object":"list","data":[{"id":"other"},{"id":"qwen","object":"model"}]})", true},
        {R"({"data":[{"id":"Qwen"}]})", false},
        {R"({"data":[]})", false},
        {R"({"data":{"id":"qwen"}})", false},
        {R"({"models":[{"id":"qwen"}]})", false},
        {R"({"data":["qwen"]})", false},
        {"not json", false},
    };
    for (const Case& c : cases) EXPECT_EQ(ChatCompletion::listsModel(c.body, "qwen"), c.listed) << c.body;
}
