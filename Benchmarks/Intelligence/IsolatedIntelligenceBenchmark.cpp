// One cognition of one context through the model client: the gate, the deadline race, the spawn
// of the scripted worker, its answer and the decoding. Target: median at most 10 ms.
#include "Domain/Focus/FocusInput.hpp"
#include "Intelligence/IsolatedIntelligence.hpp"
#include "Platform/Foundation/Json.hpp"
#include "Support/BuildPaths.hpp"

#include <asio/co_spawn.hpp>
#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/strand.hpp>

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>

namespace {

void cognitionThroughTheGate(benchmark::State& state) {
    const auto folder = std::filesystem::temp_directory_path() / ("isolated-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "script.json") << R"({"replies":[{"content":{"demand":"demanding","confidence":0.9}}]})";
    const Intelligence::IsolatedIntelligence client(
        {.executable = std::filesystem::path(BuildPaths::scriptedModelWorker()),
         .timeout = 30,
         .environment = std::vector<std::string>{"HOME=" + folder.string(), "LANG=en_US.UTF-8",
                                                 "TOLVI_SCRIPTED_MODEL_SCRIPT=" + (folder / "script.json").string()}});
    const Domain::FocusInput input = Domain::FocusInput::fromJson(Platform::Json::parse(
        R"({"contexts":[{"app":"Editor","at":786000000.5,"excerpt":"int main() {}","frameID":7,"interactions":["typed"],)"
        R"("materialID":"m1","revision":2,"title":"main.cpp","validThrough":786000006.0}],"cutoff":786000001.0,"generation":3})"));

    asio::io_context io;
    auto work = asio::make_work_guard(io);
    std::thread thread([&] { io.run(); });
    for (auto _ : state) {
        std::promise<bool> promise;
        auto future = promise.get_future();
        Intelligence::IsolatedIntelligence copy = client;
        asio::co_spawn(asio::make_strand(io), copy.cognition(input), [&](std::exception_ptr error, Domain::Cognition answer) {
            promise.set_value(!error && answer.demand == Domain::Cognition::Demand::demanding);
        });
        if (!future.get()) state.SkipWithError("no answer");
    }
    work.reset();
    thread.join();
    std::filesystem::remove_all(folder);
}

}  // namespace

BENCHMARK(cognitionThroughTheGate)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
