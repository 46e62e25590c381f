#include "ruvuzavoreduvoz/Privacy/Filter.hpp"
#include "ruvuzavoreduvoz/Privacy/Redaction.hpp"
#include "ruvuzavoreduvoz/Privacy/RedactionRules.hpp"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace ruvuzavoreduvoz;

// `count` distinct texts of exactly 60 bytes, shaped like the labels, titles and values of an
// application's interface, none with anything to redact.
std::vector<std::string> interfaceTexts(std::size_t count) {
    static constexpr std::array<std::string_view, 48> words = {
        "Open",     "Save",    "Recent",   "files",    "Settings", "Downloads", "Inbox",    "Reply",
        "Forward",  "Archive", "Search",   "results",  "for",      "project",   "meeting",  "notes",
        "Today",    "at",      "Yesterday", "new",     "messages", "from",      "team",     "channel",
        "Edit",     "View",    "Window",   "Help",     "Share",    "document",  "draft",    "review",
        "Playlist", "Artist",  "Album",    "Track",    "minutes",  "left",      "Calendar", "event",
        "Tuesday",  "March",   "photos",   "shared",   "with",     "you",       "and",      "others"};
    std::vector<std::string> texts;
    texts.reserve(count);
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    auto next = [&state] {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<std::size_t>(state >> 33);
    };
    for (std::size_t i = 0; texts.size() < count; ++i) {
        std::string text = std::to_string(i % 97) + " ";
        while (text.size() < 60) {
            text += words[next() % words.size()];
            text += (next() % 7 == 0) ? ", " : " ";
        }
        text.resize(60);
        text.replace(text.size() - 5, 5, std::to_string(10000 + i % 90000));
        if (Privacy::redact(text) != text) throw std::logic_error("an interface text has a hit: " + text);
        texts.push_back(std::move(text));
    }
    return texts;
}

const std::vector<std::string>& sampleTexts() {
    static const std::vector<std::string> texts = interfaceTexts(5000);
    return texts;
}

void reportPerText(benchmark::State& state, std::size_t textsPerIteration) {
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * textsPerIteration));
    state.counters["per_text"] = benchmark::Counter(static_cast<double>(state.iterations() * textsPerIteration),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// One walk over 5,000 distinct texts that no earlier walk has seen.
void filterColdCache(benchmark::State& state) {
    const auto& texts = sampleTexts();
    for (auto _ : state) {
        Privacy::SharedRecent cache;
        Privacy::Filter filter(cache, [](std::string_view text) { return Privacy::redact(text); });
        for (const std::string& text : texts) benchmark::DoNotOptimize(filter.redact(text));
    }
    reportPerText(state, texts.size());
}
BENCHMARK(filterColdCache)->Unit(benchmark::kMillisecond);

// A later walk over the same 5,000 texts: every result comes from the shared cache.
void filterWarmCache(benchmark::State& state) {
    const auto& texts = sampleTexts();
    Privacy::SharedRecent cache;
    {
        Privacy::Filter first(cache, [](std::string_view text) { return Privacy::redact(text); });
        for (const std::string& text : texts) first.redact(text);
    }
    for (auto _ : state) {
        Privacy::Filter filter(cache, [](std::string_view text) { return Privacy::redact(text); });
        for (const std::string& text : texts) benchmark::DoNotOptimize(filter.redact(text));
    }
    reportPerText(state, texts.size());
}
BENCHMARK(filterWarmCache)->Unit(benchmark::kMillisecond);

// `Privacy::redact` alone on typical node texts.
std::string longText(bool withHits) {
    std::string text;
    for (int i = 0; text.size() < 4000; ++i) {
        text += "The quarterly review covers the roadmap, open questions and the next steps for item ";
        text += std::to_string(i);
        text += ". ";
        if (withHits && i % 10 == 5) text += "Contact jane.doe@example.com or call (415) 555-2671. ";
    }
    return text;
}

void redactText(benchmark::State& state, const std::string& text) {
    Privacy::redact("warm up");
    for (auto _ : state) benchmark::DoNotOptimize(Privacy::redact(text));
    reportPerText(state, 1);
}
BENCHMARK_CAPTURE(redactText, shortWithoutHit, std::string("Downloads"));
BENCHMARK_CAPTURE(redactText, shortWithHit, std::string("password: hunter2"));
BENCHMARK_CAPTURE(redactText, interfaceText, sampleTexts()[42]);
BENCHMARK_CAPTURE(redactText, chineseText, std::string("\xE6\x89\x93\xE5\xBC\x80\xE6\x9C\x80\xE8\xBF\x91\xE7\x9A\x84"
                                                       "\xE6\x96\x87\xE4\xBB\xB6\xEF\xBC\x8C\xE4\xBB\x8A\xE5\xA4\xA9 10:30"));
BENCHMARK_CAPTURE(redactText, longWithoutHit, longText(false));
BENCHMARK_CAPTURE(redactText, longWithHits, longText(true));

// For comparison: the same interface text with every rule searched, none skipped.
void redactCheckingEveryRule(benchmark::State& state) {
    const std::string& text = sampleTexts()[42];
    for (auto _ : state) benchmark::DoNotOptimize(Privacy::redactCheckingEveryRule(text));
    reportPerText(state, 1);
}
BENCHMARK(redactCheckingEveryRule);

}  // namespace
