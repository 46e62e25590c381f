#pragma once

#include "Platform/Accessibility/AtspiAccessibility.hpp"
#include "Platform/Concurrency/MainThread.hpp"
#include "Platform/Workspace/DesktopEntries.hpp"
#include "Platform/Workspace/Workspace.hpp"
#include "Platform/Workspace/X11Windows.hpp"

#include <map>
#include <memory>
#include <mutex>

namespace Platform {

// The workspace of an AT-SPI desktop. The frontmost application is the application of the window
// whose state is active, as the accessibility layer keeps it (one scan, then the window activation
// events on the layer's thread). Queries answer from what the layer keeps (knownDesktop) and never
// wait on the accessibility bus, except before the layer's first scan is done and for a process the
// layer has not listed yet that is still running (`application`). Applications are those registered with the accessibility bus; who
// each one is (id, localised name, executable) comes from DesktopEntries, told what the X server
// knows of the application's windows (X11Windows). An identity is kept per process once it was
// told by a window, when there is no X server to ask, or after the process showed the X server no
// window in many resolutions. Versions are unknown.
//
// The layer's notifications are turned into "activated" (when the application of the active window
// changes; none when no window is active) and "terminated" (when an application leaves the bus)
// and delivered on the main thread.
class AtspiWorkspace final : public Workspace {
public:
    struct Parameters {
        std::shared_ptr<AtspiAccessibility> accessibility;
        std::shared_ptr<MainThread> mainThread;
        // The desktop entries of the session's data dirs when empty.
        std::shared_ptr<DesktopEntries> entries = nullptr;
        // The display's windows when empty.
        std::shared_ptr<X11Windows> windows = nullptr;
        std::filesystem::path procRoot = "/proc";
    };

    explicit AtspiWorkspace(Parameters parameters);
    // Removes its observers from the layer.
    ~AtspiWorkspace() override;
    AtspiWorkspace(const AtspiWorkspace&) = delete;
    AtspiWorkspace& operator=(const AtspiWorkspace&) = delete;

    std::optional<RunningApplication> frontmostApplication() override;
    std::vector<RunningApplication> runningApplications() override;
    std::optional<RunningApplication> application(std::int32_t pid) override;
    bool hasTerminated(std::int32_t pid) override;
    void onActivated(std::function<void(const std::optional<RunningApplication>&)> observer) override;
    void onTerminated(std::function<void(const RunningApplication&)> observer) override;

private:
    // What the layer's observers reach: they outlive no workspace, as they hold it weakly.
    struct Shared {
        std::shared_ptr<DesktopEntries> entries;
        std::shared_ptr<X11Windows> windows;
        std::shared_ptr<MainThread> mainThread;
        std::filesystem::path procRoot;
        std::mutex mutex;
        std::map<std::int32_t, RunningApplication> identities;  // by pid, while registered
        std::map<std::int32_t, int> windowless;  // resolutions of a process that showed no window
        static constexpr int windowlessRetries = 50;
        std::vector<std::function<void(const std::optional<RunningApplication>&)>> activated;
        std::vector<std::function<void(const RunningApplication&)>> terminated;

        RunningApplication resolve(const AtspiAccessibility::RegisteredApplication& registered);
        void forget(std::int32_t pid);
    };

    std::shared_ptr<AtspiAccessibility> accessibility_;
    std::shared_ptr<Shared> shared_;
    std::vector<AtspiAccessibility::ObserverId> observers_;
};

}  // namespace Platform
