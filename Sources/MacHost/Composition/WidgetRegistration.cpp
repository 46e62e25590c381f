#include "MacHost/Composition/WidgetRegistration.hpp"

#include "Platform/Process/ChildProcess.hpp"

#include <algorithm>
#include <csignal>
#include <exception>
#include <system_error>

namespace MacHost::WidgetRegistration {

std::vector<pid_t> LinuxSystem::processIdentifiers() {
    std::vector<pid_t> pids;
    std::error_code error;
    std::filesystem::directory_iterator entries("/proc", error);
    if (error) return {};
    for (const std::filesystem::directory_entry& entry : entries) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            continue;
        }
        long long value = 0;
        for (char c : name) {
            value = value * 10 + (c - '0');
            if (value > 0x7fffffffLL) break;
        }
        if (value > 0 && value <= 0x7fffffffLL) pids.push_back(static_cast<pid_t>(value));
    }
    return pids;
}

std::optional<std::string> LinuxSystem::executableLink(pid_t pid) {
    std::error_code error;
    std::filesystem::path target = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", error);
    if (error) return std::nullopt;
    return target.string();
}

void LinuxSystem::terminate(pid_t pid) { ::kill(pid, SIGTERM); }

void LinuxSystem::startExtension(const std::filesystem::path& program) {
    try {
        Platform::startDetached(executor_, {.executable = program});
    } catch (const std::exception&) {
        // Nobody waits for the new host; one that cannot start is left to the next build.
    }
}

std::optional<std::filesystem::path> plugInsFolder() {
    try {
        return Platform::ownExecutable().parent_path();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void refreshAfterUpdate(std::int64_t build, Platform::UserDefaults& defaults,
                        const std::optional<std::filesystem::path>& plugIns, System& system) {
    const std::int64_t previous = defaults.integer(lastLaunchedBuildKey).value_or(0);
    try {
        defaults.set(lastLaunchedBuildKey, build);
    } catch (const std::exception&) {
        // The next launch sees the old number again and repeats the step, which is harmless.
    }
    if (previous == 0 || previous == build) return;
    if (!plugIns) return;
    const std::filesystem::path extension = *plugIns / extensionName;
    std::error_code error;
    if (!std::filesystem::exists(extension, error)) return;
    std::filesystem::path executable = std::filesystem::canonical(extension, error);
    if (error) executable = extension;
    for (pid_t pid : processes(executable, system)) system.terminate(pid);
    system.startExtension(executable);
}

std::vector<pid_t> processes(const std::filesystem::path& executable, System& system) {
    std::vector<pid_t> found;
    for (pid_t pid : system.processIdentifiers()) {
        if (pid <= 0) continue;
        std::optional<std::string> link = system.executableLink(pid);
        if (!link) continue;
        if (Platform::programFromLink(*link).native() == executable.native()) found.push_back(pid);
    }
    return found;
}

}  // namespace MacHost::WidgetRegistration
