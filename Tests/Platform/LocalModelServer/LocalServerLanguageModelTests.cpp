// The language model over a real HTTP exchange with a small server that the test runs on a
// loopback address. Waits are on the server's requests and the transfer's own end; the test never
// sleeps.

#include "Platform/LocalModelServer/LocalServerLanguageModel.hpp"

#include "Platform/Concurrency/ManualExecutor.hpp"
#include "Platform/Concurrency/Task.hpp"
#include "Platform/Foundation/Json.hpp"
#include "Platform/LanguageModel/LanguageModelErrors.hpp"
#include "Platform/Log/Log.hpp"
#include "Support/LoopbackModelServer.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>

using Platform::GenerationErrorCase;
using Platform::GenerationSchema;
using Platform::LanguageModel;
using Platform::LocalServerLanguageModel;
using Testing::LoopbackModelServer;
using Property = Platform::GenerationSchema::Property;
using Availability = Platform::LanguageModel::Availability;

namespace {

const GenerationSchema localServerLanguageModelDemandSchema{
    .properties = {Property{.name = "demand",
                            .description = "Cognitive demand",
                            .type = Property::Type::string,
                            .anyOf = {"demanding", "shallow", "unknown"}},
                   Property{.name = "confidence", .description = "Confidence from zero to one", .type = Property::Type::number}},
};
const Platform::GenerationOptions cognitionOptions{.temperature = 0.0, .maximumResponseTokens = 80};

class RecordingSink final : public Platform::Log::Sink {
public:
    void write(const Platform::Log::Entry& entry) override {
        std::lock_guard lock(mutex_);
        messages_.push_back(entry.message);
    }
    std::vector<std::string> messages() const {
        std::lock_guard lock(mutex_);
        return messages_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> messages_;
};

// What one respond gave.
struct Outcome {
    bool done = false;
    std::optional<Platform::GeneratedContent> content;
    std::exception_ptr error;

    std::string describe() const {
        if (!error) return content ? "content" : "nothing";
        try {
            std::rethrow_exception(error);
        } catch (const Platform::GenerationError& e) {
            return "GenerationError " + std::string(Platform::Json::enumText(e.kind()));
        } catch (const Platform::LanguageModelError& e) {
            return "LanguageModelError " + std::string(Platform::Json::enumText(e.kind()));
        } catch (const Platform::Error& e) {
            return e.domain();
        } catch (...) {
        }
        return "unknown error";
    }
};

Platform::Awaitable<void> respond(std::shared_ptr<LanguageModel> model, std::shared_ptr<Outcome> outcome) {
    try {
        auto session = model->openSession("Classify cognitive demand.");
        auto responding = session->respond("[{\"app\":\"Editor\"}]", localServerLanguageModelDemandSchema, true, cognitionOptions);
        outcome->content = co_await std::move(responding);
    } catch (...) {
        outcome->error = std::current_exception();
    }
    outcome->done = true;
}

class LocalServerLanguageModelTest : public ::testing::Test {
protected:
    LocalServerLanguageModelTest() {
        folder_ = std::filesystem::temp_directory_path() /
                  ("local-model-server-" + std::to_string(::getpid()) + "-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(folder_);
        server_.listModel("qwen");
    }
    ~LocalServerLanguageModelTest() override { std::filesystem::remove_all(folder_); }

    std::filesystem::path settingFile() const { return folder_ / "language-model.json"; }
    void writeSetting(const std::string& baseURL, const std::string& extra = "") const {
        std::ofstream(settingFile(), std::ios::trunc)
            << R"({"baseURL":")" + baseURL + R"(","model":"qwen")" + extra + "}";
    }
    std::string baseURL() const { return "http://127.0.0.1:" + std::to_string(server_.port()) + "/v1"; }
    std::shared_ptr<LanguageModel> model() const { return std::make_shared<LocalServerLanguageModel>(settingFile()); }

    // Starts a respond on the manual executor.
    std::pair<Platform::Task<void>, std::shared_ptr<Outcome>> startRespond() {
        auto outcome = std::make_shared<Outcome>();
        return {Platform::spawn(manual_.executor(), respond(model(), outcome)), outcome};
    }
    // Runs the executor until the respond ended; its transfer ends on its own thread.
    const Outcome& finish(const std::shared_ptr<Outcome>& outcome) {
        manual_.drain();
        while (!outcome->done) {
            if (manual_.runOne() == 0) {
                ADD_FAILURE() << "respond waits for nothing that can come";
                break;
            }
        }
        return *outcome;
    }
    // Runs the executor until the server has `count` requests: the transfers run on it.
    void runUntilRequests(std::size_t count) {
        while (server_.requests().size() < count) manual_.drain();
    }
    Outcome respondOnce() {
        const auto started = startRespond();
        return finish(started.second);
    }

    std::filesystem::path folder_;
    LoopbackModelServer server_;
    Platform::ManualExecutor manual_;
};

}  // namespace

TEST_F(LocalServerLanguageModelTest, AvailabilityOfEachAddress) {
    LoopbackModelServer second("127.0.0.2");
    second.listModel("qwen");
    LoopbackModelServer ipv6("::1");
    ipv6.listModel("qwen");
    const auto port = [](const LoopbackModelServer& s) { return std::to_string(s.port()); };
    struct Case {
        std::string url;
        Availability expected;
        const LoopbackModelServer* asked;  // the server that receives the request, if any
    };
    const Case cases[] = {
        {"http://127.0.0.1:" + port(server_) + "/v1", Availability::available, &server_},
        {"http://127.0.0.2:" + port(second) + "/v1", Availability::available, &second},
        {"http://[::1]:" + port(ipv6) + "/v1", Availability::available, &ipv6},
        {"http://localhost:" + port(server_) + "/v1/", Availability::available, &server_},
        {"http://127.0.0.2:1/v1", Availability::modelNotReady, nullptr},  // nothing listens
        {"https://127.0.0.1:" + port(server_) + "/v1", Availability::other, nullptr},
        {"http://192.168.1.5/v1", Availability::other, nullptr},
        {"http://127.0.0.1.example.com:" + port(server_) + "/v1", Availability::other, nullptr},
        {"http://u@127.0.0.1:" + port(server_) + "/v1", Availability::other, nullptr},
    };
    for (const Case& c : cases) {
        const std::size_t before[] = {server_.requests().size(), second.requests().size(), ipv6.requests().size()};
        writeSetting(c.url);
        EXPECT_EQ(model()->availability(), c.expected) << c.url;
        const std::size_t after[] = {server_.requests().size(), second.requests().size(), ipv6.requests().size()};
        const LoopbackModelServer* servers[] = {&server_, &second, &ipv6};
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(after[i] - before[i], servers[i] == c.asked ? 1u : 0u) << c.url << " server " << i;
            if (servers[i] == c.asked) {
                EXPECT_EQ(servers[i]->requests().back().method, "GET");
                EXPECT_EQ(servers[i]->requests().back().target, "/v1/models");
            }
        }
    }
}

TEST_F(LocalServerLanguageModelTest, AvailabilityOfTheServersAnswers) {
    writeSetting(baseURL());
    struct Case {
        const char* name;
        LoopbackModelServer::Reply reply;
        Availability expected;
    };
    const Case cases[] = {
        {"listed", {.body = R"({"data":[{"id":"other"},{"id":"qwen"}]})"}, Availability::available},
        {"not listed", {.body = R"({"data":[{"id":"other"}]})"}, Availability::modelNotReady},
        {"loading", {.status = 503, .body = R"({"error":"Loading model"})"}, Availability::modelNotReady},
        {"dropped", {.drop = true}, Availability::modelNotReady},
        {"not JSON", {.body = "<html>"}, Availability::modelNotReady},
    };
    for (const Case& c : cases) {
        server_.answer("/v1/models", c.reply);
        EXPECT_EQ(model()->availability(), c.expected) << c.name;
    }
    server_.stop();
    EXPECT_EQ(model()->availability(), Availability::modelNotReady) << "refused";
}

TEST_F(LocalServerLanguageModelTest, WithoutAUsableSettingNothingIsSent) {
    EXPECT_EQ(model()->availability(), Availability::notEnabled);
    EXPECT_EQ(LocalServerLanguageModel(std::nullopt).availability(), Availability::notEnabled);

    auto sink = std::make_shared<RecordingSink>();
    auto previous = Platform::Log::setSink(sink);
    writeSetting("http://u:hunter2@127.0.0.1:" + std::to_string(server_.port()) + "/v1", R"(,"apiKey":"sk-secret")");
    EXPECT_EQ(model()->availability(), Availability::other);
    EXPECT_EQ(model()->availability(), Availability::other);
    EXPECT_EQ(respondOnce().describe(), "GenerationError assetsUnavailable");
    Platform::Log::setSink(previous);

    EXPECT_TRUE(server_.requests().empty());
    const auto messages = sink->messages();
    EXPECT_LE(messages.size(), 1u);  // once per process for one reason, whichever test refused it first
    for (const auto& message : messages) {
        EXPECT_EQ(message.find("hunter2"), std::string::npos) << message;
        EXPECT_EQ(message.find("sk-secret"), std::string::npos) << message;
    }
}

TEST_F(LocalServerLanguageModelTest, ProxiesAreNeverUsedAndRedirectsNeverFollowed) {
    LoopbackModelServer proxy;
    proxy.listModel("qwen");
    proxy.complete(R"({"demand":"shallow","confidence":0.8})");
    const std::string proxyURL = "http://127.0.0.1:" + std::to_string(proxy.port());
    ::setenv("http_proxy", proxyURL.c_str(), 1);
    ::setenv("HTTP_PROXY", proxyURL.c_str(), 1);
    ::setenv("ALL_PROXY", proxyURL.c_str(), 1);

    writeSetting(baseURL());
    server_.complete(R"({"demand":"demanding","confidence":0.9})");
    EXPECT_EQ(model()->availability(), Availability::available);
    const Outcome answered = respondOnce();
    ASSERT_TRUE(answered.content) << answered.describe();
    EXPECT_EQ(answered.content->text("demand"), "demanding");

    // A redirect to the second server is taken as the answer it is.
    server_.answer("/v1/models", {.status = 302, .headers = {{"Location", proxyURL + "/v1/models"}}});
    server_.answer("/v1/chat/completions", {.status = 302, .headers = {{"Location", proxyURL + "/v1/chat/completions"}}});
    EXPECT_EQ(model()->availability(), Availability::modelNotReady);
    EXPECT_EQ(respondOnce().describe(), "GenerationError other");

    ::unsetenv("http_proxy");
    ::unsetenv("HTTP_PROXY");
    ::unsetenv("ALL_PROXY");
    EXPECT_TRUE(proxy.requests().empty());
    EXPECT_EQ(server_.requests().size(), 4u);
}

TEST_F(LocalServerLanguageModelTest, ACognitionAsksWithItsSchemaAndKey) {
    writeSetting(baseURL(), R"(,"apiKey":"sk-local")");
    server_.complete(R"({"demand":"demanding","confidence":0.9})");
    const Outcome outcome = respondOnce();
    ASSERT_TRUE(outcome.content) << outcome.describe();
    EXPECT_EQ(outcome.content->text("demand"), "demanding");
    EXPECT_EQ(outcome.content->number("confidence"), 0.9);

    const auto request = server_.requests().back();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/v1/chat/completions");
    EXPECT_EQ(request.headers.at("content-type"), "application/json");
    EXPECT_EQ(request.headers.at("authorization"), "Bearer sk-local");
    EXPECT_EQ(request.headers.count("expect"), 0u);
    const nlohmann::json body = Platform::Json::parse(request.body);
    EXPECT_EQ(body["model"], "qwen");
    EXPECT_EQ(body["temperature"], 0);
    EXPECT_EQ(body["max_tokens"], 80);
    EXPECT_NE(request.body.find(
                  R"("properties":{"demand":{"type":"string","description":"Cognitive demand","enum":["demanding","shallow","unknown"]},)"
                  R"("confidence":{"type":"number","description":"Confidence from zero to one"}},"required":["demand","confidence"],)"
                  R"("additionalProperties":false)"),
              std::string::npos)
        << request.body;
}

TEST_F(LocalServerLanguageModelTest, RepliesOfTheServer) {
    writeSetting(baseURL());
    const auto completion = [](const std::string& content) {
        return LoopbackModelServer::Reply{.body = LoopbackModelServer::completionBody(content)};
    };
    struct Case {
        const char* name;
        LoopbackModelServer::Reply reply;
        std::string expected;
    };
    const std::string decoding = "GenerationError decodingFailure";
    const Case cases[] = {
        {"valid", completion(R"({"demand":"shallow","confidence":0.75})"), "content"},
        {"missing", completion(R"({"demand":"shallow"})"), decoding},
        {"extra", completion(R"({"demand":"shallow","confidence":0.75,"more":1})"), decoding},
        {"wrongly typed", completion(R"({"demand":"shallow","confidence":"high"})"), decoding},
        {"unlisted value", completion(R"({"demand":"maybe","confidence":0.75})"), decoding},
        {"no JSON", completion("shallow"), decoding},
        {"answer too long", {.body = std::string(1'048'577, ' ')}, decoding},
        {"refusal", {.body = R"({"choices":[{"message":{"role":"assistant","content":null,"refusal":"No."}}]})"},
         "GenerationError refusal"},
        {"429", {.status = 429, .body = R"({"error":"slow down"})"}, "GenerationError rateLimited"},
        {"context 400", {.status = 400, .body = R"({"error":{"message":"the request exceeds the available context size"}})"},
         "GenerationError exceededContextWindowSize"},
        {"503", {.status = 503, .body = R"({"error":"Loading model"})"}, "GenerationError assetsUnavailable"},
        {"dropped connection", {.drop = true}, "GenerationError assetsUnavailable"},
        {"500", {.status = 500, .body = R"({"error":"crashed"})"}, "GenerationError other"},
    };
    for (const Case& c : cases) {
        server_.answer("/v1/chat/completions", c.reply);
        EXPECT_EQ(respondOnce().describe(), c.expected) << c.name;
    }
    server_.stop();
    EXPECT_EQ(respondOnce().describe(), "GenerationError assetsUnavailable") << "refused";
}

TEST_F(LocalServerLanguageModelTest, RespondRunsOffTheExecutorAndACancellationStopsIt) {
    writeSetting(baseURL());
    server_.answer("/v1/chat/completions",
                   {.body = LoopbackModelServer::completionBody(R"({"demand":"shallow","confidence":0.8})"), .hold = true});
    // While the server holds its answer, the executor runs other work.
    auto [held, heldOutcome] = startRespond();
    runUntilRequests(1);
    bool ran = false;
    Platform::spawn(manual_.executor(), [](bool* flag) -> Platform::Awaitable<void> {
        *flag = true;
        co_return;
    }(&ran));
    manual_.drain();
    EXPECT_TRUE(ran);
    EXPECT_FALSE(heldOutcome->done);
    server_.release();
    EXPECT_EQ(finish(heldOutcome).describe(), "content");

    auto [cancelled, cancelledOutcome] = startRespond();
    runUntilRequests(2);
    cancelled.cancel();
    EXPECT_EQ(finish(cancelledOutcome).describe(), "Platform.CancellationError");
}
