// The worker documents as the two ends handle them: the application encodes a cognition request of
// the 20 contexts a runtime request may carry (about 19 KB) and the worker decodes it; the
// application decodes the worker's answer.
// Targets: request encoding plus decoding within 0.4 ms; answer decoding within 5 µs.
#include "Intelligence/WorkerRequest.hpp"
#include "Intelligence/WorkerResponse.hpp"
#include "Platform/Foundation/Json.hpp"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using Domain::FocusInput;
using Intelligence::WorkerRequest;
using Intelligence::WorkerResponse;

WorkerRequest twentyContexts() {
    FocusInput input{.cutoff = Platform::Instant(786000300.25), .generation = 12};
    for (int i = 0; i < 20; ++i) {
        input.contexts.push_back(FocusInput::Context({
            .frameID = 1000 + i,
            .at = Platform::Instant(786000000.5 + 15 * i),
            .app = "Editor",
            .title = "WorkerProtocol.cpp — tolvi (" + std::to_string(i) + ")",
            .excerpt = std::string(720, static_cast<char>('a' + i % 26)) + " int main() { return 0; }",
            .interactions = {"typed \"return\"", "clicked Build", "scrolled the editor"},
            .taskID = "task-" + std::to_string(i / 5),
            .revision = 3,
            .materialID = "material-" + std::to_string(i),
            .validThrough = Platform::Instant(786000006.0 + 15 * i),
        }));
    }
    return WorkerRequest{.language = Localization::Language::german, .operation = WorkerRequest::Cognition{input}};
}

void requestRoundTrip(benchmark::State& state) {
    const WorkerRequest request = twentyContexts();
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string text = Platform::Json::dump(request.toJson());
        bytes = text.size();
        WorkerRequest read = WorkerRequest::fromJson(Platform::Json::parse(text));
        benchmark::DoNotOptimize(read);
    }
    state.counters["requestBytes"] = static_cast<double>(bytes);
}
BENCHMARK(requestRoundTrip)->Unit(benchmark::kMillisecond);

void answerDecoding(benchmark::State& state) {
    const std::string answer = R"({"cognition":{"_0":{"confidence":0.9,"demand":"demanding"}}})";
    for (auto _ : state) {
        WorkerResponse response = WorkerResponse::fromJson(Platform::Json::parse(answer));
        benchmark::DoNotOptimize(response);
    }
}
BENCHMARK(answerDecoding)->Unit(benchmark::kMicrosecond);

}  // namespace
