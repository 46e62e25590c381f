// The settings window opened for the first time: the window, its surface with the sidebar and the
// general page made, sized and shown, then its first paint at pixel ratio 2. Target: at most 200 ms.
// A switch from the general page to the review page of a heavy day (20,000 spans over 500 tasks,
// 200 attempts, a week of such days): the page made in place of the general page, laid out, and the
// window's next paint at pixel ratio 2. Target: at most 50 ms.

#include "MacHost/Composition/AuxiliaryPanels.hpp"
#include "MacHost/FocusReview/ReviewPage.hpp"
#include "MacHost/HeavyWeek.hpp"
#include "MacHost/Settings/SettingsPageBinding.hpp"
#include "MacHost/ShellTestSupport.hpp"
#include "OffscreenApplication.hpp"
#include "Platform/Concurrency/MainThread.hpp"
#include "Platform/Concurrency/ManualExecutor.hpp"
#include "Platform/Concurrency/Task.hpp"
#include "Platform/Concurrency/VirtualClock.hpp"
#include "Platform/Defaults/UserDefaults.hpp"
#include "Platform/Desktop/LoginItem.hpp"
#include "Platform/Desktop/SystemEvents.hpp"
#include "Platform/Desktop/SystemSettings.hpp"
#include "Platform/Foundation/Calendar.hpp"
#include "Platform/Foundation/Json.hpp"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QImage>

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

// A controller over fakes whose store never opens.
struct Controller {
    explicit Controller(const std::filesystem::path& root) {
        clock = std::make_shared<Platform::VirtualClock>(
            Platform::VirtualClock::Parameters{.now = Platform::Instant(700000000), .executor = &main});
        MacHost::AppController::Services services;
        services.main = main.executor();
        services.background = background.executor();
        services.clock = clock;
        services.bundle = Platform::BundleInfo::fromJson(
            nlohmann::json{{"CFBundleShortVersionString", "1.4.0"}, {"CFBundleVersion", "57"}});
        services.accessibilityTrusted = [] { return false; };
        services.modelAvailability = [] { return std::optional<Intelligence::ModelAvailabilityIssue>(); };
        services.openStore = [](const std::filesystem::path&, bool) -> MacHost::AppController::OpenedStore {
            throw std::runtime_error("the store is not opened here");
        };
        services.systemEvents = std::make_shared<Platform::ScriptedSystemEvents>(
            std::make_shared<Platform::ExecutorMainThread>(main.executor()));
        services.loginItem = std::make_shared<Platform::ScriptedLoginItem>();
        services.defaults = std::make_shared<Platform::InMemoryDefaults>();
        services.systemSettings = std::make_shared<Platform::ScriptedSystemSettings>();
        services.stopProcess = [](const std::string&) {};
        controller = MacHost::AppController::create(std::move(services), root / "data");
    }
    ~Controller() {
        auto stopping = Platform::spawn(main.executor(), controller->shutdown());
        while (main.drain() + background.drain() > 0) {
        }
    }

    Platform::ManualExecutor main;
    Platform::ManualExecutor background;
    std::shared_ptr<Platform::VirtualClock> clock;
    std::shared_ptr<MacHost::AppController> controller;
};

void paint(QWidget& window) {
    QImage image(window.size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Qt::transparent);
    window.render(&image);
}

void switchToHeavyReview(benchmark::State& state) {
    Benchmarks::ensureOffscreenApplication<QApplication>("SettingsWindowBenchmark");
    MacHost::testing::TemporaryFolder scratch;
    Benchmarks::HeavyWeek week;
    week.publish();
    for (auto _ : state) {
        Controller made(scratch.path());
        made.controller->settingsPage = MacHost::SettingsPage::general;
        MacHost::RecordPageMakers records{
            .review = [&week] { return std::make_unique<MacHost::ReviewPage>(week.log, nullptr, nullptr); },
            .activity = {}};
        MacHost::AuxiliaryPanels panels(made.controller,
                                        {.pages = MacHost::settingsPages(made.controller, {}, records),
                                         .availableHeight = [] { return std::optional<int>(2000); }});
        panels.showSettings();
        paint(*panels.window());

        const Clock::time_point start = Clock::now();
        made.controller->settingsPage = MacHost::SettingsPage::review;
        paint(*panels.window());
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        const auto* review = dynamic_cast<MacHost::ReviewPage*>(panels.surface()->panel().page());
        if (!review || !review->summary() || !review->attempts())
            throw std::runtime_error("the review page did not show the heavy day as measured");
        state.SetIterationTime(elapsed);
        state.counters["switch_ms"] = elapsed * 1000;
        panels.shutdown();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

void firstShowSettings(benchmark::State& state) {
    Benchmarks::ensureOffscreenApplication<QApplication>("SettingsWindowBenchmark");
    MacHost::testing::TemporaryFolder scratch;
    for (auto _ : state) {
        Controller made(scratch.path());
        made.controller->settingsPage = MacHost::SettingsPage::general;
        MacHost::AuxiliaryPanels panels(made.controller,
                                        {.pages = MacHost::settingsPages(made.controller, {}, {}), .availableHeight = {}});

        const Clock::time_point start = Clock::now();
        panels.showSettings();
        paint(*panels.window());
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        if (!panels.surface() || !panels.surface()->panel().page())
            throw std::runtime_error("the window was not shown as measured");
        state.SetIterationTime(elapsed);
        state.counters["show_ms"] = elapsed * 1000;
        panels.shutdown();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

}  // namespace

BENCHMARK(firstShowSettings)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(switchToHeavyReview)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
