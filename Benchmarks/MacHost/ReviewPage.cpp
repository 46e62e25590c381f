// The review page's costs on a heavy day (20,000 spans over 500 tasks, 200 attempts) whose week
// holds seven such analysed days: the page's view model of the day and its week (target at most
// 2 ms), and applying what the activity log model publishes for that day to a page that showed the
// day loading, with the first paint of the visible part at pixel ratio 2 (target at most 16 ms).

#include "MacHost/FocusReview/ReviewPage.hpp"
#include "MacHost/FocusReview/ReviewPageModel.hpp"
#include "MacHost/HeavyWeek.hpp"
#include "OffscreenApplication.hpp"

#include <QApplication>
#include <QEvent>
#include <QImage>

#include <benchmark/benchmark.h>

#include <memory>
#include <optional>

namespace {

using Benchmarks::HeavyWeek;
using Benchmarks::heavyDay;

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
    Benchmarks::ensureOffscreenApplication<QApplication>("ReviewPage");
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
