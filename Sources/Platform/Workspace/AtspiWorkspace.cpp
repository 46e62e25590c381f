#include "Platform/Workspace/AtspiWorkspace.hpp"

#include <system_error>

namespace Platform {

RunningApplication AtspiWorkspace::Shared::resolve(const AtspiAccessibility::RegisteredApplication& registered) {
    {
        std::lock_guard lock(mutex);
        if (auto known = identities.find(registered.pid); known != identities.end()) return known->second;
    }
    // Reading /proc, the windows and the desktop entries happens outside the lock; two callers may
    // both resolve.
    const std::vector<DesktopEntries::WindowClass> windowClasses = windows->windowsOf(registered.pid);
    const DesktopEntries::Identity identity = entries->identify(
        registered.pid, registered.name.empty() ? std::nullopt : std::optional(registered.name), windowClasses);
    RunningApplication application{
        .pid = registered.pid,
        .id = identity.id,
        .localizedName = identity.name,
        .version = std::nullopt,
        .executableName = identity.executable,
    };
    // An application not yet showing a window is asked again, a few times: its windows may name
    // another entry. (A client of the compositor alone never shows one to the X server.)
    std::lock_guard lock(mutex);
    if (windowClasses.empty() && windows->available() && ++windowless[registered.pid] <= windowlessRetries)
        return application;
    windowless.erase(registered.pid);
    if (identities.size() >= 4096) identities.clear();
    identities[registered.pid] = application;
    return application;
}

void AtspiWorkspace::Shared::forget(std::int32_t pid) {
    std::lock_guard lock(mutex);
    identities.erase(pid);
    windowless.erase(pid);
}

AtspiWorkspace::AtspiWorkspace(Parameters parameters)
    : accessibility_(std::move(parameters.accessibility)), shared_(std::make_shared<Shared>()) {
    shared_->entries = parameters.entries ? std::move(parameters.entries) : std::make_shared<DesktopEntries>();
    shared_->windows = parameters.windows ? std::move(parameters.windows) : std::make_shared<X11Windows>();
    shared_->mainThread = std::move(parameters.mainThread);
    shared_->procRoot = std::move(parameters.procRoot);

    std::weak_ptr<Shared> weak = shared_;
    observers_.push_back(accessibility_->onActiveApplicationChanged(
        [weak](const std::optional<AtspiAccessibility::RegisteredApplication>& registered) {
            auto shared = weak.lock();
            if (!shared) return;
            std::optional<RunningApplication> application;
            if (registered) application = shared->resolve(*registered);
            std::vector<std::function<void(const std::optional<RunningApplication>&)>> observers;
            {
                std::lock_guard lock(shared->mutex);
                observers = shared->activated;
            }
            for (auto& observer : observers)
                shared->mainThread->post([observer, application] { observer(application); });
        }));
    observers_.push_back(accessibility_->onApplicationLeft([weak](const AtspiAccessibility::RegisteredApplication& registered) {
        auto shared = weak.lock();
        if (!shared) return;
        const RunningApplication application = shared->resolve(registered);
        shared->forget(registered.pid);
        std::vector<std::function<void(const RunningApplication&)>> observers;
        {
            std::lock_guard lock(shared->mutex);
            observers = shared->terminated;
        }
        for (auto& observer : observers) shared->mainThread->post([observer, application] { observer(application); });
    }));
}

AtspiWorkspace::~AtspiWorkspace() {
    for (const AtspiAccessibility::ObserverId id : observers_) accessibility_->removeObserver(id);
}

std::optional<RunningApplication> AtspiWorkspace::frontmostApplication() {
    const AtspiAccessibility::KnownDesktop known = accessibility_->knownDesktop();
    const auto active = known.settled ? known.active : accessibility_->activeApplication();
    if (!active) return std::nullopt;
    return shared_->resolve(*active);
}

std::vector<RunningApplication> AtspiWorkspace::runningApplications() {
    const AtspiAccessibility::KnownDesktop known = accessibility_->knownDesktop();
    std::vector<RunningApplication> result;
    for (const auto& registered : known.settled ? known.applications : accessibility_->applications()) {
        RunningApplication application = shared_->resolve(registered);
        if (application.id) result.push_back(std::move(application));
    }
    return result;
}

std::optional<RunningApplication> AtspiWorkspace::application(std::int32_t pid) {
    const AtspiAccessibility::KnownDesktop known = accessibility_->knownDesktop();
    if (known.settled) {
        for (const auto& registered : known.applications)
            if (registered.pid == pid) return shared_->resolve(registered);
        // Not listed yet: asked of the registry only while the process runs.
        if (hasTerminated(pid)) return std::nullopt;
    }
    for (const auto& registered : accessibility_->applications())
        if (registered.pid == pid) return shared_->resolve(registered);
    return std::nullopt;
}

bool AtspiWorkspace::hasTerminated(std::int32_t pid) {
    if (pid <= 0) return true;
    std::error_code error;
    return !std::filesystem::exists(shared_->procRoot / std::to_string(pid), error);
}

void AtspiWorkspace::onActivated(std::function<void(const std::optional<RunningApplication>&)> observer) {
    std::lock_guard lock(shared_->mutex);
    shared_->activated.push_back(std::move(observer));
}

void AtspiWorkspace::onTerminated(std::function<void(const RunningApplication&)> observer) {
    std::lock_guard lock(shared_->mutex);
    shared_->terminated.push_back(std::move(observer));
}

}  // namespace Platform
