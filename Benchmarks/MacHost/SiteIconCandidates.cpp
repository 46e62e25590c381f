// SiteIcons::candidates scans up to 512 KiB of a home page that anyone may write: it must stay
// linear. Targets: 512 KiB of "<link " (which the engine's own pattern takes minutes over) within
// 10 ms, and the head of an ordinary 100 KB page within 1 ms.

#include "MacHost/PageKit/SiteIcons.hpp"

#include <benchmark/benchmark.h>

#include <string>

namespace {

constexpr std::size_t pageLimit = MacHost::SiteIcons::pageLimit;

std::string repeated(std::string_view piece, std::size_t size) {
    std::string text;
    text.reserve(size + piece.size());
    while (text.size() < size) text += piece;
    text.resize(size);
    return text;
}

void run(benchmark::State& state, const std::string& page) {
    const auto base = Platform::Url::parse("https://www.example.com/");
    for (auto _ : state) benchmark::DoNotOptimize(MacHost::SiteIcons::candidates(page, *base));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
}

void unclosedLinkTags(benchmark::State& state) { run(state, repeated("<link ", pageLimit)); }
BENCHMARK(unclosedLinkTags)->Unit(benchmark::kMillisecond);

// One tag that holds the whole page: every attribute pattern starts over and over inside it.
void oneLongTag(benchmark::State& state) {
    run(state, "<link " + repeated("rel=\"href='sizes type ", pageLimit - 7) + ">");
}
BENCHMARK(oneLongTag)->Unit(benchmark::kMillisecond);

void closedLinkTags(benchmark::State& state) {
    run(state, repeated(R"(<link rel="icon" sizes="32x32" href="/i.png">)", pageLimit));
}
BENCHMARK(closedLinkTags)->Unit(benchmark::kMillisecond);

// The head of an ordinary home page: metadata, styles, preloads, a long inline script and a few
// icons, about 100 KB in all, then its body.
std::string ordinaryPage() {
    std::string head = "<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>Example</title>\n";
    for (int i = 0; i < 60; ++i) {
        head += "<meta name=\"m" + std::to_string(i) + "\" content=\"Some descriptive text for the page, number " +
                std::to_string(i) + "\">\n";
        head += "<link rel=\"preload\" as=\"script\" href=\"/static/chunk-" + std::to_string(i) + ".js\">\n";
        head += "<link rel=\"stylesheet\" href=\"/static/style-" + std::to_string(i) + ".css\" media=\"all\">\n";
    }
    head += R"(<link rel="icon" href="/favicon.ico" sizes="any">
<link rel="icon" href="/icon.svg" type="image/svg+xml">
<link rel="apple-touch-icon" href="/apple-touch-icon.png" sizes="180x180">
<link rel="icon" type="image/png" sizes="32x32" href="/favicon-32x32.png">
<link rel="mask-icon" href="/safari-pinned-tab.svg" color="#5bbad5">
<style>)";
    head += repeated(".c{color:#333;margin:0 auto;padding:4px 8px} ", 40000);
    head += "</style><script>";
    head += repeated("window.a=(window.a||[]).concat([1,2,3]);if(x<y&&y>z){f()}; ", 100000 - head.size() - 20);
    head += "</script></head>";
    return head + "<body>" + repeated("<p>Body text <a href=\"/x\">link</a></p>\n", 300000) + "</body></html>";
}

void ordinaryHead(benchmark::State& state) { run(state, ordinaryPage()); }
BENCHMARK(ordinaryHead)->Unit(benchmark::kMicrosecond);

}  // namespace
