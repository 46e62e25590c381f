// The review page's costs on a heavy day (20,000 spans over 500 tasks, 200 attempts) whose week
// holds seven such analysed days: the page's view model of the day and its week (target at most
// 2 ms), and applying what the activity log model publishes for that day to a page that showed the
// day loading, with the first paint of the visible part at pixel ratio 2 (target at most 16 ms).

#include "Domain/FocusAnalysis/HeavyDay.hpp"
#include "MacHost/FocusReview/ActivityLogModel.hpp"
#include "MacHost/FocusReview/ReviewPage.hpp"
#include "MacHost/FocusReview/ReviewPageModel.hpp"
#include "Platform/Concurrency/ManualExecutor.hpp"
#include "Platform/Concurrency/VirtualClock.hpp"
#include "Platform/Foundation/Calendar.hpp"

#include <QApplication>
#include <QEvent>
#include <QImage>

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <map>
#include <memory>
#include <optional>

namespace {

using Domain::FocusAnalysis;
using Platform::Instant;

void ensureApplication() {
    static std::unique_ptr<QApplication> application = [] {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        static int argc = 1;
        static char name[] = "ReviewPage";
        static char* argv[] = {name, nullptr};
        return std::make_unique<QApplication>(argc, argv);
    }();
}

const FocusAnalysis::Result& heavyDay() {
    static const FocusAnalysis::Result result =
        FocusAnalysis::project(Domain::AnalysisTesting::heavyDay(20000), std::nullopt, true);
    return result;
}

// An activity log model on the heavy day, hidden and unconnected, so that it never reads.
struct HeavyWeek {
    HeavyWeek() {
        log = MacHost::ActivityLogModel::make(main.executor(), clock, Platform::Calendar("UTC"));
        const MacHost::Diagnosis diagnosis(heavyDay());
        for (const Domain::TimeRange& day : log->days()) diagnoses.emplace(day.start, diagnosis);
        results.emplace(log->day->start, heavyDay());
    }
    ~HeavyWeek() {
        log.reset();
        main.drain();
    }
    // Publishes the week's analyses as a finished read does.
    void publish() {
        log->results = results;
        log->diagnoses = diagnoses;
    }

    Platform::ManualExecutor main;
    std::shared_ptr<Platform::VirtualClock> clock = std::make_shared<Platform::VirtualClock>(
        Platform::VirtualClock::Parameters{.now = heavyDay().asOf, .executor = &main});
    std::shared_ptr<MacHost::ActivityLogModel> log;
    std::map<Instant, FocusAnalysis::Result> results;
    std::map<Instant, MacHost::Diagnosis> diagnoses;
};

void BM_ReviewPageModel(benchmark::State& state) {
    HeavyWeek week;
    week.publish();
    for (auto _ : state) {
        const MacHost::ReviewPageModel model(MacHost::ReviewPageModel::fieldsOf(*week.log));
        benchmark::DoNotOptimize(model.summary.data());
        if (!model.week) state.SkipWithError("the week section is missing");
    }
    state.counters["attempts"] = static_cast<double>(heavyDay().attempts.size());
    state.counters["tasks"] = static_cast<double>(heavyDay().allocation.size());
}
BENCHMARK(BM_ReviewPageModel)->Unit(benchmark::kMicrosecond);

void BM_ReviewPageApplyAndFirstPaint(benchmark::State& state) {
    ensureApplication();
    double rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto week = std::make_unique<HeavyWeek>();
        auto page = std::make_unique<MacHost::ReviewPage>(week->log, nullptr, nullptr);
        page->resize(560, 900);
        QImage image(page->size() * 2, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        image.fill(Qt::transparent);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        page->render(&image);
        state.ResumeTiming();

        week->publish();
        // The event loop lays the page out before it paints.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        image.fill(Qt::transparent);
        page->render(&image);
        benchmark::DoNotOptimize(image.constBits());
        rows = static_cast<double>(page->attempts() ? page->attempts()->rows().size() : 0);

        state.PauseTiming();
        page.reset();
        week.reset();
        state.ResumeTiming();
    }
    // The attempt rows made for the first paint.
    state.counters["rows"] = rows;
}
BENCHMARK(BM_ReviewPageApplyAndFirstPaint)->Unit(benchmark::kMillisecond);

}  // namespace
