// The attempt flow's costs: the layout of a diagram (target at most 20 µs), the first paint of a
// diagram with four losses at 501 points and pixel ratio 2 (target at most 12 ms), and a repaint
// from the diagram's kept image (target at most 1 ms).

#include "MacHost/FocusReview/AttemptFlow.hpp"
#include "OffscreenApplication.hpp"

#include <QApplication>
#include <QImage>

#include <benchmark/benchmark.h>

#include <initializer_list>

namespace {

using Outcome = Domain::FocusAnalysis::Attempt::Outcome;

// A day of 40 attempts, every outcome present: a shallow branch and four losses, thick bands.
MacHost::Diagnosis fourLosses() {
    MacHost::Diagnosis diagnosis;
    const std::initializer_list<std::pair<Outcome, int>> counts = {
        {Outcome::deepWork, 8}, {Outcome::pending, 2},     {Outcome::judging, 2},    {Outcome::shallow, 6},
        {Outcome::interrupted, 12}, {Outcome::away, 4}, {Outcome::short_, 4}, {Outcome::unconfirmed, 2}};
    for (const auto& [outcome, count] : counts) {
        for (int i = 0; i < count; ++i) {
            MacHost::Diagnosis::Attempt attempt;
            attempt.outcome = outcome;
            diagnosis.attempts.push_back(attempt);
        }
        diagnosis.counts[outcome] = count;
    }
    return diagnosis;
}

void BM_AttemptFlowLayout(benchmark::State& state) {
    Benchmarks::ensureOffscreenApplication<QApplication>("AttemptFlow");
    const MacHost::AttemptFlowModel model(fourLosses(), 501);
    for (auto _ : state) {
        MacHost::AttemptFlow::Layout layout(501, model.unit, model.total, model.demanding, model.entered,
                                            model.pending, model.first, model.losses);
        benchmark::DoNotOptimize(layout.callouts.data());
    }
}
BENCHMARK(BM_AttemptFlowLayout)->Unit(benchmark::kMicrosecond);

// The whole model: figures, layout, curves and texts.
void BM_AttemptFlowModel(benchmark::State& state) {
    Benchmarks::ensureOffscreenApplication<QApplication>("AttemptFlow");
    const MacHost::Diagnosis diagnosis = fourLosses();
    for (auto _ : state) {
        const MacHost::AttemptFlowModel model(diagnosis, 501);
        benchmark::DoNotOptimize(model.bands.data());
    }
}
BENCHMARK(BM_AttemptFlowModel)->Unit(benchmark::kMicrosecond);

QImage target(const QWidget& widget) {
    QImage image(widget.size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    return image;
}

void BM_AttemptFlowFirstPaint(benchmark::State& state) {
    Benchmarks::ensureOffscreenApplication<QApplication>("AttemptFlow");
    const MacHost::Diagnosis diagnosis = fourLosses();
    for (auto _ : state) {
        MacHost::AttemptFlow flow(diagnosis, 501);
        flow.resize(501, flow.height());
        QImage image = target(flow);
        image.fill(Qt::transparent);
        flow.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_AttemptFlowFirstPaint)->Unit(benchmark::kMillisecond);

void BM_AttemptFlowRepaint(benchmark::State& state) {
    Benchmarks::ensureOffscreenApplication<QApplication>("AttemptFlow");
    MacHost::AttemptFlow flow(fourLosses(), 501);
    flow.resize(501, flow.height());
    QImage image = target(flow);
    flow.render(&image);
    for (auto _ : state) {
        image.fill(Qt::transparent);
        flow.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_AttemptFlowRepaint)->Unit(benchmark::kMicrosecond);

}  // namespace
