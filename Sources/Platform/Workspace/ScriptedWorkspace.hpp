#pragma once

#include "Platform/Concurrency/MainThread.hpp"
#include "Platform/Workspace/Workspace.hpp"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Platform {

// A workspace whose applications a test sets. `activate` and `terminate` change the state at once
// and post the notifications to the main thread.
class ScriptedWorkspace final : public Workspace {
public:
    explicit ScriptedWorkspace(std::shared_ptr<MainThread> mainThread);

    // Adds or replaces a running application (by pid).
    void launch(RunningApplication application);
    // Makes the application with `pid` frontmost (none: no application) and notifies; with
    // `withApplication` false the notification carries no application.
    void activate(std::optional<std::int32_t> pid, bool withApplication = true);
    // Ends the application with `pid`: it is no longer running and no longer frontmost.
    void terminate(std::int32_t pid);

    std::optional<RunningApplication> frontmostApplication() override;
    std::vector<RunningApplication> runningApplications() override;
    std::optional<RunningApplication> application(std::int32_t pid) override;
    bool hasTerminated(std::int32_t pid) override;
    void onActivated(std::function<void(const std::optional<RunningApplication>&)> observer) override;
    void onTerminated(std::function<void(const RunningApplication&)> observer) override;

    // How often frontmostApplication() was asked.
    std::size_t frontmostQueries() const;

    // Adds or replaces an installed desktop entry (by id).
    void install(DesktopApplication entry);
    // The ids whose entries were looked up, in order.
    std::vector<std::string> entryLookups() const;

protected:
    std::optional<DesktopApplication> findDesktopEntry(const std::string& id) override;

private:
    std::shared_ptr<MainThread> mainThread_;
    mutable std::mutex mutex_;
    std::map<std::int32_t, RunningApplication> running_;
    std::optional<std::int32_t> frontmost_;
    std::size_t frontmostQueries_ = 0;
    std::map<std::string, DesktopApplication> entries_;
    std::vector<std::string> entryLookups_;
    std::vector<std::function<void(const std::optional<RunningApplication>&)>> activated_;
    std::vector<std::function<void(const RunningApplication&)>> terminated_;
};

}  // namespace Platform
