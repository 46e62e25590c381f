// The panel text style's cost. Laying out a label styled with a cached panelType (the style made
// again, the label's size asked and its layout run) must take at most 20 µs.

#include "MacHost/FocusReview/ActivityLogViews.hpp"
#include "MacHost/FocusReview/DiagnosisInk.hpp"
#include "MacHost/Shell/PanelStyle.hpp"
#include "OffscreenApplication.hpp"

#include <QApplication>
#include <QVBoxLayout>
#include <QWidget>

#include <benchmark/benchmark.h>

namespace {

void cachedPanelTypeLabelLayout(benchmark::State& state) {
    Benchmarks::ensureOffscreenApplication<QApplication>("PanelStyleBenchmark");
    QWidget holder;
    holder.setAttribute(Qt::WA_DontShowOnScreen);
    auto* layout = new QVBoxLayout(&holder);
    auto* label = new MacHost::PanelTextLine(QStringLiteral("今天的专注 Focus today"), MacHost::panelType(12, QFont::Normal),
                                             MacHost::DiagnosisInk::ink());
    layout->addWidget(label);
    holder.resize(320, 60);
    holder.show();
    // The metric is measured once, before the loop.
    benchmark::DoNotOptimize(MacHost::PanelLineMetrics::height(12, QFont::Normal));
    const QString texts[] = {QStringLiteral("今天的专注 Focus today"), QStringLiteral("深度工作 2 小时 Deep work")};
    int i = 0;
    for (auto _ : state) {
        label->setType(MacHost::panelType(12, QFont::Normal));
        label->setText(texts[i++ & 1]);
        layout->invalidate();
        layout->activate();
        benchmark::DoNotOptimize(label->geometry());
    }
}
BENCHMARK(cachedPanelTypeLabelLayout)->Unit(benchmark::kMicrosecond);

}  // namespace
