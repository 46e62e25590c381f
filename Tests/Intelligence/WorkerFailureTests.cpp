#include "Intelligence/WorkerFailure.hpp"

#include "Localization/Localization.hpp"
#include "Platform/Foundation/Error.hpp"
#include "Platform/Foundation/Json.hpp"
#include "Localization/PreferenceScope.hpp"

#include <gtest/gtest.h>

using Domain::ErrorIdentity;
using Intelligence::WorkerFailure;
using Decoding = WorkerFailure::Decoding;

namespace {

const ErrorIdentity posix2{Platform::posixErrorDomain, 2};

}  // namespace

TEST(WorkerFailure, CodesNamesAndJsonOfEveryCase) {
    struct Case {
        WorkerFailure failure;
        std::int64_t code;
        std::string name;
        std::string json;
    };
    const Case cases[] = {
        {WorkerFailure::launch({}), 0, "worker.launch:", R"({"launch":{"_0":[]}})"},
        {WorkerFailure::launch({posix2}), 0, "worker.launch:NSPOSIXErrorDomain 2",
         R"({"launch":{"_0":[{"code":2,"domain":"NSPOSIXErrorDomain"}]}})"},
        {WorkerFailure::communication({{"A", 1}, {"B", -2}}), 1, "worker.communication:A 1 \u2192 B -2",
         R"({"communication":{"_0":[{"code":1,"domain":"A"},{"code":-2,"domain":"B"}]}})"},
        {WorkerFailure::exit(74), 2, "worker.exit.74", R"({"exit":{"_0":74}})"},
        {WorkerFailure::exit(-1), 2, "worker.exit.-1", R"({"exit":{"_0":-1}})"},
        {WorkerFailure::signal(11), 3, "worker.signal.11", R"({"signal":{"_0":11}})"},
        {WorkerFailure::request(Decoding::unknown({{"D", 1}})), 4, "worker.request.unknown:D 1",
         R"({"request":{"_0":{"unknown":{"_0":[{"code":1,"domain":"D"}]}}}})"},
        {WorkerFailure::request(Decoding::typeMismatch()), 4, "worker.request.typeMismatch",
         R"({"request":{"_0":{"typeMismatch":{}}}})"},
        {WorkerFailure::response(Decoding::corrupted()), 5, "worker.response.corrupted",
         R"({"response":{"_0":{"corrupted":{}}}})"},
        {WorkerFailure::response(Decoding::missingField()), 5, "worker.response.missingField",
         R"({"response":{"_0":{"missingField":{}}}})"},
        {WorkerFailure::response(Decoding::missingValue()), 5, "worker.response.missingValue",
         R"({"response":{"_0":{"missingValue":{}}}})"},
        {WorkerFailure::missing(), 6, "worker.missing", R"({"missing":{}})"},
        {WorkerFailure::unexpectedOperation(), 7, "worker.unexpectedOperation", R"({"unexpectedOperation":{}})"},
        {WorkerFailure::requestTooLarge(), 8, "worker.requestTooLarge", R"({"requestTooLarge":{}})"},
        {WorkerFailure::responseTooLarge(), 9, "worker.responseTooLarge", R"({"responseTooLarge":{}})"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ErrorIdentity::chain(c.failure),
                  (std::vector<ErrorIdentity>{{"Intelligence.WorkerFailure", c.code}}))
            << c.name;
        EXPECT_EQ(c.failure.name(), c.name);
        EXPECT_EQ(Platform::Json::dump(c.failure.toJson()), c.json) << c.name;
        EXPECT_EQ(WorkerFailure::fromJson(Platform::Json::parse(c.json)), c.failure) << c.name;
    }
}

TEST(WorkerFailure, ReadingNeedsExactlyOneKnownCaseKey) {
    // Keys that name no case are ignored.
    EXPECT_EQ(WorkerFailure::fromJson(Platform::Json::parse(R"({"note":1,"exit":{"_0":74,"_1":0}})")),
              WorkerFailure::exit(74));
    const char* typeMismatches[] = {
        R"({"exit":{"_0":74},"missing":{}})",
        R"({})",
        R"({"exited":{"_0":74}})",
        R"({"response":{"_0":{"corrupted":{},"typeMismatch":{}}}})",
        R"({"response":{"_0":{}}})",
    };
    for (const char* text : typeMismatches) {
        try {
            (void)WorkerFailure::fromJson(Platform::Json::parse(text));
            ADD_FAILURE() << "read " << text;
        } catch (const Platform::DecodingError& error) {
            EXPECT_EQ(error.kind(), Platform::DecodingError::Kind::typeMismatch) << text;
            EXPECT_EQ(error.description(), "Invalid number of keys found, expected one.") << text;
        }
    }
    // A case without its value, or with a value of the wrong type, fails too.
    EXPECT_THROW((void)WorkerFailure::fromJson(Platform::Json::parse(R"({"exit":{}})")), Platform::DecodingError);
    EXPECT_THROW((void)WorkerFailure::fromJson(Platform::Json::parse(R"({"signal":{"_0":"11"}})")),
                 Platform::DecodingError);
    EXPECT_THROW((void)WorkerFailure::fromJson(Platform::Json::parse(R"({"exit":{"_0":4294967296}})")),
                 Platform::DecodingError);
}

TEST(WorkerFailure, EnglishReasons) {
    LanguageScope english(Localization::Language::english);
    struct Case {
        WorkerFailure failure;
        std::string reason;
    };
    const Case cases[] = {
        {WorkerFailure::missing(), "The model helper is missing"},
        {WorkerFailure::launch({posix2}), "The model helper failed to start (NSPOSIXErrorDomain 2)"},
        {WorkerFailure::communication({{"A", 32}}), "Communication with the model helper failed (A 32)"},
        {WorkerFailure::exit(74), "The model helper exited abnormally (code 74)"},
        {WorkerFailure::signal(11), "The model helper was terminated by a signal (11)"},
        {WorkerFailure::request(Decoding::typeMismatch()),
         "The model helper received invalid data\uFF08Data type mismatch\uFF09"},
        {WorkerFailure::response(Decoding::unknown({{"D", 1}})),
         "The model helper returned invalid data\uFF08Unclassified error (D 1)\uFF09"},
        {WorkerFailure::response(Decoding::missingField()),
         "The model helper returned invalid data\uFF08A required data field is missing\uFF09"},
        {WorkerFailure::response(Decoding::missingValue()),
         "The model helper returned invalid data\uFF08A required data value is missing\uFF09"},
        {WorkerFailure::response(Decoding::corrupted()),
         "The model helper returned invalid data\uFF08Data is corrupted or has an invalid format\uFF09"},
        {WorkerFailure::unexpectedOperation(), "The model helper returned the wrong operation type"},
        {WorkerFailure::requestTooLarge(), "The data sent to the model helper is too large"},
        {WorkerFailure::responseTooLarge(), "The data returned by the model helper is too large"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.failure.reason(), c.reason) << c.failure.name();
}

TEST(WorkerFailure, ChineseReasonsKeepTheFullWidthParentheses) {
    LanguageScope chinese(Localization::Language::simplifiedChinese);
    EXPECT_EQ(WorkerFailure::request(Decoding::typeMismatch()).reason(), "模型辅助进程收到的数据无效（数据类型不匹配）");
    EXPECT_EQ(WorkerFailure::exit(74).reason(), "模型辅助进程异常退出（代码 74）");
}
