// The worker as the application meets it: TolviModel and its scripted twin run as real child
// processes, fed a request on standard input and read to the end of standard output.

#include "Intelligence/ModelWorker.hpp"

#include "Intelligence/ModelFailurePrinting.hpp"
#include "Intelligence/WorkerProcess.hpp"
#include "Intelligence/WorkerRequest.hpp"
#include "Intelligence/WorkerResponse.hpp"
#include "Localization/Localized.hpp"
#include "Platform/Foundation/Json.hpp"
#include "Platform/Process/ChildProcess.hpp"
#include "Support/BuildPaths.hpp"

#include <asio/co_spawn.hpp>
#include <asio/io_context.hpp>
#include <asio/read.hpp>
#include <asio/redirect_error.hpp>
#include <asio/use_awaitable.hpp>
#include <asio/write.hpp>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <random>

using Domain::FocusInput;
using Intelligence::ModelFailure;
using Intelligence::WorkerRequest;
using Intelligence::WorkerResponse;
using Platform::Awaitable;
using Platform::Termination;
using Identities = std::vector<Domain::ErrorIdentity>;

namespace {
namespace modelWorkerTests {

constexpr const char* editorJson =
    R"({"app":"Editor","at":786000000.5,"excerpt":"int main() {}","frameID":7,"interactions":["typed"],)"
    R"("materialID":"m1","revision":2,"title":"main.cpp","validThrough":786000006.0})";
// The same context with a gap: no usable material.
constexpr const char* gapJson =
    R"({"app":"Editor","at":786000000.5,"excerpt":"int main() {}","frameID":8,"gap":"restart","interactions":[],)"
    R"("materialID":"m2","revision":1,"title":"main.cpp","validThrough":786000006.0})";

std::string cognitionRequest(const std::string& language, const std::string& contexts) {
    return R"({"language":")" + language + R"(","operation":{"cognition":{"_0":{"contexts":[)" + contexts +
           R"(],"cutoff":786000001.0,"generation":3}}}})";
}

std::string relationRequest(const std::string& language) {
    return R"({"language":")" + language + R"(","operation":{"relation":{"_0":)" + editorJson + R"(,"_1":)" +
           editorJson + "}}}";
}

struct Exchange {
    std::string executable;
    std::vector<std::string> environment;
    std::string input;
    bool closeInput = true;
    bool closeOutputFirst = false;
    // Called once the request has been written, before the answer is read.
    std::function<void(Platform::ChildProcess&)> whileRunning{};
};

struct Outcome {
    std::string output;
    Termination termination;
};

Awaitable<Outcome> exchange(Exchange e) {
    const Platform::Executor executor = co_await asio::this_coro::executor;
    Platform::ChildProcess child(executor, {.executable = e.executable, .environment = e.environment});
    std::error_code ignored;
    if (e.closeOutputFirst) child.output().close(ignored);
    co_await asio::async_write(child.input(), asio::buffer(e.input),
                               asio::redirect_error(asio::use_awaitable_t<Platform::Executor>(), ignored));
    if (e.closeInput) child.input().close(ignored);
    if (e.whileRunning) e.whileRunning(child);
    Outcome outcome;
    if (!e.closeOutputFirst) {
        std::error_code end;
        co_await asio::async_read(child.output(), asio::dynamic_buffer(outcome.output),
                                  asio::redirect_error(asio::use_awaitable_t<Platform::Executor>(), end));
        EXPECT_EQ(end, asio::error::eof);
    }
    outcome.termination = co_await child.wait();
    co_return outcome;
}

Outcome run(Exchange e) {
    asio::io_context io;
    std::optional<Outcome> result;
    std::exception_ptr failure;
    asio::co_spawn(io, exchange(std::move(e)), [&](std::exception_ptr error, Outcome value) {
        failure = error;
        if (!error) result = std::move(value);
    });
    io.run();
    if (failure) std::rethrow_exception(failure);
    return std::move(*result);
}

ModelFailure failureOf(const std::string& answer) {
    const WorkerResponse response = WorkerResponse::fromJson(Platform::Json::parse(answer));
    if (const auto* failure = std::get_if<ModelFailure>(&response.value)) return *failure;
    ADD_FAILURE() << "not a failure: " << answer;
    return ModelFailure({.cause = "none"});
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// A folder of its own for each test, for the script, the record, the log and the gate.
class ModelWorkerTest : public ::testing::Test {
protected:
    ModelWorkerTest() {
        folder_ = std::filesystem::temp_directory_path() /
                  ("model-worker-" + std::to_string(::getpid()) + "-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(folder_);
    }
    ~ModelWorkerTest() override { std::filesystem::remove_all(folder_); }

    std::vector<std::string> environment(std::optional<std::string> script = std::nullopt) const {
        std::vector<std::string> names = {"HOME=" + folder_.string(), "XDG_CONFIG_HOME=" + (folder_ / "config").string(),
                                          "LANG=en_US.UTF-8",
                                          "TOLVI_SCRIPTED_MODEL_RECORD=" + record().string(),
                                          "TOLVI_SCRIPTED_MODEL_LOG=" + log().string()};
        if (script) {
            std::ofstream(folder_ / "script.json") << *script;
            names.push_back("TOLVI_SCRIPTED_MODEL_SCRIPT=" + (folder_ / "script.json").string());
        }
        return names;
    }

    std::filesystem::path record() const { return folder_ / "record.json"; }
    std::filesystem::path log() const { return folder_ / "log.txt"; }
    std::filesystem::path folder_;
};

const char* const realWorker = BuildPaths::modelWorker();
const char* const scriptedWorker = BuildPaths::scriptedModelWorker();

TEST_F(ModelWorkerTest, AnswersEveryRequestItCannotReadWithAFailure) {
    const std::string unknownAnswer = R"({"cognition":{"_0":{"confidence":0.0,"demand":"unknown"}}})";
    const std::string padded = cognitionRequest("en", gapJson);
    std::string largest = padded;
    largest.resize(Intelligence::WorkerProcess::largestRequest, ' ');
    struct Case {
        const char* name;
        std::string input;
        std::string cause;  // empty: the unknown cognition answer
        Identities identities{};
    };
    const Case cases[] = {
        {"two case keys",
         R"({"language":"en","operation":{"cognition":{"_0":{}},"relation":{"_0":{},"_1":{}}}})",
         "unknown",
         {{"Platform.DecodingError", 1}}},
        {"no case key", R"({"language":"en","operation":{"judge":{}}})", "unknown", {{"Platform.DecodingError", 1}}},
        {"empty input", "", "unknown", {{"Platform.DecodingError", 3}}},
        {"not JSON", "{\"language\"", "unknown", {{"Platform.DecodingError", 3}}},
        {"unknown language", cognitionRequest("xx", editorJson), "unknown", {{"Platform.DecodingError", 3}}},
        {"extra members ignored",
         R"({"v":2,"language":"en","operation":{"x":1,"cognition":{"_1":0,"_0":{"contexts":[],"cutoff":0,"generation":0}}}})",
         ""},
        {"context with a gap keeps it", cognitionRequest("en", gapJson), ""},
        {"largest request", largest, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome outcome = run({.executable = realWorker, .environment = environment(), .input = c.input});
        EXPECT_EQ(outcome.termination, (Termination{false, 0}));
        if (c.cause.empty()) {
            EXPECT_EQ(outcome.output, unknownAnswer);
        } else {
            EXPECT_EQ(failureOf(outcome.output), ModelFailure({.cause = c.cause, .identities = c.identities}))
                << outcome.output;
        }
    }
}

TEST_F(ModelWorkerTest, StopsReadingPastTheLargestRequest) {
    // One byte past the limit, then more than a pipe holds, and the input is never closed: the
    // worker answers and ends without reading on, so the rest of the write fails.
    const std::string input(Intelligence::WorkerProcess::largestRequest + 1 + 200'000, ' ');
    const Outcome outcome =
        run({.executable = realWorker, .environment = environment(), .input = input, .closeInput = false});
    EXPECT_EQ(outcome.termination, (Termination{false, 0}));
    EXPECT_EQ(outcome.output,
              R"({"failure":{"_0":{"cause":"worker.requestTooLarge","identities":[{"code":8,"domain":"Intelligence.WorkerFailure"}],"metrics":{}}}})");
}

TEST_F(ModelWorkerTest, AClosedStandardOutputEndsWithStatus74) {
    for (const char* worker : {realWorker, scriptedWorker}) {
        SCOPED_TRACE(worker);
        const Outcome outcome = run({.executable = worker,
                                     .environment = environment(),
                                     .input = cognitionRequest("en", gapJson),
                                     .closeOutputFirst = true});
        EXPECT_EQ(outcome.termination, (Termination{false, 74}));
    }
}

TEST_F(ModelWorkerTest, WithoutAModelUsableMaterialFailsInTheRequestsLanguage) {
    for (const Localization::Language language : {Localization::Language::english, Localization::Language::french}) {
        const std::string code(language.rawValue());
        SCOPED_TRACE(code);
        const std::string message = Localization::text("请在系统设置中开启 Apple Intelligence", language);
        const std::pair<std::string, std::int64_t> cases[] = {
            {cognitionRequest(code, std::string(gapJson) + "," + editorJson),
             static_cast<std::int64_t>(std::strlen(gapJson) + std::strlen(editorJson) + 3)},
            {cognitionRequest(code, editorJson), 175},
            {relationRequest(code), 349},
        };
        for (const auto& [request, promptBytes] : cases) {
            const Outcome outcome = run({.executable = realWorker, .environment = environment(), .input = request});
            EXPECT_EQ(outcome.termination, (Termination{false, 0}));
            EXPECT_EQ(failureOf(outcome.output),
                      ModelFailure({.cause = "notEnabled", .metrics = {{"promptBytes", promptBytes}}, .userMessage = message}));
        }
    }
}

TEST_F(ModelWorkerTest, ScriptedWorkerAnswersAndRecords) {
    const std::string script = R"({"replies":[
        {"promptContains":"\"anchor\"","content":{"classification":"related","confidence":0.8}},
        {"promptContains":"\"content\":\"int main() {}\"","content":{"demand":"demanding","confidence":0.9}}]})";
    const Outcome cognition =
        run({.executable = scriptedWorker, .environment = environment(script), .input = cognitionRequest("en", editorJson)});
    EXPECT_EQ(cognition.termination, (Termination{false, 0}));
    EXPECT_EQ(cognition.output, R"({"cognition":{"_0":{"confidence":0.9,"demand":"demanding"}}})");
    const nlohmann::json calls = Platform::Json::parse(readFile(record()));
    ASSERT_EQ(calls.size(), 3u) << calls.dump();
    EXPECT_EQ(calls[2]["prompt"], R"([{"app":"Editor","title":"main.cpp","content":"int main() {}","interactions":["typed"]}])");

    const Outcome relation =
        run({.executable = scriptedWorker, .environment = environment(script), .input = relationRequest("en")});
    EXPECT_EQ(relation.output, R"({"relation":{"_0":{"confidence":0.8,"related":true}}})");
}

TEST_F(ModelWorkerTest, ScriptedFailuresArriveWhole) {
    struct Case {
        std::string script;
        std::string request;
        ModelFailure expected;
    };
    const Case cases[] = {
        {R"({"replies":[{"generationError":"refusal"}]})", cognitionRequest("en", editorJson),
         ModelFailure({.cause = "refusal", .identities = {{"Platform.GenerationError", 8}}, .metrics = {{"promptBytes", 175}}})},
        {R"({"replies":[{"languageModelError":"unsupportedGenerationGuide"}]})", relationRequest("en"),
         ModelFailure({.cause = "unsupportedGuide",
                       .identities = {{"Platform.LanguageModelError", 6}},
                       .metrics = {{"promptBytes", 349}}})},
        {R"({"replies":[{"content":{"demand":"maybe","confidence":0.9}}]})", cognitionRequest("en", editorJson),
         ModelFailure({.cause = "validation.unknown",
                       .identities = {{"Intelligence.ModelError", 1}},
                       .metrics = {{"promptBytes", 175}}})},
        {R"({"availability":"notEnabled"})", cognitionRequest("fr", editorJson),
         ModelFailure({.cause = "notEnabled",
                       .metrics = {{"promptBytes", 175}},
                       .userMessage = Localization::text("请在系统设置中开启 Apple Intelligence",
                                                         Localization::Language::french)})},
        {R"({"availability":"deviceNotEligible"})", relationRequest("en"),
         ModelFailure({.cause = "deviceNotEligible", .metrics = {{"promptBytes", 349}}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        const Outcome outcome = run({.executable = scriptedWorker, .environment = environment(c.script), .input = c.request});
        EXPECT_EQ(outcome.termination, (Termination{false, 0}));
        EXPECT_EQ(failureOf(outcome.output), c.expected) << outcome.output;
    }
}

TEST_F(ModelWorkerTest, AnUnreadableLanguageLeavesTheLanguageAsItWas) {
    const auto lastLine = [&] {
        const std::string text = readFile(log());
        const std::string trimmed = text.substr(0, text.size() - 1);
        return trimmed.substr(trimmed.rfind('\n') + 1);
    };
    run({.executable = scriptedWorker, .environment = environment(), .input = ""});
    const std::string initial = lastLine();
    run({.executable = scriptedWorker, .environment = environment(), .input = cognitionRequest("xx", editorJson)});
    EXPECT_EQ(lastLine(), initial);
    run({.executable = scriptedWorker, .environment = environment(), .input = cognitionRequest("fr", gapJson)});
    EXPECT_EQ(lastLine(), "end fr");
    EXPECT_NE(initial, "end fr");
}

TEST_F(ModelWorkerTest, ScriptedWorkerHoldsItsReplyUntilReleased) {
    const std::filesystem::path gate = folder_ / "gate";
    ASSERT_EQ(::mkfifo(gate.c_str(), 0600), 0);
    std::vector<std::string> names = environment(R"({"replies":[{"content":{"demand":"shallow","confidence":1}}]})");
    names.push_back("TOLVI_SCRIPTED_MODEL_GATE=" + gate.string());
    const Outcome outcome = run({
        .executable = scriptedWorker,
        .environment = names,
        .input = cognitionRequest("en", editorJson),
        .whileRunning =
            [&](Platform::ChildProcess& child) {
                // Opening the FIFO for writing completes once the worker waits at it.
                const int fd = ::open(gate.c_str(), O_WRONLY | O_CLOEXEC);
                ASSERT_GE(fd, 0);
                EXPECT_EQ(readFile(log()), "start\n");
                pollfd answer{.fd = child.output().native_handle(), .events = POLLIN, .revents = 0};
                EXPECT_EQ(::poll(&answer, 1, 0), 0);
                EXPECT_EQ(::write(fd, "go", 1), 1);
                ::close(fd);
            },
    });
    EXPECT_EQ(outcome.output, R"({"cognition":{"_0":{"confidence":1.0,"demand":"shallow"}}})");
    EXPECT_EQ(readFile(log()), "start\nend en\n");
}

}  // namespace modelWorkerTests
}  // namespace
