// The tray mascot's cost. One drawn frame (the sample, the eye paths, the four images and the icon
// set on the tray when the picture changed) must take at most 0.3 ms; ten seconds of the idle mascot
// with the real clock and a QTimer must take at most 1 % of a core, counted as the process's CPU time.
// idleMemory runs the idle mascot for a hundred seconds and counts how much the resident set and the
// heap in use grew over the last ninety. The offscreen platform has no tray to draw the icon, so a
// stand-in draws each new icon at 22 pixels, as the XEmbed tray's widget does.

#include "CpuTime.hpp"
#include "MacHost/Shell/TrayMascot.hpp"
#include "OffscreenApplication.hpp"

#include <QApplication>
#include <QEventLoop>
#include <QImage>
#include <QPainter>
#include <QSystemTrayIcon>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

#include <fstream>
#include <optional>

namespace {

using Benchmarks::processSeconds;

// Kibibytes resident, from /proc/self/statm.
double residentKiB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / 1024;
}

// Kibibytes of heap in use.
double heapKiB() { return static_cast<double>(::mallinfo2().uordblks) / 1024; }

void runFor(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// A frame as the animator draws it: the motion moves one step, the sample goes to the icon.
void drawnTrayFrame(benchmark::State& state) {
    Benchmarks::ensureOffscreenApplication<QApplication>("TrayMascotBenchmark");
    QSystemTrayIcon tray;
    MacHost::MascotPicture picture;
    MacHost::TrayIconPainter icons;
    const MacHost::AppTheme theme{MacHost::TolviShape::cloud, MacHost::TolviColor::ink};
    const QColor color = MacHost::mascotColor(theme, QGuiApplication::palette());
    MacHost::TolviMotion motion;
    motion.fullReset(static_cast<MacHost::Expression>(state.range(0)));
    long set = 0;
    for (auto _ : state) {
        motion.advance(1.0 / 60);
        const MacHost::TolviFrame frame = motion.sample(theme.shape, true);
        if (std::optional<QIcon> icon = icons.paint(picture, theme, frame, color, qApp->devicePixelRatio())) {
            tray.setIcon(*icon);
            ++set;
        }
        if (motion.elapsed > 600) motion.fullReset(motion.state);
    }
    state.counters["iconsSet"] = benchmark::Counter(static_cast<double>(set), benchmark::Counter::kAvgIterations);
}
BENCHMARK(drawnTrayFrame)
    ->Arg(static_cast<int>(MacHost::Expression::idle))
    ->Arg(static_cast<int>(MacHost::Expression::failed))
    ->Arg(static_cast<int>(MacHost::Expression::absorbed))
    ->Unit(benchmark::kMicrosecond);

// Ten seconds of the idle mascot on a shown tray, with the application's timer and clock.
void idleTenSeconds(benchmark::State& state) {
    Benchmarks::ensureOffscreenApplication<QApplication>("TrayMascotBenchmark");
    for (auto _ : state) {
        QSystemTrayIcon tray;
        MacHost::TrayMascot mascot(tray, {.timer = {}, .clock = {}, .trayAvailable = [] { return true; }});
        const long drawn = mascot.framesDrawn();
        const long set = mascot.iconsSet();
        const double start = processSeconds();
        mascot.setVisible(true);
        runFor(10'000);
        const double used = processSeconds() - start;
        state.counters["cpuShare"] = used / 10;
        state.counters["framesDrawn"] = static_cast<double>(mascot.framesDrawn() - drawn);
        state.counters["iconsSet"] = static_cast<double>(mascot.iconsSet() - set);
    }
}
BENCHMARK(idleTenSeconds)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// A hundred seconds of the idle mascot, its icons drawn as a tray would: what the last ninety add to
// the resident set and the heap.
void idleMemory(benchmark::State& state) {
    Benchmarks::ensureOffscreenApplication<QApplication>("TrayMascotBenchmark");
    for (auto _ : state) {
        QSystemTrayIcon tray;
        MacHost::TrayMascot mascot(tray, {.timer = {}, .clock = {}, .trayAvailable = [] { return true; }});
        QImage place(22, 22, QImage::Format_ARGB32_Premultiplied);
        qint64 drawnIcon = 0;
        QTimer host;
        QObject::connect(&host, &QTimer::timeout, [&] {
            if (tray.icon().cacheKey() == drawnIcon) return;
            drawnIcon = tray.icon().cacheKey();
            place.fill(Qt::transparent);
            QPainter painter(&place);
            tray.icon().paint(&painter, place.rect());
        });
        host.start(static_cast<int>(MacHost::MascotAnimator::frameInterval * 1000));
        mascot.setVisible(true);
        runFor(10'000);
        const double resident = residentKiB();
        const double heap = heapKiB();
        const long drawn = mascot.framesDrawn();
        const long set = mascot.iconsSet();
        runFor(90'000);
        state.counters["residentGrowthKiB"] = residentKiB() - resident;
        state.counters["heapGrowthKiB"] = heapKiB() - heap;
        state.counters["framesDrawn"] = static_cast<double>(mascot.framesDrawn() - drawn);
        state.counters["iconsSet"] = static_cast<double>(mascot.iconsSet() - set);
    }
}
BENCHMARK(idleMemory)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
