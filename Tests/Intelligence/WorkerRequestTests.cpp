#include "Intelligence/WorkerRequest.hpp"

#include "Platform/Foundation/CodingError.hpp"
#include "Platform/Foundation/Json.hpp"

#include <gtest/gtest.h>

#include <cstring>

using Domain::FocusInput;
using Intelligence::WorkerRequest;
using Localization::Language;

namespace {
namespace workerRequestTests {

FocusInput::Context editorContext() {
    return FocusInput::Context({.frameID = 7,
                                .at = Platform::Instant(786000000.5),
                                .app = "Editor",
                                .title = "main.cpp",
                                .excerpt = "int main() {}",
                                .interactions = {"typed"},
                                .revision = 2,
                                .materialID = "m1",
                                .validThrough = Platform::Instant(786000006)});
}

constexpr const char* editorJson =
    R"({"app":"Editor","at":786000000.5,"excerpt":"int main() {}","frameID":7,"interactions":["typed"],)"
    R"("materialID":"m1","revision":2,"title":"main.cpp","validThrough":786000006.0})";

// The error a decoding of `text` fails with, as "<kind code> <description>".
std::string decodingFailure(const std::string& text) {
    try {
        WorkerRequest::fromJson(Platform::Json::parse(text));
    } catch (const Platform::DecodingError& error) {
        return std::to_string(error.code()) + " " + error.description();
    }
    return "decoded";
}

TEST(WorkerRequest, Goldens) {
    const WorkerRequest relation{.language = Language::english,
                                 .operation = WorkerRequest::Relation{editorContext(), editorContext()}};
    const std::string relationText = Platform::Json::dump(relation.toJson());
    EXPECT_EQ(relationText, std::string(R"({"language":"en","operation":{"relation":{"_0":)") + editorJson +
                                R"(,"_1":)" + editorJson + "}}}");
    EXPECT_EQ(WorkerRequest::fromJson(Platform::Json::parse(relationText)), relation);

    const WorkerRequest cognition{
        .language = Language::brazilianPortuguese,
        .operation = WorkerRequest::Cognition{{.cutoff = Platform::Instant(786000001.25), .generation = 3,
                                               .contexts = {editorContext()}}}};
    const std::string cognitionText = Platform::Json::dump(cognition.toJson());
    EXPECT_EQ(cognitionText, std::string(R"({"language":"pt-BR","operation":{"cognition":{"_0":{"contexts":[)") +
                                 editorJson + R"(],"cutoff":786000001.25,"generation":3}}}})");
    EXPECT_EQ(WorkerRequest::fromJson(Platform::Json::parse(cognitionText)), cognition);
}

TEST(WorkerRequest, InstantsAreSecondsSince2001AndReadBackBitExact) {
    const std::string text = Platform::Json::dump(nlohmann::json::array({editorContext().toJson()}));
    EXPECT_EQ(text.size(), 175u);
    const auto read = FocusInput::Context::fromJson(Platform::Json::parse(text)[0]);
    const double expected = 786000000.5;
    EXPECT_EQ(std::memcmp(&read.at.secondsSinceReference, &expected, sizeof expected), 0);
    EXPECT_EQ(read, editorContext());
}

TEST(WorkerRequest, OptionalContextMembersAndExtraMembers) {
    const std::string context = editorJson;
    const std::string withGap = context.substr(0, context.size() - 1) + R"(,"gap":"restart","taskID":"t1","x":1})";
    const auto request = [](const std::string& operation, const std::string& extra = "") {
        return R"({"language":"fr",)" + extra + R"("operation":)" + operation + "}";
    };
    const WorkerRequest plain = WorkerRequest::fromJson(
        Platform::Json::parse(request(R"({"relation":{"_0":)" + context + R"(,"_1":)" + withGap + "}}")));
    const auto& relation = std::get<WorkerRequest::Relation>(plain.operation);
    EXPECT_EQ(plain.language, Language::french);
    EXPECT_EQ(relation.anchor.taskID, std::nullopt);
    EXPECT_EQ(relation.anchor.gap, std::nullopt);
    EXPECT_EQ(relation.current.gap, "restart");
    EXPECT_EQ(relation.current.taskID, "t1");

    // Members that name no case, beside the case key, inside it and at the top, are ignored.
    const WorkerRequest extra = WorkerRequest::fromJson(Platform::Json::parse(
        request(R"({"note":{},"relation":{"_0":)" + context + R"(,"_1":)" + withGap + R"(,"_2":0}})", R"("v":2,)")));
    EXPECT_EQ(extra, plain);
}

TEST(WorkerRequest, RefusesWhatIsNotARequest) {
    const std::string context = editorJson;
    const std::string twoKeys = "1 Invalid number of keys found, expected one.";
    const std::pair<std::string, std::string> cases[] = {
        {R"({"language":"en","operation":{"cognition":{"_0":{"contexts":[],"cutoff":0,"generation":0}},"relation":{}}})",
         twoKeys},
        {R"({"language":"en","operation":{"other":{}}})", twoKeys},
        {R"({"language":"en","operation":{}})", twoKeys},
        {R"({"language":"xx","operation":{"relation":{"_0":)" + context + R"(,"_1":)" + context + "}}}", ""},
        {R"({"operation":{"relation":{"_0":)" + context + R"(,"_1":)" + context + "}}}", ""},
        {R"({"language":"en"})", ""},
        {R"({"language":"en","operation":{"relation":{"_0":)" + context + "}}}", ""},
        {R"({"language":"en","operation":{"cognition":{"_0":{"contexts":[{}],"cutoff":0,"generation":0}}}})", ""},
        {R"({"language":"en","operation":{"cognition":{"_0":{"contexts":[],"cutoff":"0","generation":0}}}})", ""},
        {R"({"language":"en","operation":{"cognition":[]}})", ""},
        {"[]", ""},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        const std::string failure = decodingFailure(text);
        EXPECT_NE(failure, "decoded");
        if (!expected.empty()) {
            EXPECT_EQ(failure, expected);
        }
    }
}

}  // namespace workerRequestTests
}  // namespace
