#include "Platform/Foundation/Crypto.hpp"
#include "Platform/Foundation/Deflate.hpp"
#include "Platform/Foundation/Url.hpp"
#include "Platform/Foundation/Uuid.hpp"

#include <benchmark/benchmark.h>

#include <string>

namespace {

std::string sampleText(std::size_t bytes) {
    std::string text;
    for (int i = 0; text.size() < bytes; ++i) {
        text += "{\"role\":\"AXStaticText\",\"text\":\"line " + std::to_string(i) + " of the window\"},";
    }
    text.resize(bytes);
    return text;
}

void SipHash13(benchmark::State& state) {
    const std::string text = sampleText(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(Platform::sipHash13(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(SipHash13)->Arg(64)->Arg(4096)->Arg(65536);

void Sha256(benchmark::State& state) {
    const std::string text = sampleText(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(Platform::Sha256::digest(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(Sha256)->Arg(64)->Arg(4096)->Arg(65536);

void DeflateRaw(benchmark::State& state) {
    const std::string text = sampleText(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(Platform::deflateRaw(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(DeflateRaw)->Arg(65536)->Arg(1 << 20);

void InflateRaw(benchmark::State& state) {
    const std::string text = sampleText(static_cast<std::size_t>(state.range(0)));
    const Platform::Bytes packed = Platform::deflateRaw(text);
    for (auto _ : state) benchmark::DoNotOptimize(Platform::inflateRaw(packed, text.size()));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(InflateRaw)->Arg(65536)->Arg(1 << 20);

void UuidVersion7(benchmark::State& state) {
    const Platform::Instant at = Platform::Instant::fromUnix(1700000000.25);
    for (auto _ : state) benchmark::DoNotOptimize(Platform::Uuid::v7(at));
}
BENCHMARK(UuidVersion7);

void UrlParse(benchmark::State& state) {
    const std::string text = "https://user@www.example.com:8443/path/to/page?q=search+terms&lang=en#section-2";
    for (auto _ : state) benchmark::DoNotOptimize(Platform::Url::parse(text));
}
BENCHMARK(UrlParse);

}  // namespace
