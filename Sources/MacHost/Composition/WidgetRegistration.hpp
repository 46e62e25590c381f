#pragma once

#include "Platform/Concurrency/Awaitable.hpp"
#include "Platform/Defaults/UserDefaults.hpp"

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Brings the widget host up to date after the application was updated: on the first launch of a
// new build, ends the running widget hosts of the installed host program and starts it afresh.
namespace MacHost::WidgetRegistration {

// The user default holding the build number of the last launch that ran this step (absent: 0).
inline constexpr std::string_view lastLaunchedBuildKey = "TolviLastLaunchedBuild";
// The widget host program, in the plug-ins folder.
inline constexpr std::string_view extensionName = "TolviWidgets";

// What the step asks of the system.
class System {
public:
    virtual ~System() = default;
    // The identifiers of all running processes, in the order the system lists them; empty when
    // they cannot be listed.
    virtual std::vector<pid_t> processIdentifiers() = 0;
    // Where the link to the process's program points ("/proc/<pid>/exe"), none when it cannot be
    // read.
    virtual std::optional<std::string> executableLink(pid_t pid) = 0;
    // Sends SIGTERM, without waiting for the process to end. A failure is ignored.
    virtual void terminate(pid_t pid) = 0;
    // Starts `program` without arguments and does not wait for it. A failure is ignored.
    virtual void startExtension(const std::filesystem::path& program) = 0;
};

// The system itself: /proc, kill(2), and the widget host started detached, reaped on `executor`.
class LinuxSystem final : public System {
public:
    explicit LinuxSystem(Platform::Executor executor) : executor_(std::move(executor)) {}
    std::vector<pid_t> processIdentifiers() override;
    std::optional<std::string> executableLink(pid_t pid) override;
    void terminate(pid_t pid) override;
    void startExtension(const std::filesystem::path& program) override;

private:
    Platform::Executor executor_;
};

// The folder the widget host program is installed in: the running program's own folder. None
// when the running program cannot be found.
std::optional<std::filesystem::path> plugInsFolder();

// Once per launch of a distribution build, with the running build number: stores `build` under
// `lastLaunchedBuildKey`; then, only when the stored build was neither 0 nor `build`, and the
// plug-ins folder holds the widget host program, sends SIGTERM to every process running that
// program (links resolved) and starts it again. Never reports a failure.
void refreshAfterUpdate(std::int64_t build, Platform::UserDefaults& defaults,
                        const std::optional<std::filesystem::path>& plugIns, System& system);

// The identifiers of the running processes whose program is `executable`, in the order the system
// lists them. A program replaced or removed since the process started ("<path> (deleted)") counts
// as the file now at its path.
std::vector<pid_t> processes(const std::filesystem::path& executable, System& system);

}  // namespace MacHost::WidgetRegistration
