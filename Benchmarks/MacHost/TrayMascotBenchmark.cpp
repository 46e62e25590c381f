// The tray mascot's cost. One drawn frame (the sample, the eye paths, the four images and the icon
// set on the tray) must take at most 0.3 ms; ten seconds of the idle mascot with the real clock and a
// QTimer must take at most 1 % of a core, counted as the process's CPU time.

#include "MacHost/Shell/TrayMascot.hpp"

#include <QApplication>
#include <QEventLoop>
#include <QSystemTrayIcon>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <time.h>

#include <memory>

namespace {

void ensureApplication() {
    static std::unique_ptr<QApplication> application = [] {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        static int argc = 1;
        static char name[] = "TrayMascotBenchmark";
        static char* argv[] = {name, nullptr};
        return std::make_unique<QApplication>(argc, argv);
    }();
}

double processSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// A frame as the animator draws it: the motion moves one step, the sample goes to the icon.
void drawnTrayFrame(benchmark::State& state) {
    ensureApplication();
    QSystemTrayIcon tray;
    MacHost::MascotPicture picture;
    const MacHost::AppTheme theme{MacHost::TolviShape::cloud, MacHost::TolviColor::ink};
    const QColor color = MacHost::mascotColor(theme, QGuiApplication::palette());
    MacHost::TolviMotion motion;
    motion.fullReset(static_cast<MacHost::Expression>(state.range(0)));
    for (auto _ : state) {
        motion.advance(1.0 / 60);
        const MacHost::TolviFrame frame = motion.sample(theme.shape, true);
        tray.setIcon(MacHost::trayIcon(picture, theme, frame, color, qApp->devicePixelRatio()));
        if (motion.elapsed > 600) motion.fullReset(motion.state);
    }
}
BENCHMARK(drawnTrayFrame)
    ->Arg(static_cast<int>(MacHost::Expression::idle))
    ->Arg(static_cast<int>(MacHost::Expression::failed))
    ->Arg(static_cast<int>(MacHost::Expression::absorbed))
    ->Unit(benchmark::kMicrosecond);

// Ten seconds of the idle mascot on a shown tray, with the application's timer and clock.
void idleTenSeconds(benchmark::State& state) {
    ensureApplication();
    for (auto _ : state) {
        QSystemTrayIcon tray;
        MacHost::TrayMascot mascot(tray, {.timer = {}, .clock = {}, .trayAvailable = [] { return true; }});
        const long before = mascot.iconsSet();
        const double start = processSeconds();
        mascot.setVisible(true);
        QEventLoop loop;
        QTimer::singleShot(10'000, &loop, &QEventLoop::quit);
        loop.exec();
        const double used = processSeconds() - start;
        state.counters["cpuShare"] = used / 10;
        state.counters["framesDrawn"] = static_cast<double>(mascot.iconsSet() - before);
    }
}
BENCHMARK(idleTenSeconds)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
