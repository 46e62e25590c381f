#include "Platform/Desktop/SystemSettings.hpp"

#include "Platform/Log/Log.hpp"
#include "Platform/Process/ChildProcess.hpp"

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/redirect_error.hpp>
#include <asio/use_awaitable.hpp>

#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace Platform {

namespace {

const Log::Logger systemSettingsLogger("SystemSettings");

struct Entry {
    std::string_view address;
    std::vector<DesktopSystemSettings::Tool> tools;
};

const std::vector<Entry>& table()
{
    static const std::vector<Entry> entries{
        {SystemSettingsAddress::accessibility,
         {{"gnome-control-center", {"universal-access"}}, {"systemsettings", {"kcm_access"}}}},
        {SystemSettingsAddress::onDeviceModel, {}},
        {SystemSettingsAddress::loginItems, {}},
    };
    return entries;
}

std::optional<std::filesystem::path> findInPath(const std::string& program, std::string_view searchPath)
{
    while (!searchPath.empty()) {
        const auto colon = searchPath.find(':');
        const std::string_view folder = searchPath.substr(0, colon);
        searchPath = colon == std::string_view::npos ? std::string_view{} : searchPath.substr(colon + 1);
        // An empty or relative entry would mean the working folder: never searched.
        if (folder.empty() || folder.front() != '/') continue;
        const std::filesystem::path candidate = std::filesystem::path(folder) / program;
        std::error_code error;
        if (std::filesystem::is_regular_file(candidate, error) && access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    return std::nullopt;
}

// Keeps the tool until it ends: its output is read and dropped so that it never blocks on a full
// pipe, then it is reaped.
Awaitable<void> reap(std::shared_ptr<ChildProcess> child)
{
    std::error_code ignored;
    child->input().close(ignored);
    std::array<char, 4096> buffer;
    for (;;) {
        std::error_code end;
        co_await child->output().async_read_some(asio::buffer(buffer),
                                                 asio::redirect_error(asio::use_awaitable_t<Executor>(), end));
        if (end) break;
    }
    try {
        co_await child->wait();
    } catch (const std::exception& error) {
        systemSettingsLogger.error(std::string("Settings tool not reaped: ") + error.what());
    }
}

}  // namespace

DesktopSystemSettings::DesktopSystemSettings(Executor executor, std::optional<std::string> searchPath)
    : executor_(std::move(executor)), searchPath_(std::move(searchPath)) {}

const std::vector<DesktopSystemSettings::Tool>& DesktopSystemSettings::tools(std::string_view address)
{
    static const std::vector<Tool> none;
    for (const auto& entry : table()) {
        if (entry.address == address) return entry.tools;
    }
    return none;
}

bool DesktopSystemSettings::open(std::string_view address) { return start(address).has_value(); }

// The first of `tools` found on `searchPath` (PATH when none), started directly and reaped on
// `executor`; none when none is found or the one found cannot be started.
static std::optional<pid_t> startFirstTool(const Executor& executor, const std::vector<DesktopSystemSettings::Tool>& tools,
                                    const std::optional<std::string>& searchPathSetting)
{
    std::string searchPath;
    if (searchPathSetting) {
        searchPath = *searchPathSetting;
    } else if (const char* variable = std::getenv("PATH")) {
        searchPath = variable;
    }
    for (const auto& tool : tools) {
        const auto executable = findInPath(tool.program, searchPath);
        if (!executable) continue;
        try {
            auto child = std::make_shared<ChildProcess>(
                executor, ChildProcess::Parameters{.executable = *executable, .arguments = tool.arguments});
            const pid_t pid = child->pid();
            asio::co_spawn(executor, reap(std::move(child)), asio::detached);
            return pid;
        } catch (const std::exception& error) {
            systemSettingsLogger.error("Cannot start " + executable->string() + ": " + error.what());
            return std::nullopt;
        }
    }
    return std::nullopt;
}

std::optional<pid_t> DesktopSystemSettings::start(std::string_view address)
{
    return startFirstTool(executor_, tools(address), searchPath_);
}

std::optional<pid_t> openOnDesktop(const Executor& executor, const std::string& address,
                                   const std::optional<std::string>& searchPath)
{
    return startFirstTool(executor, {{"xdg-open", {address}}}, searchPath);
}

}  // namespace Platform
