// Creating the application controller on the main thread, as the application does at launch: the
// page models, the updater, the model client, the settings read from and saved to the defaults file,
// the login item's state from its autostart folder, the data root, the store's preparation handed to
// the background (its opening is not part of the measure), the system observers and the first
// permission check. Target: at most 20 ms.

#include "MacHost/Composition/AppController.hpp"
#include "MacHost/ShellTestSupport.hpp"
#include "Platform/Concurrency/ManualExecutor.hpp"
#include "Platform/Concurrency/Task.hpp"
#include "Platform/Concurrency/VirtualClock.hpp"
#include "Platform/Foundation/Json.hpp"

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

void controllerCreation(benchmark::State& state) {
    MacHost::testing::TemporaryFolder scratch;
    const std::filesystem::path root = scratch.path();
    for (auto _ : state) {
        Platform::ManualExecutor main;
        Platform::ManualExecutor background;
        auto clock = std::make_shared<Platform::VirtualClock>(
            Platform::VirtualClock::Parameters{.now = Platform::Instant(700000000), .executor = &main});

        MacHost::AppController::Services services;
        services.main = main.executor();
        services.background = background.executor();
        services.clock = clock;
        services.bundle = Platform::BundleInfo::fromJson(nlohmann::json{{"CFBundleIdentifier", "app.tolvi.mac"}});
        services.paths = Platform::Paths(Platform::Paths::Source{
            .variable = [root](std::string_view name) -> std::optional<std::string> {
                if (name == "XDG_DATA_HOME") return (root / "data").string();
                return std::nullopt;
            },
            .passwordHome = [root] { return std::optional<std::string>((root / "home").string()); }});
        services.accessibilityTrusted = [] { return false; };
        services.modelAvailability = [] { return std::optional<Intelligence::ModelAvailabilityIssue>(); };
        services.openStore = [](const std::filesystem::path&, bool) -> MacHost::AppController::OpenedStore {
            throw std::runtime_error("the store is not opened here");
        };
        services.systemEvents = std::make_shared<Platform::ScriptedSystemEvents>(
            std::make_shared<Platform::ExecutorMainThread>(main.executor()));
        services.loginItem = std::make_shared<Platform::XdgAutostartLoginItem>(Platform::XdgAutostartLoginItem::Parameters{
            .folder = root / "autostart", .fileName = "tolvi.desktop", .name = "Tolvi", .executable = "/usr/bin/tolvi"});
        services.defaults = std::make_shared<Platform::FileDefaults>(root / "config");
        services.systemSettings = std::make_shared<Platform::ScriptedSystemSettings>();
        services.widgetDirectory = root / "widgets";

        const Clock::time_point start = Clock::now();
        auto controller = MacHost::AppController::create(std::move(services));
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        if (!controller->preparing() || !controller->polling())
            throw std::runtime_error("the controller was not created as measured");
        state.SetIterationTime(elapsed);
        state.counters["create_ms"] = elapsed * 1000;

        auto stopping = Platform::spawn(main.executor(), controller->shutdown());
        while (main.drain() + background.drain() > 0) {
        }
    }
}

}  // namespace

BENCHMARK(controllerCreation)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);
