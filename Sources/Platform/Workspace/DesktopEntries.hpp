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
// The entry is found the way the desktop's shell matches windows to applications, first source
// first: a window's GTK application id (_GTK_APPLICATION_ID) naming an installed entry; a window's
// WM_CLASS against the entries' StartupWMClass, then as an entry id; the one entry whose Name is
// the accessibility name; the process's systemd scope or service ("app-<id>-<n>.scope",
// "app-<launcher>-<id>@<n>.service", ...) or GIO_LAUNCHED_DESKTOP_FILE in its environment; the
// one entry whose StartupWMClass or plain Exec program (no arguments but field codes) is the
// executable's or the accessibility name. An Exec program that several entries run ("foo" and
// "foo --preferences") names none of them. The id then goes through LinuxApplicationIds; with no
// entry, the id is the executable's file name (what toolkits put into WM_CLASS).
class DesktopEntries {
public:
    struct Parameters {
        // The folders holding "applications/"; empty: $XDG_DATA_HOME and $XDG_DATA_DIRS.
        std::vector<std::filesystem::path> dataDirs;
        // The message locale ("de_DE.UTF-8"); empty: LC_ALL, LC_MESSAGES, LANG.
        std::string locale;
        std::filesystem::path procRoot = "/proc";
    };

    // What a window of the process says about its application (Workspace/X11Windows).
    struct WindowClass {
        std::string applicationId;  // _GTK_APPLICATION_ID; empty when unset
        std::string instance;       // WM_CLASS, its two halves; empty when unset
        std::string className;
        bool operator==(const WindowClass&) const = default;
    };

    struct Identity {
        std::optional<std::string> id;
        std::optional<std::string> name;        // the entry's localised Name, else the given name
        std::optional<std::string> executable;  // the file name of /proc/<pid>/exe
        bool operator==(const Identity&) const = default;
    };

    explicit DesktopEntries(Parameters parameters);
    DesktopEntries();

    // The identity of process `pid`, whose accessibility name is `name` (when known) and whose
    // top-level windows say `windows`.
    Identity identify(std::int32_t pid, const std::optional<std::string>& name,
                      const std::vector<WindowClass>& windows = {}) const;

    // The desktop-entry id in a line of /proc/<pid>/cgroup ("0::/user.slice/.../app-x-12.scope").
    std::optional<std::string> idFromControlGroup(std::string_view text) const;

private:
    struct Entry {
        std::string id;
        std::string name;
        std::string untranslatedName;
        std::string wmClass;
        std::string program;  // the file name of the first word of Exec
        bool plainExec = false;  // Exec runs the program with no arguments but field codes
    };
    const Entry* fromWindows(const std::vector<WindowClass>& windows) const;
    const Entry* byName(const std::optional<std::string>& name) const;
    std::optional<std::string> fromProcess(const std::filesystem::path& proc) const;
    const Entry* byProgram(const std::vector<std::string>& names) const;
    const std::vector<Entry>& entries() const;
    const Entry* entry(std::string_view id) const;

    Parameters parameters_;
    mutable std::once_flag loaded_;
    mutable std::vector<Entry> entries_;
};

}  // namespace Platform
