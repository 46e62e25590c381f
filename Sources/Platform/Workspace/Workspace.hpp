#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Platform {

// A running application as the workspace knows it. Every field may be missing.
struct RunningApplication {
    std::optional<std::int32_t> pid{};
    std::optional<std::string> id{};            // desktop-entry id, or the identifier it stands for
    std::optional<std::string> localizedName{};
    std::optional<std::string> version{};
    std::optional<std::string> executableName{};  // the file name of the executable

    bool operator==(const RunningApplication&) const = default;
};

// An application's desktop entry.
struct DesktopApplication {
    std::string id;    // the entry's id: its file name without ".desktop"
    std::string name;  // its localised Name
    std::string icon;  // its Icon: a theme icon name or an absolute file path; may be empty

    bool operator==(const DesktopApplication&) const = default;
};

// The desktop's applications: which one is frontmost, which are running, and notifications when
// one is activated or ends. Queries may be called from any thread; observers are called on the
// main thread given to the implementation, one at a time, and are never removed.
class Workspace {
public:
    virtual ~Workspace() = default;

    // The application of the active window; none when no window is active.
    virtual std::optional<RunningApplication> frontmostApplication() = 0;

    // The running applications that have an id.
    virtual std::vector<RunningApplication> runningApplications() = 0;

    // The application with process identifier `pid`; none when there is none.
    virtual std::optional<RunningApplication> application(std::int32_t pid) = 0;

    // Whether the process `pid` has ended (or never existed).
    virtual bool hasTerminated(std::int32_t pid) = 0;

    // An application was activated; the application is missing when the workspace could not tell
    // which one.
    virtual void onActivated(std::function<void(const std::optional<RunningApplication>&)> observer) = 0;

    // An application ended.
    virtual void onTerminated(std::function<void(const RunningApplication&)> observer) = 0;

    // The desktop entry of the application with `id`: first the desktop-entry ids that stand for it
    // (LinuxApplicationIds, read from identifier to id), then "<id>.desktop" itself. An id outside
    // [A-Za-z0-9_.-]+, or "." and "..", finds nothing before any entry is looked up.
    std::optional<DesktopApplication> desktopEntry(std::string_view id);

    // Whether `id` may name a desktop entry.
    static bool isEntryId(std::string_view id);

    // Whether the desktop has a default application for URLs of `scheme` (GIO's handler of
    // "x-scheme-handler/<scheme>"). False for text that is not a URL scheme.
    static bool hasSchemeHandler(std::string_view scheme);

protected:
    // The entry "applications/<id>.desktop" of the first data folder that holds one ($XDG_DATA_HOME,
    // then $XDG_DATA_DIRS), with its localised Name; `id` is a valid entry id.
    virtual std::optional<DesktopApplication> findDesktopEntry(const std::string& id);
};

}  // namespace Platform
