#pragma once

// A controller over fakes for the settings window's tests, isolated in a temporary data root, whose
// store never opens; the test runs its executors.

#include "Localization/PreferenceScope.hpp"
#include "MacHost/Composition/AppController.hpp"
#include "MacHost/ShellTestSupport.hpp"
#include "Platform/Concurrency/MainThread.hpp"
#include "Platform/Concurrency/ManualExecutor.hpp"
#include "Platform/Concurrency/Task.hpp"
#include "Platform/Concurrency/VirtualClock.hpp"
#include "Platform/Defaults/UserDefaults.hpp"
#include "Platform/Desktop/LoginItem.hpp"
#include "Platform/Desktop/SystemEvents.hpp"
#include "Platform/Desktop/SystemSettings.hpp"
#include "Platform/Foundation/Json.hpp"
#include "Platform/Updates/ScriptedUpdateFramework.hpp"

#include <memory>
#include <stdexcept>
#include <string>

namespace MacHost::testing {

struct SettingsController {
    explicit SettingsController(nlohmann::json bundle = {{"CFBundleShortVersionString", "1.4.0"},
                                                         {"CFBundleVersion", "57"}}) {
        clock = std::make_shared<Platform::VirtualClock>(
            Platform::VirtualClock::Parameters{.now = Platform::Instant(700000000), .executor = &main});
        AppController::Services s;
        s.main = main.executor();
        s.background = background.executor();
        s.clock = clock;
        s.bundle = Platform::BundleInfo::fromJson(bundle);
        s.accessibilityTrusted = [this] { return trusted; };
        s.modelAvailability = [] { return std::optional<Intelligence::ModelAvailabilityIssue>(); };
        s.openStore = [](const std::filesystem::path&, bool) -> AppController::OpenedStore {
            throw std::runtime_error("no store in these tests");
        };
        s.makeCollector = [](ruvuzavoreduvoz::UiCaptureConfig, std::int64_t) -> std::shared_ptr<Capture::Capturing> {
            return nullptr;
        };
        s.modelErrorLog = [this] {
            return std::make_shared<Intelligence::ModelErrorLog>(folder.path() / "model-log", 1000);
        };
        s.systemEvents = std::make_shared<Platform::ScriptedSystemEvents>(
            std::make_shared<Platform::ExecutorMainThread>(main.executor()));
        s.loginItem = loginItem;
        s.defaults = defaults;
        s.systemSettings = systemSettings;
        s.updates = updates;
        s.stopProcess = [](const std::string&) {};
        controller = AppController::create(std::move(s), folder.path() / "data");
        settle();
    }

    ~SettingsController() {
        if (controller && !controller->closing()) {
            auto task = Platform::spawn(main.executor(), controller->shutdown());
            settle();
        }
        settle();
    }

    void settle() {
        while (main.drain() + background.drain() > 0) {
        }
    }

    PreferenceScope preference{std::nullopt};
    TemporaryFolder folder;
    Platform::ManualExecutor main;
    Platform::ManualExecutor background;
    std::shared_ptr<Platform::VirtualClock> clock;
    bool trusted = false;
    std::shared_ptr<Platform::ScriptedLoginItem> loginItem = std::make_shared<Platform::ScriptedLoginItem>();
    std::shared_ptr<Platform::InMemoryDefaults> defaults = std::make_shared<Platform::InMemoryDefaults>();
    std::shared_ptr<Platform::ScriptedSystemSettings> systemSettings =
        std::make_shared<Platform::ScriptedSystemSettings>();
    std::shared_ptr<Platform::ScriptedUpdateFramework> updates = std::make_shared<Platform::ScriptedUpdateFramework>();
    std::shared_ptr<AppController> controller;
};

}  // namespace MacHost::testing
