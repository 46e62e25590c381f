// One tick of the menu-bar mascot's timer: the pacer's steps, the sample, the distance to the frame
// on screen and the look-ahead. At 60 ticks a second, 20 µs a tick stays under 0.2 % of a core.

#include "MacHost/Shell/TolviMotion.hpp"

#include <benchmark/benchmark.h>

namespace {

void pacerTick(benchmark::State& state) {
    const auto expression = static_cast<MacHost::Expression>(state.range(0));
    MacHost::TolviMotion motion;
    motion.fullReset(expression);
    MacHost::FramePacer pacer;
    for (auto _ : state) {
        MacHost::FramePacer::Step step = pacer.advance(motion, 1.0 / 60, MacHost::TolviShape::cloud);
        benchmark::DoNotOptimize(step);
        // Keep the model within a few minutes of its start, as a visible mascot is.
        if (motion.elapsed > 600) motion.fullReset(expression);
    }
}
BENCHMARK(pacerTick)
    ->Arg(static_cast<int>(MacHost::Expression::engaged))
    ->Arg(static_cast<int>(MacHost::Expression::ready))
    ->Arg(static_cast<int>(MacHost::Expression::absorbed))
    ->Unit(benchmark::kMicrosecond);

}  // namespace
