// Finishing a read of the review page's model on a heavy day, and a diagnosis of a busy day.
#include "Domain/FocusAnalysis/HeavyDay.hpp"
#include "MacHost/FocusReview/ActivityLogModel.hpp"
#include "MacHost/FocusReview/Diagnosis.hpp"
#include "MacHost/PageKit/TodayActivity.hpp"
#include "Platform/Concurrency/ManualExecutor.hpp"
#include "Platform/Concurrency/VirtualClock.hpp"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

using Domain::FocusAnalysis;

// Hands out one prepared source at once.
class PreparedReader final : public Domain::FocusAnalysisReading {
public:
    explicit PreparedReader(FocusAnalysis::Source source) : source_(std::move(source)) {}
    Platform::Awaitable<FocusAnalysis::Source> analysisSource(Domain::TimeRange, Platform::Instant) override {
        co_return source_;
    }
    Platform::Awaitable<FocusAnalysis::Version> analysisVersion() override { co_return FocusAnalysis::Version{}; }
    Platform::Awaitable<FocusAnalysis::Updates> analysisUpdates() override { co_return FocusAnalysis::Updates{}; }

private:
    FocusAnalysis::Source source_;
};

// One reload of the selected day: the read (a copy of the prepared source), the projection, the
// diagnosis and the cache update, all on the model's executor. Target: at most 8 ms, half a frame
// at 60 Hz.
void finishHeavyDayRead(benchmark::State& state) {
    const FocusAnalysis::Source source = Domain::AnalysisTesting::heavyDay(20000);
    Platform::ManualExecutor main;
    const Platform::Calendar calendar("UTC");
    auto clock = std::make_shared<Platform::VirtualClock>(
        Platform::VirtualClock::Parameters{.now = source.asOf, .executor = &main});
    auto model = MacHost::ActivityLogModel::make(main.executor(), clock, calendar);
    model->select(MacHost::TodayActivity::day(source.day.start, calendar));
    model->connect(std::make_shared<PreparedReader>(source), [] { return true; });
    model->setVisible(true);
    main.drain();
    for (auto _ : state) {
        model->reload();
        main.drain();
    }
    const auto kept = model->diagnoses->find(source.day.start);
    if (kept == model->diagnoses->end()) {
        state.SkipWithError("the day was not kept");
        return;
    }
    state.counters["attempts"] = static_cast<double>(kept->second.attempts.size());
    state.counters["sources"] = static_cast<double>(kept->second.sources.size());
}

// 200 attempts, every other one departing to one of 40 places, over 500 allocated tasks with web
// addresses. Target: at most 0.2 ms.
void diagnoseBusyDay(benchmark::State& state) {
    FocusAnalysis::Result result;
    for (int index = 0; index < 500; ++index) {
        FocusAnalysis::Allocation allocation;
        allocation.task.id = "task" + std::to_string(index);
        allocation.task.appID = "org.example.app" + std::to_string(index % 30);
        allocation.task.object = Domain::Activity::Object{
            .page = Domain::Activity::ObservedText{.value = "https://site" + std::to_string(index % 50) + ".example.com/page"}};
        result.allocation.push_back(std::move(allocation));
    }
    for (int index = 0; index < 200; ++index) {
        FocusAnalysis::Attempt attempt;
        attempt.id = "attempt" + std::to_string(index);
        attempt.app = "App" + std::to_string(index % 5);
        attempt.seconds = 60.0 * (index % 40 + 1);
        attempt.outcome = index % 2 == 0 ? FocusAnalysis::Attempt::Outcome::interrupted
                                         : FocusAnalysis::Attempt::Outcome::deepWork;
        if (index % 2 == 0) {
            attempt.departure = FocusAnalysis::Attempt::Departure{
                "App" + std::to_string(index % 7), "Title " + std::to_string(index % 40),
                "task" + std::to_string(index * 7 % 500), Platform::Instant(1000.0 * index)};
        }
        result.attempts.push_back(std::move(attempt));
    }
    for (auto _ : state) benchmark::DoNotOptimize(MacHost::Diagnosis(result));
}

}  // namespace

BENCHMARK(finishHeavyDayRead)->Unit(benchmark::kMillisecond);
BENCHMARK(diagnoseBusyDay)->Unit(benchmark::kMicrosecond);
