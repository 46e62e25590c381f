// The icon-review tool's playback cost. One tick of the 60 Hz playback that lands on frame 540 (the
// tray's review frame and the window's two previews, each 540 motion steps, drawn, and the tray icon
// set) must take at most 4 ms, a quarter of a frame.

#include "Localization/Language.hpp"
#include "MacHost/Shell/IconReviewDelegate.hpp"
#include "OffscreenApplication.hpp"
#include "Platform/Concurrency/Clock.hpp"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

void playbackTickAtTheLastFrame(benchmark::State& state) {
    Benchmarks::ensureOffscreenApplication<QApplication>("IconReviewBenchmark");
    MacHost::IconReviewDelegate::Options options;
    options.trayOptions = [] {
        MacHost::TrayMascot::Options tray;
        tray.timer = std::make_unique<MacHost::ManualTimerSource>();
        tray.trayAvailable = [] { return true; };
        return tray;
    };
    options.quit = [] {};
    MacHost::IconReviewDelegate delegate(Localization::Language::english, options);
    delegate.launch();
    MacHost::IconReviewModel& model = delegate.model();
    model.apply({MacHost::Expression::engaged, MacHost::TolviShape::round, MacHost::TolviColor::blue, 0});
    QApplication::processEvents();
    for (auto _ : state) {
        state.PauseTiming();
        model.setFrame(539);
        model.setPlaying(true);
        QApplication::processEvents();
        state.ResumeTiming();
        model.tick();
        // The window's previews draw.
        QApplication::processEvents();
    }
    if (model.frame() != 540) state.SkipWithError("the tick did not land on frame 540");
    delegate.terminate();
}
BENCHMARK(playbackTickAtTheLastFrame)->Unit(benchmark::kMillisecond);

}  // namespace
