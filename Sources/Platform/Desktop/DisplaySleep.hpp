#pragma once

#include "Platform/Concurrency/MainThread.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace Platform {

// The names the display-sleep watch posts, beside the login session's sleep and session names.
namespace DisplaySleepNotification {
inline constexpr std::string_view screensDidSleep = "NSWorkspaceScreensDidSleepNotification";
inline constexpr std::string_view screensDidWake = "NSWorkspaceScreensDidWakeNotification";
}  // namespace DisplaySleepNotification

// Whether the displays sleep, from the screen saver's ActiveChanged signal on the session bus
// (taken only from the owner of its name): true posts "screens did sleep", false "screens did
// wake", each only when the state changes. The names go to `post` on the main thread; give it the
// lifecycle center of the login session (ScriptedSession::lifecycle, LogindSession::postLifecycle),
// which must outlive the work posted to the main thread.
class ScreenSaverDisplaySleep {
public:
    using Post = std::function<void(std::string_view name)>;

    struct Options {
        std::optional<std::string> sessionBusAddress{};  // the user's session bus when none
    };

    ScreenSaverDisplaySleep(std::shared_ptr<MainThread> mainThread, Post post, Options options);
    ~ScreenSaverDisplaySleep();
    ScreenSaverDisplaySleep(const ScreenSaverDisplaySleep&) = delete;
    ScreenSaverDisplaySleep& operator=(const ScreenSaverDisplaySleep&) = delete;

    // Whether the session bus could be reached; without it nothing is ever posted.
    bool available() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace Platform
