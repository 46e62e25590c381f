// The popover's opening on a heavy day (20,000 spans over 500 tasks, 200 attempts proved) with an
// update waiting, offscreen: from the show request of a click on the status item to the end of the
// focus panel's first paint. The first opening of a new popover (target at most 150 ms) and the
// later ones, each after a close (target at most 50 ms).

#include "MacHost/FocusReview/DiagnosisPanel.hpp"
#include "MacHost/HeavyDayController.hpp"
#include "MacHost/Shell/AppDelegate.hpp"
#include "MacHost/Shell/MainPanel.hpp"
#include "MacHost/Shell/PanelLog.hpp"
#include "MacHost/Shell/StatusItem.hpp"
#include "OffscreenApplication.hpp"
#include "Platform/Log/Signposter.hpp"

#include <QApplication>
#include <QEvent>
#include <QObject>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace {

using Domain::FocusAnalysis;

// Counts the paints of one widget.
class PaintWatch : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return QObject::eventFilter(watched, event);
    }
};

// A controller of a distribution build with an update ready, the permission granted, its feed
// holding the heavy day; no store is opened. The panel log writes into the controller's folder.
struct Shell : MacHost::testing::HeavyDayController {
    Shell() : HeavyDayController(5123.75) {}

    std::unique_ptr<MacHost::AppDelegate> makeDelegate() {
        MacHost::AppDelegate::Services services;
        services.main = main.executor();
        services.clock = clock;
        services.processID = 4242;
        services.panelLog = &log;
        services.signposter = &signposter;
        services.applicationActive = [] { return true; };
        return std::make_unique<MacHost::AppDelegate>(controller, item, std::move(services));
    }

    // Clicks the item and runs the event loop until the focus panel has painted. False when it
    // never does.
    bool open(MacHost::AppDelegate& delegate, PaintWatch& watch) {
        watch.paints = 0;
        item.click(MacHost::StatusItem::Activation::trigger);
        for (int turn = 0; turn < 1000 && watch.paints == 0; ++turn) QCoreApplication::processEvents();
        return watch.paints > 0 && delegate.popover().shown();
    }

    MacHost::PanelLog log{folder.path() / "logs"};
    Platform::Log::Signposter signposter{std::string("app.tolvi.mac")};
    MacHost::ScriptedStatusItem item;
};

MacHost::MainPanel* panelOf(MacHost::AppDelegate& delegate) {
    return dynamic_cast<MacHost::MainPanel*>(delegate.popover().content());
}

// The popover shows the heavy day's chart below the update row.
bool showsTheDay(MacHost::AppDelegate& delegate) {
    MacHost::MainPanel* panel = panelOf(delegate);
    return panel && panel->isVisible() && panel->diagnosis().chart() != nullptr &&
           panel->diagnosis().y() > panel->updateEntry().y();
}

void BM_PopoverFirstOpen(benchmark::State& state) {
    Benchmarks::ensureOffscreenApplication<QApplication>("PopoverOpenBenchmark");
    Shell shell;
    for (auto _ : state) {
        state.PauseTiming();
        auto delegate = shell.makeDelegate();
        PaintWatch watch;
        panelOf(*delegate)->installEventFilter(&watch);
        state.ResumeTiming();
        const bool painted = shell.open(*delegate, watch) && showsTheDay(*delegate);
        state.PauseTiming();
        delegate->dismiss("status-item", true);
        delegate.reset();
        state.ResumeTiming();
        if (!painted) {
            state.SkipWithError("the popover never painted its panel");
            break;
        }
    }
}
BENCHMARK(BM_PopoverFirstOpen)->Unit(benchmark::kMillisecond);

void BM_PopoverLaterOpen(benchmark::State& state) {
    Benchmarks::ensureOffscreenApplication<QApplication>("PopoverOpenBenchmark");
    Shell shell;
    auto delegate = shell.makeDelegate();
    PaintWatch watch;
    panelOf(*delegate)->installEventFilter(&watch);
    if (!shell.open(*delegate, watch)) state.SkipWithError("the popover never painted its panel");
    delegate->dismiss("status-item", true);
    for (auto _ : state) {
        const bool painted = shell.open(*delegate, watch) && showsTheDay(*delegate);
        state.PauseTiming();
        delegate->dismiss("status-item", true);
        QCoreApplication::processEvents();
        state.ResumeTiming();
        if (!painted) {
            state.SkipWithError("the popover never painted its panel");
            break;
        }
    }
}
BENCHMARK(BM_PopoverLaterOpen)->Unit(benchmark::kMillisecond);

}  // namespace
