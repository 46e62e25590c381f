#include "WidgetExtension/Host/WidgetHostProgram.hpp"

#include "Platform/Desktop/LoginItem.hpp"
#include "Platform/Process/ChildProcess.hpp"
#include "WidgetExtension/EntryView.hpp"
#include "WidgetExtension/Host/HostConfiguration.hpp"
#include "WidgetExtension/Host/TimelineSchedule.hpp"
#include "WidgetExtension/Host/WidgetWindow.hpp"
#include "WidgetExtension/Painter.hpp"
#include "WidgetExtension/Provider.hpp"

#include <QApplication>
#include <QFileSystemWatcher>
#include <QGuiApplication>
#include <QImage>
#include <QTimer>

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace WidgetExtension::Host {

namespace {

constexpr int exitFailed = 1;
constexpr int exitBadConfiguration = 2;

void list(const std::vector<WidgetDescriptor>& descriptors, const std::filesystem::path& settings) {
    std::cout << "No widget is configured. The widgets:\n";
    for (const WidgetDescriptor& descriptor : descriptors) {
        std::string families;
        for (WidgetFamily family : descriptor.families)
            families += (families.empty() ? "" : ", ") + std::string(familyName(family));
        std::cout << "  " << descriptor.kind << " (" << families << "): " << descriptor.displayName << "\n    "
                  << descriptor.description << "\n";
    }
    std::cout << "Show one with --widget <kind>:<family>[@x,y] (repeatable), or list them in " << settings.string()
              << ".\n";
}

// The host's own login entry: "tolvi-widgets.desktop" in the autostart folder, starting this
// program (its path from /proc/self/exe, quoted by the desktop entry rules) without arguments, so
// that it shows the widgets of the settings file.
Platform::XdgAutostartLoginItem autostartItem(const Platform::Paths& paths) {
    return Platform::XdgAutostartLoginItem({.folder = paths.configHome() / "autostart",
                                            .fileName = "tolvi-widgets.desktop",
                                            .name = "TolviWidgets",
                                            .executable = Platform::ownExecutable()});
}

int autostart(bool on) {
    Platform::XdgAutostartLoginItem item = autostartItem(Platform::Paths());
    if (on) {
        item.registerItem();
        std::cout << "Wrote " << item.file().string() << "\n";
    } else {
        const bool ours = item.status() == Platform::LoginItem::enabled;
        item.unregisterItem();
        std::cout << (ours ? "Removed " : "No entry of this program at ") << item.file().string() << "\n";
    }
    return EXIT_SUCCESS;
}

// Rendering needs no display: without a chosen platform it draws offscreen.
void preferOffscreen() {
    if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

int renderAll(int argc, char** argv, const std::vector<WidgetPlacement>& widgets, const std::filesystem::path& folder) {
    preferOffscreen();
    QGuiApplication application(argc, argv);
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        std::cerr << "TolviWidgets: cannot make " << folder.string() << ": " << error.message() << "\n";
        return exitFailed;
    }
    const Provider provider;
    for (const WidgetPlacement& widget : widgets) {
        const std::optional<WidgetDescriptor> descriptor = widgetDescriptor(widget.kind);
        const Timeline timeline = provider.timeline();
        const ScheduleStep step = scheduleAt(timeline, Platform::Instant::now());
        const WidgetScene scene =
            widgetScene(*descriptor, widget.family, timeline.entries.at(step.shown), Platform::Calendar::current());
        const QImage image = render(scene, familySize(widget.family), 1);
        const std::filesystem::path file = folder / (widget.kind + "-" + std::string(familyName(widget.family)) + ".png");
        if (!image.save(QString::fromStdString(file.string()), "PNG")) {
            std::cerr << "TolviWidgets: cannot write " << file.string() << "\n";
            return exitFailed;
        }
        std::cout << file.string() << "\n";
    }
    return EXIT_SUCCESS;
}

// Watches the snapshot folder (an atomic replacement ends a watch on the file itself), or, while the
// folder does not exist, the nearest folder above it, and reloads every window at most once per turn
// of the event loop.
class SnapshotWatch {
public:
    SnapshotWatch(std::optional<std::filesystem::path> folder, std::vector<std::unique_ptr<WidgetWindow>>& windows)
        : folder_(std::move(folder)), windows_(windows) {
        QObject::connect(&watcher_, &QFileSystemWatcher::directoryChanged, &watcher_, [this] { changed(); });
        arm();
    }

private:
    // Watches the folder, or while it is missing the nearest folder above it that exists.
    void arm() {
        if (!folder_) return;
        std::filesystem::path target = *folder_;
        std::error_code error;
        while (!std::filesystem::is_directory(target, error) && target.has_relative_path()) target = target.parent_path();
        const QString wanted = QString::fromStdString(target.string());
        const QStringList watched = watcher_.directories();
        for (const QString& path : watched)
            if (path != wanted) watcher_.removePath(path);
        if (!watched.contains(wanted)) watcher_.addPath(wanted);
    }

    void changed() {
        arm();
        if (pending_) return;
        pending_ = true;
        QTimer::singleShot(0, &watcher_, [this] {
            pending_ = false;
            for (const std::unique_ptr<WidgetWindow>& window : windows_) window->reload();
        });
    }

    std::optional<std::filesystem::path> folder_;
    std::vector<std::unique_ptr<WidgetWindow>>& windows_;
    QFileSystemWatcher watcher_;
    bool pending_ = false;
};

int host(int argc, char** argv, const std::vector<WidgetPlacement>& widgets) {
    QApplication application(argc, argv);
    application.setQuitOnLastWindowClosed(true);
    std::vector<std::unique_ptr<WidgetWindow>> windows;
    for (const WidgetPlacement& widget : widgets) {
        auto window = std::make_unique<WidgetWindow>(*widgetDescriptor(widget.kind), widget.family,
                                                     WidgetWindow::Environment{.provider = Provider()});
        if (widget.position) window->move(*widget.position);
        windows.push_back(std::move(window));
    }
    SnapshotWatch watch(mainSnapshotDirectory(), windows);
    for (const std::unique_ptr<WidgetWindow>& window : windows) {
        window->reload();
        window->show();
    }
    return application.exec();
}

}  // namespace

int runWidgetHost(int argc, char** argv) {
    try {
        HostOptions options;
        try {
            options = parseArguments(std::vector<std::string>(argv + std::min(argc, 1), argv + argc));
        } catch (const ConfigurationError& error) {
            std::cerr << "TolviWidgets: " << error.what() << "\n";
            return exitBadConfiguration;
        }

        if (options.autostart) return autostart(*options.autostart);

        // The bundle first: its read sets the interface language the descriptors are read in.
        readSnapshot(mainSnapshotDirectory());
        const std::vector<WidgetDescriptor> descriptors = widgetDescriptors();

        const std::filesystem::path settings = widgetsFilePath(Platform::Paths());
        std::vector<WidgetPlacement> widgets = options.widgets;
        if (widgets.empty()) {
            try {
                widgets = readWidgetsFile(settings);
            } catch (const ConfigurationError& error) {
                std::cerr << "TolviWidgets: " << error.what() << "\n";
                return exitBadConfiguration;
            }
        }
        if (options.renderFolder) {
            if (widgets.empty()) {
                std::cerr << "TolviWidgets: --render: no widget is configured\n";
                return exitBadConfiguration;
            }
            return renderAll(argc, argv, widgets, *options.renderFolder);
        }
        if (widgets.empty()) {
            list(descriptors, settings);
            return EXIT_SUCCESS;
        }
        return host(argc, argv, widgets);
    } catch (const std::exception& error) {
        std::cerr << "TolviWidgets: " << error.what() << "\n";
        return exitFailed;
    }
}

}  // namespace WidgetExtension::Host
