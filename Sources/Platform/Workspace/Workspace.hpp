#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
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
};

}  // namespace Platform
