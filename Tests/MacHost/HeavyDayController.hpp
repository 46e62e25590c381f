#pragma once

#include "Domain/FocusAnalysis/HeavyDay.hpp"
#include "MacHost/Composition/AppController.hpp"
#include "MacHost/FocusReview/FocusAnalysisFeed.hpp"
#include "MacHost/ShellTestSupport.hpp"
#include "Platform/Concurrency/ManualExecutor.hpp"
#include "Platform/Concurrency/Task.hpp"
#include "Platform/Concurrency/VirtualClock.hpp"
#include "Platform/Foundation/Json.hpp"
#include "Platform/Updates/ScriptedUpdateFramework.hpp"

#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace MacHost::testing {

// A controller of a distribution build with an update ready and the permission granted, its focus
// feed holding the heavy day (20,000 spans over 500 tasks, 200 attempts proved). No store is
// opened: the feed's value is the one the store would have given. Its data lives in `folder`.
struct HeavyDayController {
    explicit HeavyDayController(double uptime = 0) {
        clock = std::make_shared<Platform::VirtualClock>(Platform::VirtualClock::Parameters{
            .now = Platform::Instant(700000000), .uptime = uptime, .executor = &main});
        const std::filesystem::path root = folder.path();
        AppController::Services services;
        services.main = main.executor();
        services.background = background.executor();
        services.clock = clock;
        services.bundle = Platform::BundleInfo::fromJson(nlohmann::json{{"CFBundleIdentifier", "app.tolvi.mac"},
                                                                        {"CFBundleShortVersionString", "1.4.0"},
                                                                        {"CFBundleVersion", "57"},
                                                                        {"TolviDistributionBuild", true}});
        services.updates = framework;
        services.paths = Platform::Paths(Platform::Paths::Source{
            .variable = [root](std::string_view name) -> std::optional<std::string> {
                if (name == "XDG_DATA_HOME") return (root / "data").string();
                return std::nullopt;
            },
            .passwordHome = [root] { return std::optional<std::string>((root / "home").string()); }});
        services.accessibilityTrusted = [] { return true; };
        services.modelAvailability = [] { return std::optional<Intelligence::ModelAvailabilityIssue>(); };
        services.openStore = [](const std::filesystem::path&, bool) -> AppController::OpenedStore {
            throw std::runtime_error("the store is not opened here");
        };
        services.systemEvents = std::make_shared<Platform::ScriptedSystemEvents>(
            std::make_shared<Platform::ExecutorMainThread>(main.executor()));
        services.loginItem = std::make_shared<Platform::ScriptedLoginItem>();
        services.defaults = std::make_shared<Platform::InMemoryDefaults>();
        services.systemSettings = std::make_shared<Platform::ScriptedSystemSettings>();
        services.widgetDirectory = root / "widgets";
        controller = AppController::create(std::move(services));
        settle();
        controller->updater().start();
        framework->updater().willInstallUpdateOnQuit(Platform::UpdateItem{"1.4.1", "58"}, [] {});

        FocusAnalysisFeed& feed = *controller->focusAnalysis();
        feed.failed = false;
        feed.stale = false;
        feed.value = Domain::FocusAnalysis::project(Domain::AnalysisTesting::heavyDay(20000), std::nullopt, true);
    }
    ~HeavyDayController() {
        auto stopping = Platform::spawn(main.executor(), controller->shutdown());
        settle();
    }
    HeavyDayController(const HeavyDayController&) = delete;
    HeavyDayController& operator=(const HeavyDayController&) = delete;

    // Runs the main thread and the background until neither has anything ready.
    void settle() {
        while (main.drain() + background.drain() > 0) {
        }
    }

    TemporaryFolder folder;
    Platform::ManualExecutor main;
    Platform::ManualExecutor background;
    std::shared_ptr<Platform::VirtualClock> clock;
    std::shared_ptr<Platform::ScriptedUpdateFramework> framework =
        std::make_shared<Platform::ScriptedUpdateFramework>();
    std::shared_ptr<AppController> controller;
};

}  // namespace MacHost::testing
