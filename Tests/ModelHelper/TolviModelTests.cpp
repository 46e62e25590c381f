// The real TolviModel, started by the model client, asking a language-model server that the test
// runs on the loopback interface, named by the setting in the worker's own configuration folder.

#include "Domain/Focus/FocusInput.hpp"
#include "Intelligence/IsolatedIntelligence.hpp"
#include "Intelligence/ModelFailure.hpp"
#include "Platform/Concurrency/ManualExecutor.hpp"
#include "Platform/Concurrency/Task.hpp"
#include "Platform/Concurrency/VirtualClock.hpp"
#include "Platform/Foundation/Json.hpp"
#include "Support/LoopbackModelServer.hpp"
#include "Support/BuildPaths.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>

using Intelligence::IsolatedIntelligence;
using Intelligence::ModelFailure;
using Testing::LoopbackModelServer;

namespace {

Domain::FocusInput editorInput() {
    return Domain::FocusInput::fromJson(Platform::Json::parse(
        R"({"contexts":[{"app":"Editor","at":786000000.5,"excerpt":"int main() {}","frameID":7,"interactions":["typed"],)"
        R"("materialID":"m1","revision":2,"title":"main.cpp","validThrough":786000006.0}],"cutoff":786000001.0,"generation":3})"));
}

struct Outcome {
    bool done = false;
    std::optional<Domain::Cognition> cognition;
    std::optional<ModelFailure> failure;
    std::string other;
};

Platform::Awaitable<void> ask(IsolatedIntelligence client, std::shared_ptr<Outcome> outcome) {
    try {
        auto asking = client.cognition(editorInput());
        outcome->cognition = co_await std::move(asking);
    } catch (const ModelFailure& failure) {
        outcome->failure = failure;
    } catch (const std::exception& error) {
        outcome->other = error.what();
    }
    outcome->done = true;
}

class TolviModelTest : public ::testing::Test {
protected:
    TolviModelTest() {
        folder_ = std::filesystem::temp_directory_path() /
                  ("tolvi-model-" + std::to_string(::getpid()) + "-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(folder_ / "config" / "tolvi");
        std::ofstream(folder_ / "config" / "tolvi" / "language-model.json")
            << R"({"baseURL":"http://127.0.0.1:)" << server_.port() << R"(/v1","model":"qwen"})";
        server_.listModel("qwen");
    }
    ~TolviModelTest() override { std::filesystem::remove_all(folder_); }

    Outcome cognition() {
        const IsolatedIntelligence client({.executable = std::filesystem::path(BuildPaths::modelWorker()),
                                           .timeout = 30,
                                           .clock = clock_,
                                           .environment = std::vector<std::string>{
                                               "HOME=" + folder_.string(), "XDG_CONFIG_HOME=" + (folder_ / "config").string(),
                                               "LANG=en_US.UTF-8"}});
        auto outcome = std::make_shared<Outcome>();
        Platform::spawn(manual_.executor(), ask(client, outcome));
        manual_.drain();
        while (!outcome->done && manual_.runOne() > 0) {
        }
        EXPECT_TRUE(outcome->done);
        return *outcome;
    }

    std::filesystem::path folder_;
    LoopbackModelServer server_;
    Platform::ManualExecutor manual_;
    std::shared_ptr<Platform::VirtualClock> clock_ = std::make_shared<Platform::VirtualClock>();
};

}  // namespace

TEST_F(TolviModelTest, TheServersAnswerIsTheCognition) {
    server_.complete(R"({"demand":"demanding","confidence":0.9})");
    const Outcome outcome = cognition();
    ASSERT_TRUE(outcome.cognition) << outcome.other << (outcome.failure ? outcome.failure->summary() : "");
    EXPECT_EQ(outcome.cognition->demand, Domain::Cognition::Demand::demanding);
    EXPECT_EQ(outcome.cognition->confidence, 0.9);

    const auto requests = server_.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].target, "/v1/models");
    EXPECT_EQ(requests[1].target, "/v1/chat/completions");
    const nlohmann::json body = Platform::Json::parse(requests[1].body);
    EXPECT_EQ(body["temperature"], 0);
    EXPECT_EQ(body["max_tokens"], 80);
    EXPECT_NE(requests[1].body.find(
                  R"("properties":{"demand":{"type":"string","description":"Cognitive demand","enum":["demanding","shallow","unknown"]},)"
                  R"("confidence":{"type":"number","description":"Confidence from zero to one"}},"required":["demand","confidence"],)"
                  R"("additionalProperties":false)"),
              std::string::npos)
        << requests[1].body;
    EXPECT_NE(body["messages"][1]["content"].get<std::string>().find("int main() {}"), std::string::npos);
}

TEST_F(TolviModelTest, FailuresOfTheServerArriveWithTheirCauses) {
    const auto completion = [](const std::string& content) {
        return LoopbackModelServer::Reply{.body = LoopbackModelServer::completionBody(content)};
    };
    struct Case {
        const char* name;
        LoopbackModelServer::Reply reply;
        std::string cause;
    };
    const Case cases[] = {
        {"unlisted demand", completion(R"({"demand":"maybe","confidence":0.9})"), "decodingFailure"},
        {"refusal", {.body = R"({"choices":[{"message":{"role":"assistant","content":null,"refusal":"No."}}]})"}, "refusal"},
        {"429", {.status = 429}, "rateLimited"},
        {"context 400", {.status = 400, .body = R"({"error":{"message":"request exceeds the available context size"}})"},
         "contextSizeExceeded"},
        {"503", {.status = 503}, "assetsUnavailable"},
        {"dropped connection", {.drop = true}, "assetsUnavailable"},
        {"500", {.status = 500}, "unknownGenerationError"},
    };
    for (const Case& c : cases) {
        server_.answer("/v1/chat/completions", c.reply);
        const Outcome outcome = cognition();
        ASSERT_TRUE(outcome.failure) << c.name << ": " << outcome.other;
        EXPECT_EQ(outcome.failure->cause(), c.cause) << c.name;
        EXPECT_EQ(outcome.failure->metrics().count("promptBytes"), 1u) << c.name;
    }
}

TEST_F(TolviModelTest, AStoppedServerIsAModelNotReady) {
    server_.stop();
    const Outcome outcome = cognition();
    ASSERT_TRUE(outcome.failure) << outcome.other;
    EXPECT_EQ(outcome.failure->cause(), "modelNotReady");
}
