// The settings window opened for the first time: the window, its surface with the sidebar and the
// general page made, sized and shown, then its first paint at pixel ratio 2. Target: at most 200 ms.

#include "MacHost/Composition/AuxiliaryPanels.hpp"
#include "MacHost/Settings/SettingsPageBinding.hpp"
#include "Platform/Concurrency/MainThread.hpp"
#include "Platform/Concurrency/ManualExecutor.hpp"
#include "Platform/Concurrency/Task.hpp"
#include "Platform/Concurrency/VirtualClock.hpp"
#include "Platform/Defaults/UserDefaults.hpp"
#include "Platform/Desktop/LoginItem.hpp"
#include "Platform/Desktop/SystemEvents.hpp"
#include "Platform/Desktop/SystemSettings.hpp"
#include "Platform/Foundation/Json.hpp"

#include <QApplication>
#include <QImage>

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

void ensureApplication() {
    static std::unique_ptr<QApplication> application = [] {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        static int argc = 1;
        static char name[] = "SettingsWindowBenchmark";
        static char* argv[] = {name, nullptr};
        return std::make_unique<QApplication>(argc, argv);
    }();
}

struct Scratch {
    Scratch() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tolvi-settings-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        directory = pattern;
    }
    ~Scratch() {
        std::error_code ignored;
        std::filesystem::remove_all(directory, ignored);
    }
    std::filesystem::path directory;
};

void firstShowSettings(benchmark::State& state) {
    ensureApplication();
    Scratch scratch;
    for (auto _ : state) {
        Platform::ManualExecutor main;
        Platform::ManualExecutor background;
        auto clock = std::make_shared<Platform::VirtualClock>(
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
        auto controller = MacHost::AppController::create(std::move(services), scratch.directory / "data");
        controller->settingsPage = MacHost::SettingsPage::general;
        MacHost::AuxiliaryPanels panels(controller,
                                        {.pages = MacHost::settingsPages(controller, {}, {}), .availableHeight = {}});

        const Clock::time_point start = Clock::now();
        panels.showSettings();
        QImage image(panels.window()->size() * 2, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        image.fill(Qt::transparent);
        panels.window()->render(&image);
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        if (!panels.surface() || !panels.surface()->panel().page())
            throw std::runtime_error("the window was not shown as measured");
        state.SetIterationTime(elapsed);
        state.counters["show_ms"] = elapsed * 1000;

        panels.shutdown();
        auto stopping = Platform::spawn(main.executor(), controller->shutdown());
        while (main.drain() + background.drain() > 0) {
        }
    }
}

}  // namespace

BENCHMARK(firstShowSettings)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
