// The diagnosis panel's costs on a heavy day (20,000 spans over 500 tasks, 200 attempts proved):
// the panel's view model of the day's result (target at most 1 ms), the panel's first paint at
// pixel ratio 2, made, laid out and drawn (target at most 16 ms), and a repaint after the feed
// republishes an equal result (target at most 4 ms).

#include "MacHost/FocusReview/DiagnosisPanel.hpp"
#include "MacHost/FocusReview/DiagnosisPanelModel.hpp"
#include "MacHost/HeavyWeek.hpp"
#include "OffscreenApplication.hpp"
#include "Platform/Foundation/Calendar.hpp"

#include <QApplication>
#include <QImage>

#include <benchmark/benchmark.h>

#include <optional>

namespace {

using Benchmarks::heavyDay;
using Domain::FocusAnalysis;

MacHost::DiagnosisPanel::State stateOf(const FocusAnalysis::Result& result) {
    return {.value = &result,
            .failed = false,
            .stale = false,
            .calendar = Platform::Calendar("UTC"),
            .notice = std::nullopt,
            .footer = {.accessibilityGranted = true, .running = true}};
}

QImage canvasFor(const QWidget& widget) {
    QImage image(widget.size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    return image;
}

// Draws the widget into `image`, as a window draws into its kept backing store.
void draw(QWidget& widget, QImage& image) {
    image.fill(Qt::transparent);
    widget.render(&image);
    benchmark::DoNotOptimize(image.constBits());
}

void BM_DiagnosisPanelModel(benchmark::State& state) {
    const FocusAnalysis::Result& result = heavyDay();
    const Platform::Calendar calendar("UTC");
    for (auto _ : state) {
        const MacHost::DiagnosisPanelModel model({.value = &result, .calendar = calendar});
        benchmark::DoNotOptimize(model.figures.data());
    }
    state.counters["attempts"] = static_cast<double>(result.attempts.size());
    state.counters["tasks"] = static_cast<double>(result.allocation.size());
}
BENCHMARK(BM_DiagnosisPanelModel)->Unit(benchmark::kMicrosecond);

void BM_DiagnosisPanelFirstPaint(benchmark::State& state) {
    Benchmarks::ensureOffscreenApplication<QApplication>("DiagnosisPanel");
    const FocusAnalysis::Result& result = heavyDay();
    for (auto _ : state) {
        MacHost::DiagnosisPanel panel(stateOf(result), {}, nullptr, nullptr);
        QImage image = canvasFor(panel);
        draw(panel, image);
    }
}
BENCHMARK(BM_DiagnosisPanelFirstPaint)->Unit(benchmark::kMillisecond);

void BM_DiagnosisPanelRepaintEqualResult(benchmark::State& state) {
    Benchmarks::ensureOffscreenApplication<QApplication>("DiagnosisPanel");
    const FocusAnalysis::Result& result = heavyDay();
    const FocusAnalysis::Result republished = result;
    MacHost::DiagnosisPanel panel(stateOf(result), {}, nullptr, nullptr);
    QImage image = canvasFor(panel);
    draw(panel, image);
    for (auto _ : state) {
        panel.setState(stateOf(republished));
        draw(panel, image);
    }
    if (panel.builds() != 1) state.SkipWithError("an equal result rebuilt the panel");
}
BENCHMARK(BM_DiagnosisPanelRepaintEqualResult)->Unit(benchmark::kMillisecond);

}  // namespace
