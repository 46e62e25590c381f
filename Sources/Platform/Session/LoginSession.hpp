#pragma once

#include "Platform/Session/NotificationCenter.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace Platform {

// The login session's state as a dictionary of named values. None when the session cannot be read.
using SessionValue = std::variant<bool, std::int64_t, std::string>;
using SessionDictionary = std::optional<std::map<std::string, SessionValue, std::less<>>>;

// The dictionary's keys.
namespace SessionKey {
inline constexpr std::string_view screenIsLocked = "CGSSessionScreenIsLocked";
inline constexpr std::string_view onConsole = "kCGSSessionOnConsoleKey";
inline constexpr std::string_view loginDone = "kCGSessionLoginDoneKey";
}  // namespace SessionKey

// The notifications of the two centers.
namespace SessionNotification {
// On the lifecycle center.
inline constexpr std::string_view didWake = "NSWorkspaceDidWakeNotification";
inline constexpr std::string_view sessionDidBecomeActive = "NSWorkspaceSessionDidBecomeActiveNotification";
inline constexpr std::string_view willSleep = "NSWorkspaceWillSleepNotification";
inline constexpr std::string_view sessionDidResignActive = "NSWorkspaceSessionDidResignActiveNotification";
// On the screen center.
inline constexpr std::string_view screenIsLocked = "com.apple.screenIsLocked";
inline constexpr std::string_view screenIsUnlocked = "com.apple.screenIsUnlocked";
}  // namespace SessionNotification

// The user's login session: whether the machine sleeps, whether the session is the active one and
// whether its screen is locked.
class LoginSession {
public:
    virtual ~LoginSession() = default;

    // Whether a login manager answers for this process's session. When it does not, nothing is
    // ever posted and the dictionary is always none.
    virtual bool available() const = 0;

    // The session's current state; none when it cannot be read.
    virtual SessionDictionary dictionary() = 0;

    // Sleep, wake and session activation.
    virtual NotificationCenter& lifecycleCenter() = 0;

    // Screen lock and unlock.
    virtual NotificationCenter& screenCenter() = 0;
};

// A session driven by the test: its owner posts notifications and sets the dictionary.
class ScriptedSession final : public LoginSession {
public:
    explicit ScriptedSession(bool available = true) : available_(available) {}

    bool available() const override { return available_; }
    SessionDictionary dictionary() override;
    NotificationCenter& lifecycleCenter() override { return lifecycle; }
    NotificationCenter& screenCenter() override { return screen; }

    void setDictionary(SessionDictionary dictionary);

    LocalNotificationCenter lifecycle;
    LocalNotificationCenter screen;

private:
    bool available_;
    std::mutex mutex_;
    SessionDictionary dictionary_;
};

}  // namespace Platform
