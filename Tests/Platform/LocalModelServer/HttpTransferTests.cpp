// HTTP exchanges driven by the caller's executor, against the loopback test server: several at once
// on one executor, many on a pool of threads, and the ends that come from the transfer's own
// deadline. Waits are on the server's requests and the exchanges' own ends; the tests never sleep.

#include "Platform/LocalModelServer/HttpTransfer.hpp"

#include "Platform/Concurrency/ManualExecutor.hpp"
#include "Platform/Concurrency/Task.hpp"
#include "Support/LoopbackModelServer.hpp"

#include <asio/thread_pool.hpp>
#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <string>
#include <vector>

using Platform::HttpTransfer;
using Testing::LoopbackModelServer;
using TransferFailure = Platform::ChatCompletion::TransferFailure;

namespace {

// A deadline a loaded machine meets, for the exchanges whose own deadline is not what a test is about.
constexpr long generous = 60'000;

Platform::Awaitable<void> exchange(HttpTransfer transfer, std::shared_ptr<std::optional<HttpTransfer::Result>> result) {
    auto exchanging = transfer.exchange();
    *result = co_await std::move(exchanging);
}

std::string url(const LoopbackModelServer& server, const std::string& target) {
    return "http://127.0.0.1:" + std::to_string(server.port()) + target;
}

// Runs the executor until every result is in.
void finish(Platform::ManualExecutor& manual, const std::vector<std::shared_ptr<std::optional<HttpTransfer::Result>>>& results) {
    manual.drain();
    for (const auto& result : results) {
        while (!result->has_value()) {
            if (manual.runOne() == 0) {
                ADD_FAILURE() << "an exchange waits for nothing that can come";
                return;
            }
        }
    }
}

}  // namespace

// While one exchange waits for a held answer, others on the same executor go through; then the
// held one ends with its own answer. Bodies of many reads (within and over the bound) arrive whole
// or are refused.
TEST(HttpTransfer, ExchangesShareTheCallersExecutor) {
    LoopbackModelServer server;
    const std::string large(600'000, 'x');
    server.answer("/held", {.body = "held answer", .hold = true});
    server.answer("/small", {.body = "small answer"});
    server.answer("/large", {.body = large});
    server.answer("/too-large", {.body = std::string(Platform::ChatCompletion::largestAnswer + 1, 'y')});
    Platform::ManualExecutor manual;

    const auto held = std::make_shared<std::optional<HttpTransfer::Result>>();
    auto heldTask = Platform::spawn(
        manual.executor(),
        exchange({.url = url(server, "/held"), .body = "{}", .connectTimeoutMilliseconds = generous,
                  .timeoutMilliseconds = generous},
                 held));
    struct Case {
        const char* target;
        long status;
        std::string body;
        TransferFailure failure;
    };
    const Case cases[] = {
        {"/small", 200, "small answer", TransferFailure::none},
        {"/large", 200, large, TransferFailure::none},
        {"/too-large", 0, "", TransferFailure::tooLarge},
        {"/unknown", 404, R"({"error":"not found"})", TransferFailure::none},
    };
    std::vector<std::shared_ptr<std::optional<HttpTransfer::Result>>> results;
    std::vector<Platform::Task<void>> tasks;
    for (const Case& c : cases) {
        results.push_back(std::make_shared<std::optional<HttpTransfer::Result>>());
        tasks.push_back(Platform::spawn(
            manual.executor(),
            exchange({.url = url(server, c.target), .connectTimeoutMilliseconds = generous, .timeoutMilliseconds = generous},
                     results.back())));
    }
    finish(manual, results);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        ASSERT_TRUE(results[i]->has_value()) << cases[i].target;
        EXPECT_EQ((*results[i])->failure, cases[i].failure) << cases[i].target;
        EXPECT_EQ((*results[i])->status, cases[i].status) << cases[i].target;
        if (cases[i].failure == TransferFailure::none) {
            EXPECT_TRUE((*results[i])->body == cases[i].body) << cases[i].target;
        }
    }
    EXPECT_FALSE(held->has_value());

    server.release();
    finish(manual, {held});
    ASSERT_TRUE(held->has_value());
    EXPECT_EQ((*held)->status, 200);
    EXPECT_EQ((*held)->body, "held answer");
}

// Exchanges on a pool of threads, whose reactor any of them may run: each ends with its answer.
TEST(HttpTransfer, ExchangesOnAPoolOfThreads) {
    LoopbackModelServer server;
    server.answer("/v1/models", {.body = R"({"data":[]})"});
    asio::thread_pool pool(3);
    constexpr int exchanges = 24;
    std::vector<std::future<HttpTransfer::Result>> results;
    for (int i = 0; i < exchanges; ++i) {
        auto promise = std::make_shared<std::promise<HttpTransfer::Result>>();
        results.push_back(promise->get_future());
        Platform::spawn(pool.get_executor(),
                        [](HttpTransfer transfer, std::shared_ptr<std::promise<HttpTransfer::Result>> done) -> Platform::Awaitable<void> {
                            auto exchanging = transfer.exchange();
                            done->set_value(co_await std::move(exchanging));
                        }({.url = url(server, "/v1/models"), .body = std::string(2000 + i, 'b'),
                           .connectTimeoutMilliseconds = generous, .timeoutMilliseconds = generous},
                          promise));
    }
    for (auto& result : results) {
        const HttpTransfer::Result got = result.get();
        EXPECT_EQ(got.failure, TransferFailure::none);
        EXPECT_EQ(got.status, 200);
        EXPECT_EQ(got.body, R"({"data":[]})");
    }
    pool.join();
}

// The transfer's own deadlines (libcurl's, on the real clock: kept short here) end an exchange
// whose answer never comes, and one whose server is not there.
TEST(HttpTransfer, DeadlinesAndRefusalsEndAnExchange) {
    LoopbackModelServer server;
    server.answer("/held", {.body = "never", .hold = true});
    LoopbackModelServer stopped;
    const std::string stoppedUrl = url(stopped, "/v1/models");
    stopped.stop();
    Platform::ManualExecutor manual;
    struct Case {
        const char* name;
        HttpTransfer transfer;
        TransferFailure failure;
    };
    const Case cases[] = {
        {"answer held past the deadline", {.url = url(server, "/held"), .timeoutMilliseconds = 50}, TransferFailure::timedOut},
        {"server stopped", {.url = stoppedUrl}, TransferFailure::notConnected},
    };
    for (const Case& c : cases) {
        const auto result = std::make_shared<std::optional<HttpTransfer::Result>>();
        auto task = Platform::spawn(manual.executor(), exchange(c.transfer, result));
        finish(manual, {result});
        ASSERT_TRUE(result->has_value()) << c.name;
        EXPECT_EQ((*result)->failure, c.failure) << c.name;
    }
}

// Whatever way an exchange ended, the exchange after it on the same thread (which takes over what
// libcurl kept of the one before) goes through with its own answer.
TEST(HttpTransfer, AnExchangeAfterOneThatEndedEarlyGoesThrough) {
    LoopbackModelServer server;
    server.answer("/held", {.body = "never", .hold = true});
    server.answer("/dropped", {.drop = true});
    server.answer("/too-large", {.body = std::string(Platform::ChatCompletion::largestAnswer + 1, 'y')});
    server.answer("/next", {.body = "next answer"});
    LoopbackModelServer stopped;
    const std::string stoppedUrl = url(stopped, "/v1/models");
    stopped.stop();
    Platform::ManualExecutor manual;
    struct Case {
        const char* name;
        HttpTransfer transfer;
        bool cancel;  // cancelled once the server has the request
        TransferFailure failure;
    };
    const Case cases[] = {
        {"timed out", {.url = url(server, "/held"), .body = "{}", .timeoutMilliseconds = 50}, false, TransferFailure::timedOut},
        {"cancelled", {.url = url(server, "/held"), .body = "{}", .timeoutMilliseconds = generous}, true,
         TransferFailure::cancelled},
        {"dropped", {.url = url(server, "/dropped"), .body = "{}", .timeoutMilliseconds = generous}, false,
         TransferFailure::dropped},
        {"too large", {.url = url(server, "/too-large"), .timeoutMilliseconds = generous}, false, TransferFailure::tooLarge},
        {"not connected", {.url = stoppedUrl}, false, TransferFailure::notConnected},
    };
    for (const Case& c : cases) {
        const auto first = std::make_shared<std::optional<HttpTransfer::Result>>();
        const std::size_t before = server.requests().size();
        auto firstTask = Platform::spawn(manual.executor(), exchange(c.transfer, first));
        if (c.cancel) {
            while (server.requests().size() == before) manual.drain();
            firstTask.cancel();
        }
        finish(manual, {first});
        ASSERT_TRUE(first->has_value()) << c.name;
        EXPECT_EQ((*first)->failure, c.failure) << c.name;

        const auto next = std::make_shared<std::optional<HttpTransfer::Result>>();
        const HttpTransfer nextTransfer{.url = url(server, "/next"), .body = "{}",
                                        .connectTimeoutMilliseconds = generous, .timeoutMilliseconds = generous};
        auto nextTask = Platform::spawn(manual.executor(), exchange(nextTransfer, next));
        finish(manual, {next});
        ASSERT_TRUE(next->has_value()) << c.name;
        EXPECT_EQ((*next)->failure, TransferFailure::none) << c.name;
        EXPECT_EQ((*next)->status, 200) << c.name;
        EXPECT_EQ((*next)->body, "next answer") << c.name;
    }
}

// A POST says it holds JSON and asks for no "100 Continue", with or without a key, on either path;
// a GET carries no type; only a transfer with a key sends one.
TEST(HttpTransfer, HeadersOfEachKindOfTransfer) {
    LoopbackModelServer server;
    server.answer("/v1/chat/completions", {.body = "{}"});
    Platform::ManualExecutor manual;
    struct Case {
        const char* name;
        HttpTransfer transfer;
        bool driven;  // by the executor, else performed on the calling thread
        std::optional<std::string> type;
        std::optional<std::string> authorization;
    };
    const std::string target = url(server, "/v1/chat/completions");
    const Case cases[] = {
        {"POST", {.url = target, .body = "{\"a\":1}"}, true, "application/json", std::nullopt},
        {"POST with a key", {.url = target, .body = "{\"a\":1}", .bearer = "sk-1"}, true, "application/json", "Bearer sk-1"},
        {"POST performed", {.url = target, .body = "{\"a\":1}"}, false, "application/json", std::nullopt},
        {"POST with a key performed", {.url = target, .body = "{}", .bearer = "sk-2"}, false, "application/json", "Bearer sk-2"},
        {"GET", {.url = target}, true, std::nullopt, std::nullopt},
        {"GET with a key performed", {.url = target, .bearer = "sk-3"}, false, std::nullopt, "Bearer sk-3"},
    };
    for (const Case& c : cases) {
        server.forgetRequests();
        if (c.driven) {
            const auto result = std::make_shared<std::optional<HttpTransfer::Result>>();
            auto task = Platform::spawn(manual.executor(), exchange(c.transfer, result));
            finish(manual, {result});
            ASSERT_TRUE(result->has_value()) << c.name;
            EXPECT_EQ((*result)->status, 200) << c.name;
        } else {
            EXPECT_EQ(c.transfer.perform().status, 200) << c.name;
        }
        const auto requests = server.requests();
        ASSERT_EQ(requests.size(), 1u) << c.name;
        const auto& headers = requests[0].headers;
        const auto header = [&](const std::string& name) -> std::optional<std::string> {
            const auto found = headers.find(name);
            return found == headers.end() ? std::nullopt : std::optional(found->second);
        };
        EXPECT_EQ(requests[0].method, c.transfer.body ? "POST" : "GET") << c.name;
        EXPECT_EQ(requests[0].body, c.transfer.body.value_or("")) << c.name;
        EXPECT_EQ(header("content-type"), c.type) << c.name;
        EXPECT_EQ(header("authorization"), c.authorization) << c.name;
        EXPECT_EQ(header("expect"), std::nullopt) << c.name;
    }
}
