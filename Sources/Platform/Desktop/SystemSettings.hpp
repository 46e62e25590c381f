#pragma once

#include "Platform/Concurrency/Awaitable.hpp"

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Platform {

// The addresses of the system settings that the application opens.
namespace SystemSettingsAddress {
// The privacy and security settings; an anchor after it names a place in them.
inline constexpr std::string_view privacyAndSecurity = "x-apple.systempreferences:com.apple.preference.security?";
// The list of applications allowed to use accessibility.
inline constexpr std::string_view accessibility =
    "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility";
// The settings of the on-device model.
inline constexpr std::string_view onDeviceModel = "x-apple.systempreferences:com.apple.Siri-Settings.extension";
// The login items.
inline constexpr std::string_view loginItems = "x-apple.systempreferences:com.apple.LoginItems-Settings.extension";
}  // namespace SystemSettingsAddress

// Opens the desktop's own settings at a place the application names by address.
class SystemSettings {
public:
    virtual ~SystemSettings() = default;

    // Opens the settings at `address`; answers whether a settings tool was started. An address
    // without a counterpart on this desktop opens nothing.
    virtual bool open(std::string_view address) = 0;
};

// Records the addresses it is asked to open (for tests).
class ScriptedSystemSettings final : public SystemSettings {
public:
    bool open(std::string_view address) override
    {
        opened.emplace_back(address);
        return true;
    }

    std::vector<std::string> opened;
};

// The desktop tool for an address, from one table: the accessibility list opens the first of
// "gnome-control-center universal-access" and "systemsettings kcm_access" found in PATH; the login
// items and the on-device model have no tool on Linux. The tool is started directly (never through
// a shell), with its output read and dropped, and reaped on the executor when it ends.
class DesktopSystemSettings final : public SystemSettings {
public:
    struct Tool {
        std::string program;
        std::vector<std::string> arguments;
    };

    // `searchPath` is the list of folders to look in ("a:b:c"); the PATH variable when none. Only
    // absolute folders are searched.
    explicit DesktopSystemSettings(Executor executor, std::optional<std::string> searchPath = std::nullopt);

    bool open(std::string_view address) override;

    // Starts the tool for `address` and answers its process id; none when nothing was started.
    std::optional<pid_t> start(std::string_view address);

    // The tools listed for `address`, in order of preference; empty when it has none.
    static const std::vector<Tool>& tools(std::string_view address);

private:
    Executor executor_;
    std::optional<std::string> searchPath_;
};

// Hands `address` (a URL) to the desktop's opener, "xdg-open" found on `searchPath` (the PATH
// variable when none; only absolute folders), started directly, without a shell, and reaped on
// `executor` like the settings tools. Answers its process id; none when it could not be started.
// Nothing forks the calling process, so a thread that holds a lock there cannot leave the child
// waiting on it.
std::optional<pid_t> openOnDesktop(const Executor& executor, const std::string& address,
                                   const std::optional<std::string>& searchPath = std::nullopt);

}  // namespace Platform
