// The language model against the loopback test server: one respond (setting read, body, transfer
// driven by the caller's executor, answer checked against its schema) against a bare libcurl POST of
// the same body, and one availability read. Targets: respond within 1.3 times the bare POST;
// availability at most 1 ms. Both sides make a new connection for every exchange (the test server
// closes each connection after its answer, and the model keeps none) and a new libcurl easy handle,
// so they compare like with like; the model's multi handle, which holds nothing of an exchange once
// it ended, is kept for the next one as in any long-running worker.
#include "Platform/LocalModelServer/ChatCompletion.hpp"
#include "Platform/LocalModelServer/LocalServerLanguageModel.hpp"
#include "Platform/Concurrency/ManualExecutor.hpp"
#include "Platform/Concurrency/Task.hpp"
#include "Support/LoopbackModelServer.hpp"

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>

namespace {

using Property = Platform::GenerationSchema::Property;

const Platform::GenerationSchema schema{
    .properties = {Property{.name = "demand",
                            .description = "Cognitive demand",
                            .type = Property::Type::string,
                            .anyOf = {"demanding", "shallow", "unknown"}},
                   Property{.name = "confidence", .description = "Confidence from zero to one", .type = Property::Type::number}},
};
const Platform::GenerationOptions options{.temperature = 0.0, .maximumResponseTokens = 80};
const std::string instructions(316, 'i');
const std::string prompt = R"([{"app":"Editor","title":"main.cpp","content":")" + std::string(400, 'c') + R"(","interactions":["typed"]}])";

// A server answering a cognition and a setting file naming it, one for the whole program: the
// setting is written once, so that after the warm-up its reads are settled and kept, as a user's
// long-standing setting is.
struct Bench {
    Testing::LoopbackModelServer server;
    std::filesystem::path folder = std::filesystem::temp_directory_path() / ("local-model-bench-" + std::to_string(::getpid()));
    std::filesystem::path setting = folder / "language-model.json";

    Bench() {
        server.listModel("qwen");
        server.complete(R"({"demand":"demanding","confidence":0.9})");
        std::filesystem::create_directories(folder);
        std::ofstream(setting) << R"({"baseURL":"http://127.0.0.1:)" << server.port() << R"(/v1","model":"qwen"})";
    }
    ~Bench() { std::filesystem::remove_all(folder); }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(server.port()) + "/v1/chat/completions"; }

    static Bench& shared() {
        static Bench bench;
        return bench;
    }
};

Platform::Awaitable<bool> respondOnce(std::shared_ptr<Platform::LanguageModel> model) {
    auto session = model->openSession(instructions);
    auto responding = session->respond(prompt, schema, true, options);
    const Platform::GeneratedContent content = co_await std::move(responding);
    co_return content.text("demand") == "demanding";
}

// The caller's executor runs on the benchmark's thread, as a worker's does on its main thread.
void respond(benchmark::State& state) {
    Bench& bench = Bench::shared();
    auto model = std::make_shared<Platform::LocalServerLanguageModel>(bench.setting);
    Platform::ManualExecutor executor;
    for (auto _ : state) {
        auto answered = std::make_shared<std::optional<bool>>();
        Platform::spawn(executor.executor(), [](std::shared_ptr<Platform::LanguageModel> m,
                                                std::shared_ptr<std::optional<bool>> result) -> Platform::Awaitable<void> {
            try {
                auto responding = respondOnce(std::move(m));
                *result = co_await std::move(responding);
            } catch (...) {
                *result = false;
            }
        }(model, answered));
        executor.drain();
        while (!answered->has_value() && executor.runOne() > 0) {
        }
        if (!answered->value_or(false)) state.SkipWithError("no answer");
    }
    bench.server.forgetRequests();
}

std::size_t discard(char*, std::size_t size, std::size_t count, void* body) {
    static_cast<std::string*>(body)->append(size * count, ' ');
    return size * count;
}

void barePost(benchmark::State& state) {
    Bench& bench = Bench::shared();
    curl_global_init(CURL_GLOBAL_NOTHING);
    const std::string body = Platform::ChatCompletion::requestBody(
        {.model = "qwen", .instructions = instructions, .prompt = prompt, .schema = schema, .includeSchemaInPrompt = true, .options = options});
    const std::string url = bench.url();
    for (auto _ : state) {
        CURL* handle = curl_easy_init();
        curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
        headers = curl_slist_append(headers, "Expect:");
        std::string answer;
        curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
        curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(handle, CURLOPT_POSTFIELDS, body.data());
        curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &discard);
        curl_easy_setopt(handle, CURLOPT_WRITEDATA, &answer);
        if (curl_easy_perform(handle) != CURLE_OK) state.SkipWithError("no answer");
        curl_slist_free_all(headers);
        curl_easy_cleanup(handle);
    }
    bench.server.forgetRequests();
}

void availability(benchmark::State& state) {
    Bench& bench = Bench::shared();
    const Platform::LocalServerLanguageModel model(bench.setting);
    for (auto _ : state) {
        if (model.availability() != Platform::LanguageModel::Availability::available) state.SkipWithError("not available");
    }
    bench.server.forgetRequests();
}

}  // namespace

BENCHMARK(respond)->Unit(benchmark::kMicrosecond)->MinWarmUpTime(2.5)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(barePost)->Unit(benchmark::kMicrosecond)->MinWarmUpTime(2.5)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(availability)->Unit(benchmark::kMicrosecond)->MinWarmUpTime(2.5)->Repetitions(5)->ReportAggregatesOnly(true);
