// The popover's first appearance on a heavy day (20,000 spans over 500 tasks, 200 attempts proved)
// with an update waiting: the popover's root made over the application controller, laid out and
// drawn at pixel ratio 2, the diagnosis panel's own first paint included (target at most 20 ms).

#include "MacHost/FocusReview/DiagnosisPanel.hpp"
#include "MacHost/HeavyDayController.hpp"
#include "MacHost/Shell/MainPanel.hpp"
#include "OffscreenApplication.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QLayout>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

namespace {

using Domain::FocusAnalysis;

void BM_PopoverFirstPaint(benchmark::State& state) {
    Benchmarks::ensureOffscreenApplication<QApplication>("MainPanelBenchmark");
    MacHost::testing::HeavyDayController popover;
    for (auto _ : state) {
        MacHost::MainPanel panel(popover.controller, nullptr, nullptr);
        panel.layout()->activate();
        panel.adjustSize();
        QImage image(panel.size() * 2, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        image.fill(Qt::transparent);
        panel.render(&image);
        benchmark::DoNotOptimize(image.constBits());
        if (panel.updateEntry().button()->isHidden() || panel.diagnosis().chart() == nullptr
            || panel.diagnosis().y() <= panel.updateEntry().y()) {
            state.SkipWithError("the popover was not laid out as measured");
            break;
        }
    }
}
BENCHMARK(BM_PopoverFirstPaint)->Unit(benchmark::kMillisecond);

}  // namespace
