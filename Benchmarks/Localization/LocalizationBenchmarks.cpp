#include "Localization/DateFormatting.hpp"
#include "Localization/Localization.hpp"
#include "Localization/Localized.hpp"

#include <benchmark/benchmark.h>

using Localization::Language;

namespace {

// A repeated lookup of a text with the product name: after the first call the translation and its
// term replacement come from the caches. Target: well under 1 µs.
void localizedWithTerms(benchmark::State& state, Language language) {
    Localization::setPreference(language);
    benchmark::DoNotOptimize(Localization::localized("退出 Tolvi"));
    for (auto _ : state) benchmark::DoNotOptimize(Localization::localized("退出 Tolvi"));
    Localization::setPreference(std::nullopt);
}

void localizedWithArgument(benchmark::State& state, Language language) {
    Localization::setPreference(language);
    for (auto _ : state)
        benchmark::DoNotOptimize(Localization::localized("%@。活动照常记录，但暂时无法判断 Deep Work。", "模型不可用"));
    Localization::setPreference(std::nullopt);
}

const Platform::Instant sampleDate = Platform::Instant::fromUnix(1797076800.0);

// A repeated format with a cached formatter. Target: well under 5 µs.
void cachedTemplateDate(benchmark::State& state) {
    Localization::setPreference(Language::japanese);
    for (auto _ : state)
        benchmark::DoNotOptimize(Localization::date(sampleDate, Localization::DateTemplate{"MMMdEEE"}, "Asia/Tokyo"));
    Localization::setPreference(std::nullopt);
}

void cachedPatternDate(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(
            Localization::date(sampleDate, Localization::DatePattern{"HH:mm"}, "Europe/Berlin", "en_US_POSIX"));
}

}  // namespace

BENCHMARK_CAPTURE(localizedWithTerms, japanese, Language::japanese);
BENCHMARK_CAPTURE(localizedWithTerms, simplifiedChinese, Language::simplifiedChinese);
BENCHMARK_CAPTURE(localizedWithTerms, english, Language::english);
BENCHMARK_CAPTURE(localizedWithArgument, japanese, Language::japanese);
BENCHMARK_CAPTURE(localizedWithArgument, simplifiedChinese, Language::simplifiedChinese);
BENCHMARK(cachedTemplateDate);
BENCHMARK(cachedPatternDate);
