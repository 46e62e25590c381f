#include "WidgetExtension/GlassWidgetView.hpp"
#include "WidgetExtension/Painter.hpp"

#include "OffscreenApplication.hpp"
#include "Platform/Foundation/IsoTime.hpp"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

namespace {

using WidgetExtension::GlassWidgetView;

// A half-repaid glass with every stroke inked, on the day it describes (UTC), with both badges.
GlassWidgetView halfRepaid() {
    Platform::Calendar::setCurrentZoneSource([] { return std::string("UTC"); });
    FocusWidgets::Artwork glass;
    glass.day = *Platform::IsoTime::parse("2026-12-12T00:00:00Z");
    glass.updatedAt = *Platform::IsoTime::parse("2026-12-12T10:00:00Z");
    glass.debt = 45;
    glass.peak = 90;
    glass.capacity = 90;
    return GlassWidgetView(glass, *Platform::IsoTime::parse("2026-12-12T12:00:00Z"));
}

// The scene of a 344 x 160 glass. Target: at most 1 ms.
void GlassScene(benchmark::State& state) {
    Benchmarks::ensureOffscreenApplication<QGuiApplication>("GlassWidgetBenchmark");
    WidgetExtension::glassTexture();  // decoding is not measured
    const GlassWidgetView view = halfRepaid();
    for (auto _ : state) benchmark::DoNotOptimize(view.scene({344, 160}));
}
BENCHMARK(GlassScene)->Unit(benchmark::kMicrosecond);

// The scene and its painting at pixel ratio 2. Target: at most 16 ms.
void GlassSceneAndPaint(benchmark::State& state) {
    Benchmarks::ensureOffscreenApplication<QGuiApplication>("GlassWidgetBenchmark");
    WidgetExtension::glassTexture();
    const GlassWidgetView view = halfRepaid();
    for (auto _ : state) {
        const WidgetExtension::WidgetScene scene = view.scene({344, 160});
        benchmark::DoNotOptimize(WidgetExtension::render(scene, scene.size, 2));
    }
}
BENCHMARK(GlassSceneAndPaint)->Unit(benchmark::kMillisecond);

}  // namespace
