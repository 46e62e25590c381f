#include "WidgetExtension/FocusWidgetView.hpp"
#include "WidgetExtension/Painter.hpp"

#include "OffscreenApplication.hpp"
#include "Platform/Foundation/IsoTime.hpp"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <random>

namespace {

using Domain::TimeRange;
using FocusWidgets::ChartSnapshot;
using FocusWidgets::FocusWidgetKind;
using WidgetExtension::FocusWidgetView;

// A heavy day: 3,000 foreground visits of a few seconds to minutes from 07:00 to 23:00, deep work
// over a tenth of them, playback over another tenth, six allocation rows with long mixed titles.
ChartSnapshot heavyDay() {
    std::mt19937 random(7);
    const Platform::Instant midnight = *Platform::IsoTime::parse("2026-12-12T00:00:00Z");
    ChartSnapshot charts;
    charts.day = TimeRange(midnight, midnight + 86400);
    charts.asOf = midnight + 23 * 3600;
    charts.timeZoneIdentifier = "UTC";
    double t = 7 * 3600;
    for (int i = 0; i < 3000; ++i) {
        const double length = 5 + static_cast<double>(random() % 30);
        const TimeRange range(midnight + t, midnight + t + length);
        charts.timeline.foreground.push_back(range);
        if (i % 10 == 0) charts.timeline.deepWork.push_back(range);
        if (i % 10 == 5) charts.timeline.playback.push_back(range);
        t += length + 1;
    }
    for (int i = 0; i < 6; ++i)
        charts.allocation.push_back({"設計レビュー Design review 🎨 " + std::to_string(i), "Browser — docs", false,
                                     3600.0 - i * 300, 600.0 * (i % 2), 0});
    charts.activityCount = 40;
    charts.visits.bins = {1800, 900, 250, 50};
    charts.reasons = {};
    charts.reasons.deepWork = 3;
    charts.reasons.unentered = 9;
    charts.reasons.pending = 1;
    charts.reasons.causes = {4, 3, 1, 1};
    charts.reasons.confirmedSeconds = 7200;
    charts.reasons.unconfirmedSeconds = 1800;
    return charts;
}

// Per kind, large family (344 x 360). Targets: scene at most 3 ms; scene and paint at pixel ratio
// 2 at most 16 ms.
void ChartScene(benchmark::State& state) {
    Benchmarks::ensureOffscreenApplication<QGuiApplication>("FocusWidgetViewBenchmark");
    const FocusWidgetKind kind = FocusWidgetKind::allCases()[static_cast<std::size_t>(state.range(0))];
    const FocusWidgetView view(kind, heavyDay(), true);
    state.SetLabel(std::string(kind.rawValue()));
    for (auto _ : state) benchmark::DoNotOptimize(view.body({344, 360}));
}
BENCHMARK(ChartScene)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

void ChartSceneAndPaint(benchmark::State& state) {
    Benchmarks::ensureOffscreenApplication<QGuiApplication>("FocusWidgetViewBenchmark");
    const FocusWidgetKind kind = FocusWidgetKind::allCases()[static_cast<std::size_t>(state.range(0))];
    const FocusWidgetView view(kind, heavyDay(), true);
    state.SetLabel(std::string(kind.rawValue()));
    for (auto _ : state) {
        const WidgetExtension::WidgetScene scene = view.body({344, 360});
        benchmark::DoNotOptimize(WidgetExtension::render(scene, scene.size, 2));
    }
}
BENCHMARK(ChartSceneAndPaint)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

}  // namespace
