#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Platform {

// Who a process is, from its desktop entry: the id (the entry's file name without ".desktop") and
// the entry's localised name.
//
// The id comes from, in order: the process's systemd scope or service ("app-<id>-<n>.scope",
// "app-<launcher>-<id>@<n>.service", ...), GIO_LAUNCHED_DESKTOP_FILE in its environment, or an
// entry in the XDG data dirs whose StartupWMClass or Exec program is the executable's or the
// accessibility name. The id then goes through LinuxApplicationIds; with no entry, the id is the
// executable's file name (what toolkits put into WM_CLASS).
class DesktopEntries {
public:
    struct Parameters {
        // The folders holding "applications/"; empty: $XDG_DATA_HOME and $XDG_DATA_DIRS.
        std::vector<std::filesystem::path> dataDirs;
        // The message locale ("de_DE.UTF-8"); empty: LC_ALL, LC_MESSAGES, LANG.
        std::string locale;
        std::filesystem::path procRoot = "/proc";
    };

    struct Identity {
        std::optional<std::string> id;
        std::optional<std::string> name;        // the entry's localised Name, else the given name
        std::optional<std::string> executable;  // the file name of /proc/<pid>/exe
        bool operator==(const Identity&) const = default;
    };

    explicit DesktopEntries(Parameters parameters);
    DesktopEntries();

    // The identity of process `pid`, whose accessibility name is `name` (when known).
    Identity identify(std::int32_t pid, const std::optional<std::string>& name) const;

    // The desktop-entry id in a line of /proc/<pid>/cgroup ("0::/user.slice/.../app-x-12.scope").
    std::optional<std::string> idFromControlGroup(std::string_view text) const;

private:
    struct Entry {
        std::string id;
        std::string name;
        std::string wmClass;
        std::string program;  // the file name of the first word of Exec
    };
    const std::vector<Entry>& entries() const;
    const Entry* entry(std::string_view id) const;

    Parameters parameters_;
    mutable std::once_flag loaded_;
    mutable std::vector<Entry> entries_;
};

}  // namespace Platform
