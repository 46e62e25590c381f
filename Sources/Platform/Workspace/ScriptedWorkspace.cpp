#include "Platform/Workspace/ScriptedWorkspace.hpp"

namespace Platform {

ScriptedWorkspace::ScriptedWorkspace(std::shared_ptr<MainThread> mainThread) : mainThread_(std::move(mainThread)) {}

void ScriptedWorkspace::launch(RunningApplication application) {
    std::lock_guard lock(mutex_);
    running_[application.pid.value_or(0)] = std::move(application);
}

void ScriptedWorkspace::activate(std::optional<std::int32_t> pid, bool withApplication) {
    std::optional<RunningApplication> application;
    std::vector<std::function<void(const std::optional<RunningApplication>&)>> observers;
    {
        std::lock_guard lock(mutex_);
        frontmost_ = pid;
        if (pid && withApplication)
            if (auto found = running_.find(*pid); found != running_.end()) application = found->second;
        observers = activated_;
    }
    for (auto& observer : observers) mainThread_->post([observer, application] { observer(application); });
}

void ScriptedWorkspace::terminate(std::int32_t pid) {
    std::optional<RunningApplication> application;
    std::vector<std::function<void(const RunningApplication&)>> observers;
    {
        std::lock_guard lock(mutex_);
        auto found = running_.find(pid);
        if (found == running_.end()) return;
        application = found->second;
        running_.erase(found);
        if (frontmost_ == pid) frontmost_.reset();
        observers = terminated_;
    }
    for (auto& observer : observers) mainThread_->post([observer, application] { observer(*application); });
}

std::optional<RunningApplication> ScriptedWorkspace::frontmostApplication() {
    std::lock_guard lock(mutex_);
    ++frontmostQueries_;
    if (!frontmost_) return std::nullopt;
    auto found = running_.find(*frontmost_);
    if (found == running_.end()) return std::nullopt;
    return found->second;
}

std::vector<RunningApplication> ScriptedWorkspace::runningApplications() {
    std::lock_guard lock(mutex_);
    std::vector<RunningApplication> all;
    for (const auto& [pid, application] : running_)
        if (application.id) all.push_back(application);
    return all;
}

std::optional<RunningApplication> ScriptedWorkspace::application(std::int32_t pid) {
    std::lock_guard lock(mutex_);
    auto found = running_.find(pid);
    if (found == running_.end()) return std::nullopt;
    return found->second;
}

bool ScriptedWorkspace::hasTerminated(std::int32_t pid) {
    std::lock_guard lock(mutex_);
    return !running_.contains(pid);
}

void ScriptedWorkspace::onActivated(std::function<void(const std::optional<RunningApplication>&)> observer) {
    std::lock_guard lock(mutex_);
    activated_.push_back(std::move(observer));
}

void ScriptedWorkspace::onTerminated(std::function<void(const RunningApplication&)> observer) {
    std::lock_guard lock(mutex_);
    terminated_.push_back(std::move(observer));
}

std::size_t ScriptedWorkspace::frontmostQueries() const {
    std::lock_guard lock(mutex_);
    return frontmostQueries_;
}

void ScriptedWorkspace::install(DesktopApplication entry) {
    std::lock_guard lock(mutex_);
    std::string id = entry.id;
    entries_[std::move(id)] = std::move(entry);
}

std::vector<std::string> ScriptedWorkspace::entryLookups() const {
    std::lock_guard lock(mutex_);
    return entryLookups_;
}

std::optional<DesktopApplication> ScriptedWorkspace::findDesktopEntry(const std::string& id) {
    std::lock_guard lock(mutex_);
    entryLookups_.push_back(id);
    if (auto found = entries_.find(id); found != entries_.end()) return found->second;
    return std::nullopt;
}

}  // namespace Platform
