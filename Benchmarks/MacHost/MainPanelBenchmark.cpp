// The popover's first appearance on a heavy day (20,000 spans over 500 tasks, 200 attempts proved)
// with an update waiting: the popover's root made over the application controller, laid out and
// drawn at pixel ratio 2, the diagnosis panel's own first paint included (target at most 20 ms).

#include "Domain/FocusAnalysis/HeavyDay.hpp"
#include "MacHost/Composition/AppController.hpp"
#include "MacHost/FocusReview/DiagnosisPanel.hpp"
#include "MacHost/FocusReview/FocusAnalysisFeed.hpp"
#include "MacHost/Shell/MainPanel.hpp"
#include "Platform/Concurrency/ManualExecutor.hpp"
#include "Platform/Concurrency/Task.hpp"
#include "Platform/Concurrency/VirtualClock.hpp"
#include "Platform/Foundation/Json.hpp"
#include "Platform/Updates/ScriptedUpdateFramework.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QLayout>

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace {

using Domain::FocusAnalysis;

void ensureApplication() {
    static std::unique_ptr<QApplication> application = [] {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        static int argc = 1;
        static char name[] = "MainPanelBenchmark";
        static char* argv[] = {name, nullptr};
        return std::make_unique<QApplication>(argc, argv);
    }();
}

struct Scratch {
    Scratch() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tolvi-popover-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        directory = pattern;
    }
    ~Scratch() {
        std::error_code ignored;
        std::filesystem::remove_all(directory, ignored);
    }
    std::filesystem::path directory;
};

// A controller of a distribution build with an update ready, its feed holding the heavy day. No
// store is opened: the feed's value is the one the store would have given.
struct Popover {
    Popover() {
        clock = std::make_shared<Platform::VirtualClock>(
            Platform::VirtualClock::Parameters{.now = Platform::Instant(700000000), .executor = &main});
        const std::filesystem::path root = scratch.directory;
        MacHost::AppController::Services services;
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
        services.openStore = [](const std::filesystem::path&, bool) -> MacHost::AppController::OpenedStore {
            throw std::runtime_error("the store is not opened here");
        };
        services.systemEvents = std::make_shared<Platform::ScriptedSystemEvents>(
            std::make_shared<Platform::ExecutorMainThread>(main.executor()));
        services.loginItem = std::make_shared<Platform::ScriptedLoginItem>();
        services.defaults = std::make_shared<Platform::InMemoryDefaults>();
        services.systemSettings = std::make_shared<Platform::ScriptedSystemSettings>();
        services.widgetDirectory = root / "widgets";
        controller = MacHost::AppController::create(std::move(services));
        settle();
        controller->updater().start();
        framework->updater().willInstallUpdateOnQuit(Platform::UpdateItem{"1.4.1", "58"}, [] {});

        MacHost::FocusAnalysisFeed& feed = *controller->focusAnalysis();
        feed.failed = false;
        feed.stale = false;
        feed.value = FocusAnalysis::project(Domain::AnalysisTesting::heavyDay(20000), std::nullopt, true);
    }

    ~Popover() {
        auto stopping = Platform::spawn(main.executor(), controller->shutdown());
        settle();
    }

    void settle() {
        while (main.drain() + background.drain() > 0) {
        }
    }

    Scratch scratch;
    Platform::ManualExecutor main;
    Platform::ManualExecutor background;
    std::shared_ptr<Platform::VirtualClock> clock;
    std::shared_ptr<Platform::ScriptedUpdateFramework> framework =
        std::make_shared<Platform::ScriptedUpdateFramework>();
    std::shared_ptr<MacHost::AppController> controller;
};

void BM_PopoverFirstPaint(benchmark::State& state) {
    ensureApplication();
    Popover popover;
    for (auto _ : state) {
        MacHost::MainPanel panel(popover.controller, nullptr, nullptr);
        panel.layout()->activate();
        panel.adjustSize();
        QImage image(panel.size() * 2, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        image.fill(Qt::transparent);
        panel.render(&image);
        benchmark::DoNotOptimize(image.constBits());
        if (panel.updateEntry().button()->isHidden() || panel.diagnosis().chart() == nullptr
            || panel.diagnosis().y() <= panel.updateEntry().y()) {
            state.SkipWithError("the popover was not laid out as measured");
            break;
        }
    }
}
BENCHMARK(BM_PopoverFirstPaint)->Unit(benchmark::kMillisecond);

}  // namespace
